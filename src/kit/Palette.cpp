/*
 * Gives each colour role of the interface its ARGB value, defines the tooltip's drop shadow, and
 * works out from that shadow how much room it takes round a tooltip. The border is computed during
 * static initialisation from the shadow defined above it, so the shadow must stay ahead of it in
 * this file.
 */
#include "Palette.h"

#include <algorithm>

// Each value is 32-bit ARGB with alpha in the top byte. 0xff is opaque, so a value such as
// 0x26ffffff is a faint white.
const juce::Colour Palette::foregroundMutedColour { 0xff666666 };
const juce::Colour Palette::foregroundOffColour { 0xff585d61 };
const juce::Colour Palette::foregroundDimColour { 0xff80878c };
const juce::Colour Palette::foregroundColour { 0xffa2abb2 };
const juce::Colour Palette::tileBackgroundColour { 0xff292b2e };
const juce::Colour Palette::lowBandColour { 0xff47a0ff };
const juce::Colour Palette::highBandColour { 0xffffab5b };
const juce::Colour Palette::bypassColour { 0xffa4232d };
const juce::Colour Palette::bandLinkLineColour { 0x26ffffff };
const juce::Colour Palette::linkButtonOnColour { 0xffa2abb2 };
const juce::Colour Palette::linkButtonOffColour { 0xff737a7f };
const juce::Colour Palette::sliderBackgroundColour { 0xff3b3e3f };
const juce::Colour Palette::knobArcColour { 0xff8b9399 };
// Same RGB as knobArcColour, with its alpha lowered to 0x99.
const juce::Colour Palette::knobArcInactiveColour { 0x998b9399 };
const juce::Colour Palette::carrierColour { 0xfff7e282 };
const juce::Colour Palette::carrierDisplayBackgroundColour { 0xff202224 };
const juce::Colour Palette::meterSegmentOnColour { 0xfff7e282 };
const juce::Colour Palette::meterSegmentOnDisabledColour { 0xff98a1a9 };
const juce::Colour Palette::meterSegmentOffColour { 0xff2a2c2e };
const juce::Colour Palette::splitSliderColour { 0xff8b9399 };
const juce::Colour Palette::splitSliderDimColour { 0xff45494c };
const juce::Colour Palette::splitSliderHoverColour { 0xffacb1b6 };
const juce::Colour Palette::spectrumScaleColour { 0xff585d61 };
const juce::Colour Palette::spectrumScaleHoverColour { 0xff80878c };
const juce::Colour Palette::lowBandAreaColour { 0xff202329 };
const juce::Colour Palette::highBandAreaColour { 0xff252223 };
const juce::Colour Palette::panelBackgroundColour { 0xff232527 };
const juce::Colour Palette::resizerColour { 0xff333740 };
const juce::Colour Palette::tooltipBackgroundColour { 0xff202224 };
const juce::Colour Palette::panelTitleColour { 0xffd49200 };
const juce::Colour Palette::preferenceTitleColour { 0xccffffff };
const juce::Colour Palette::preferenceTextColour { 0x80ffffff };
const juce::Colour Palette::preferenceCheckColour { 0xffd49200 };
const juce::Colour Palette::preferenceCheckOutlineColour { 0x4cffffff };
const juce::Colour Palette::panelButtonFillColour { 0x4cffffff };
const juce::Colour Palette::panelButtonTextColour { 0xccffffff };
const juce::Colour Palette::popupMenuBackgroundColour { 0xff202224 };
const juce::Colour Palette::envelopeInputColour { 0xff808080 };
const juce::Colour Palette::envelopeLowBandColour { 0xff47a0ff };
const juce::Colour Palette::envelopeHighBandColour { 0xffffa358 };

// Black at alpha 0x80, blurred over radius 5 and shifted 2 left and 5 down.
const juce::DropShadow tooltipShadow { juce::Colour (0x80000000), 5, { -2, 5 } };

namespace
{

// Each side gets the radius, grown or shrunk by how far the offset pushes the shadow toward it,
// and clamped at 0 so an offset larger than the radius leaves no negative room. For the tooltip
// shadow (radius 5, offset (-2, 5)) this gives top 0, left 7, bottom 10 and right 3.
juce::BorderSize<int> borderTakenBy (const juce::DropShadow& shadow)
{
    // juce::BorderSize takes its sides in the order top, left, bottom, right.
    return { std::max (0, shadow.radius - shadow.offset.y),
             std::max (0, shadow.radius - shadow.offset.x),
             std::max (0, shadow.radius + shadow.offset.y),
             std::max (0, shadow.radius + shadow.offset.x) };
}

} // namespace

// Declared after the shadow in this file, so it is initialised after it.
const juce::BorderSize<int> tooltipShadowBorder = borderTakenBy (tooltipShadow);
