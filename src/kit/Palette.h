#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

/// Every colour of the user interface, named once by its role. Widgets and views take their
/// colours from here (directly, or through colour ids set from here), never from literals.
/// Entries with equal values are separate constants, so that one role can change alone.
/// `juce::Colours::transparentBlack` alone stands apart: it is no colour of the design but
/// "nothing drawn" (an outline switched off, the clear end of a fade), and is written as such.
///
/// Defined in this header (inline): a file that includes it gets the colours initialised before
/// its own static objects, which may copy them (a table of button colours, say). Defined in a
/// source file of their own, they could still be zero when another file's statics read them.
/// Threads: constant after static initialisation; read from any thread (the envelope
/// colours are read on the renderer's thread).
struct Palette
{
    static inline const juce::Colour foregroundMutedColour { 0xff666666 };
    static inline const juce::Colour foregroundOffColour { 0xff585d61 };
    static inline const juce::Colour foregroundDimColour { 0xff80878c };
    static inline const juce::Colour foregroundColour { 0xffa2abb2 };
    static inline const juce::Colour tileBackgroundColour { 0xff292b2e };
    static inline const juce::Colour lowBandColour { 0xff47a0ff };
    static inline const juce::Colour highBandColour { 0xffffab5b };
    static inline const juce::Colour bypassColour { 0xffa4232d };
    static inline const juce::Colour bandLinkLineColour { 0x26ffffff };
    static inline const juce::Colour linkButtonOnColour { 0xffa2abb2 };
    static inline const juce::Colour linkButtonOffColour { 0xff737a7f };
    static inline const juce::Colour sliderBackgroundColour { 0xff3b3e3f };
    static inline const juce::Colour knobArcColour { 0xff8b9399 };
    static inline const juce::Colour knobArcInactiveColour { 0x998b9399 };
    static inline const juce::Colour carrierColour { 0xfff7e282 };
    static inline const juce::Colour carrierDisplayBackgroundColour { 0xff202224 };
    static inline const juce::Colour meterSegmentOnColour { 0xfff7e282 };
    static inline const juce::Colour meterSegmentOnDisabledColour { 0xff98a1a9 };
    static inline const juce::Colour meterSegmentOffColour { 0xff2a2c2e };
    static inline const juce::Colour splitSliderColour { 0xff8b9399 };
    static inline const juce::Colour splitSliderDimColour { 0xff45494c };
    static inline const juce::Colour splitSliderHoverColour { 0xffacb1b6 };
    static inline const juce::Colour spectrumScaleColour { 0xff585d61 };
    static inline const juce::Colour spectrumScaleHoverColour { 0xff80878c };
    static inline const juce::Colour lowBandAreaColour { 0xff202329 };
    static inline const juce::Colour highBandAreaColour { 0xff252223 };
    static inline const juce::Colour panelBackgroundColour { 0xff232527 };
    static inline const juce::Colour resizerColour { 0xff333740 };
    static inline const juce::Colour tooltipBackgroundColour { 0xff202224 };
    static inline const juce::Colour panelTitleColour { 0xffd49200 };
    static inline const juce::Colour preferenceTitleColour { 0xccffffff };
    static inline const juce::Colour preferenceTextColour { 0x80ffffff };
    static inline const juce::Colour preferenceCheckColour { 0xffd49200 };
    static inline const juce::Colour preferenceCheckOutlineColour { 0x4cffffff };
    static inline const juce::Colour panelButtonFillColour { 0x4cffffff };
    static inline const juce::Colour panelButtonTextColour { 0xccffffff };
    static inline const juce::Colour popupMenuBackgroundColour { 0xff202224 };
    static inline const juce::Colour envelopeInputColour { 0xff808080 };
    static inline const juce::Colour envelopeLowBandColour { 0xff47a0ff };
    static inline const juce::Colour envelopeHighBandColour { 0xffffa358 };
    /// The knob's bevel: a faint light upper rim fading out downwards, then a dark rim.
    static inline const juce::Colour knobBevelLightColour { 0x1affffff };
    static inline const juce::Colour knobBevelDarkColour { 0x26000000 };
    /// The popup list's outline: a light top edge fading into a dark bottom edge.
    static inline const juce::Colour popupMenuTopEdgeColour { 0x1affffff };
    static inline const juce::Colour popupMenuBottomEdgeColour { 0x1a000000 };
    /// Selected text: in text editors, and in a knob's value editor.
    static inline const juce::Colour textSelectionColour { 0x33ffffff };
    static inline const juce::Colour knobTextSelectionColour { 0x1affffff };
    /// The corner grip's lines when its owner sets no colour (the editor sets `resizerColour`).
    static inline const juce::Colour resizerDefaultGripColour { 0xffd3d3d3 };
};

/// The tooltip's drop shadow: black at alpha 0x80, radius 5, offset (-2, 5).
inline const juce::DropShadow tooltipShadow { juce::Colour (0x80000000), 5, { -2, 5 } };

/// The room a drop shadow takes round the rectangle it is drawn for: top = max(0, radius -
/// offset y), left = max(0, radius - offset x), bottom = max(0, radius + offset y), right =
/// max(0, radius + offset x).
[[nodiscard]] inline juce::BorderSize<int> borderTakenBy (const juce::DropShadow& shadow) noexcept
{
    return { std::max (0, shadow.radius - shadow.offset.y),
             std::max (0, shadow.radius - shadow.offset.x),
             std::max (0, shadow.radius + shadow.offset.y),
             std::max (0, shadow.radius + shadow.offset.x) };
}

/// The room the tooltip's shadow takes: top 0, left 7, bottom 10, right 3.
inline const juce::BorderSize<int> tooltipShadowBorder = borderTakenBy (tooltipShadow);
