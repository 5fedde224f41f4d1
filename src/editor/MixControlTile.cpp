/*
 * Lays out the dry/wet tile: the slider tile's own layout, plus a bypass button in the top-right
 * corner that the bypass controller binds to the plug-in's bypass.
 */
#include "MixControlTile.h"

#include "BypassController.h"
#include "Processor.h"

#include <algorithm>

MixControlTile::MixControlTile (Processor& processor, BypassController& bypassController)
    : SliderControlTile (*processor.dryWet, Position::right, &MixControlTile::formatDryWetValue, juce::translate ("tooltipDryWet"))
{
    // Bound before it is shown.
    bypassController.bindBypassButton (bypassButton);
    addAndMakeVisible (bypassButton);
}

MixControlTile::~MixControlTile() = default;

void MixControlTile::resized()
{
    SliderControlTile::resized();

    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox buttonRow;
    buttonRow.flexDirection = FlexBox::Direction::row;
    buttonRow.alignItems = FlexBox::AlignItems::center;
    buttonRow.justifyContent = FlexBox::JustifyContent::flexEnd;
    buttonRow.items = { FlexItem (bypassButton).withWidth (30.0f).withHeight (15.0f) };

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    column.items = { FlexItem (buttonRow).withHeight (20.0f) };
    // Area inset 16 px left and right and 8 px at the top, clamped at zero for a tiny tile. The 20
    // px first row spans y 8 to 28; `flexEnd` pushes the button to 16 px from the right edge.
    column.performLayout (juce::Rectangle<int> (16, 8, std::max (getWidth() - 32, 0), std::max (getHeight() - 16, 0)));
}

juce::String MixControlTile::formatDryWetValue (double value)
{
    // The same whole-number text as the resolution knob.
    return formatResolutionValue (value);
}
