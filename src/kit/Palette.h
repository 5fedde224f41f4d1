#pragma once

#include <juce_graphics/juce_graphics.h>

/// Every colour of the user interface, named once by its role. Widgets and views take their
/// colours from here (directly, or through colour ids set from here), never from literals.
/// Entries with equal values are separate constants, so that one role can change alone.
/// Threads: constant after static initialisation; read from any thread (the envelope
/// colours are read on the renderer's thread).
struct Palette
{
    static const juce::Colour foregroundMutedColour;
    static const juce::Colour foregroundOffColour;
    static const juce::Colour foregroundDimColour;
    static const juce::Colour foregroundColour;
    static const juce::Colour tileBackgroundColour;
    static const juce::Colour lowBandColour;
    static const juce::Colour highBandColour;
    static const juce::Colour bypassColour;
    static const juce::Colour bandLinkLineColour;
    static const juce::Colour linkButtonOnColour;
    static const juce::Colour linkButtonOffColour;
    static const juce::Colour sliderBackgroundColour;
    static const juce::Colour knobArcColour;
    static const juce::Colour knobArcInactiveColour;
    static const juce::Colour carrierColour;
    static const juce::Colour carrierDisplayBackgroundColour;
    static const juce::Colour meterSegmentOnColour;
    static const juce::Colour meterSegmentOnDisabledColour;
    static const juce::Colour meterSegmentOffColour;
    static const juce::Colour splitSliderColour;
    static const juce::Colour splitSliderDimColour;
    static const juce::Colour splitSliderHoverColour;
    static const juce::Colour spectrumScaleColour;
    static const juce::Colour spectrumScaleHoverColour;
    static const juce::Colour lowBandAreaColour;
    static const juce::Colour highBandAreaColour;
    static const juce::Colour panelBackgroundColour;
    static const juce::Colour resizerColour;
    static const juce::Colour tooltipBackgroundColour;
    static const juce::Colour panelTitleColour;
    static const juce::Colour preferenceTitleColour;
    static const juce::Colour preferenceTextColour;
    static const juce::Colour preferenceCheckColour;
    static const juce::Colour preferenceCheckOutlineColour;
    static const juce::Colour panelButtonFillColour;
    static const juce::Colour panelButtonTextColour;
    static const juce::Colour popupMenuBackgroundColour;
    static const juce::Colour envelopeInputColour;
    static const juce::Colour envelopeLowBandColour;
    static const juce::Colour envelopeHighBandColour;
};

/// The tooltip's drop shadow: black at alpha 0x80, radius 5, offset (-2, 5).
extern const juce::DropShadow tooltipShadow;

/// The room the tooltip shadow takes round the tooltip's rectangle, derived from the shadow:
/// top = max(0, radius - offset y), left = max(0, radius - offset x), bottom = max(0, radius +
/// offset y), right = max(0, radius + offset x); that is top 0, left 7, bottom 10, right 3.
extern const juce::BorderSize<int> tooltipShadowBorder;
