/*
 * Builds a tile with one rotary knob attached to a parameter and a caption with the parameter's
 * name. resized lays both out in a column, then enlarges the knob component so its drop shadow is
 * not cut off. Colours follow the tile's active state, read from the base class once during
 * construction and again on each bypassStateChanged.
 */
#include "SliderControlTile.h"

#include "Palette.h"
#include "SharedFonts.h"
#include "StyleHelpers.h"

#include <algorithm>

namespace
{

// Long enough for any parameter name.
constexpr int maximumCaptionLength = 1000;

} // namespace

SliderControlTile::SliderControlTile (juce::RangedAudioParameter& parameter,
                                      Position tilePosition,
                                      std::function<juce::String (double)> valueToText,
                                      const juce::String& tooltip)
    : ControlTileBase (tilePosition),
      slider (knobOptions (std::nullopt)),
      attachment (parameter, slider)
{
    // The font is set first, and the knob is told its look changed right after, so the value box
    // is built with that font.
    slider.textBoxFont = getSharedFonts().knobValueFont;
    slider.lookAndFeelChanged();

    // Replaces the text the attachment installed; the knob shows it once it has a parent.
    slider.textFromValueFunction = std::move (valueToText);
    slider.setTooltip (tooltip);
    addAndMakeVisible (slider);

    setupLabel (label);
    // The large limit takes the parameter's full name rather than a shortened one.
    label.setText (parameter.getName (maximumCaptionLength), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    // Called qualified from the constructor to give the knob and caption their first colours.
    SliderControlTile::bypassStateChanged();
}

SliderControlTile::~SliderControlTile() = default;

halvex::RotarySliderQuoralV1::Options SliderControlTile::knobOptions (std::optional<double> arcOrigin)
{
    halvex::RotarySliderQuoralV1::Options options;
    options.arcOrigin = arcOrigin;
    options.shadow = juce::DropShadow (juce::Colour (0x33000000), 24, { 0, 4 });
    options.ringOffset = 4.0f;
    options.ringWidth = 2.0f;
    return options;
}

juce::Rectangle<int> SliderControlTile::growForShadow (juce::Rectangle<int> knobArea,
                                                       const halvex::RotarySliderQuoralV1::Options& options)
{
    // Integer division: the default shadow (radius 24, offset 0, 4) grows the area by 24 each side
    // and 25 above and below, so a 168 x 60 knob area becomes 216 x 110.
    const int horizontal = options.shadow.radius + options.shadow.offset.x / 2;
    const int vertical = options.shadow.radius + options.shadow.offset.y / 4;

    return { knobArea.getX() - horizontal, knobArea.getY() - vertical,
             std::max (0, knobArea.getWidth() + 2 * horizontal), std::max (0, knobArea.getHeight() + 2 * vertical) };
}

void SliderControlTile::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    column.items = { FlexItem().withFlex (1.0f),
                     FlexItem (slider).withHeight (60.0f),
                     FlexItem().withHeight (35.0f),
                     FlexItem (label).withHeight (13.0f) };
    // Example: a 200 x 250 tile gives a 168 x 220 column; the free space takes 220 - 108 = 112, so
    // the knob sits at y 127 and the caption at y 222.
    column.performLayout (juce::Rectangle<int> (16, 15, std::max (getWidth() - 32, 0), std::max (getHeight() - 30, 0)));

    // Grown only after the layout, so the knob's bounds reach past the column into the tile's
    // margins, while the caption keeps its place.
    slider.setBounds (growForShadow (slider.getBounds(), slider.getOptions()));
}

void SliderControlTile::bypassStateChanged()
{
    const bool isTileActive = isActive();
    // thumbColourId carries the knob's arc colour.
    slider.setColour (juce::Slider::thumbColourId, isTileActive ? Palette::knobArcColour : Palette::knobArcInactiveColour);
    label.setColour (juce::Label::textColourId, isTileActive ? Palette::foregroundDimColour : Palette::foregroundOffColour);
}

juce::String formatResolutionValue (double value)
{
    return juce::String (juce::roundToInt (value));
}
