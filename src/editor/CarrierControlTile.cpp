/*
 * Builds the left control tile: a power button and a title over a carrier display, with a selector
 * at the bottom. The power button's toggle and carrierEnabledCallback share carrierEnabledValue,
 * so a click or a host change both recolour the tile and update the display's activity. A change
 * of the carrier source goes through carrierSourceAttachment to updateCarrierDisplay, which
 * replaces the display and lays the tile out again. Colours and display activity combine the
 * enabled flag with the tile's active flag, which follows bypass.
 */
#include "CarrierControlTile.h"

#include "Editor.h"
#include "ExternalCarrierDisplay.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "StyleHelpers.h"
#include "WhiteNoiseCarrierDisplay.h"

#include <algorithm>

namespace
{

constexpr float headerHeight = 20.0f;
constexpr float powerButtonSize = 14.0f;
constexpr float gap = 8.0f;
constexpr float selectorHeight = 20.0f;
constexpr float bottomGap = 4.0f;

} // namespace

// The callback listens to the same Value that the power button's toggle refers to below.
CarrierControlTile::CarrierControlTile (Editor& editorToUse)
    : ControlTileBase (Position::left),
      editor (editorToUse),
      carrierEnabledValue (makeParameterValue (*editor.getProcessor().carrierEnabled)),
      carrierEnabledCallback (carrierEnabledValue, [this] (const juce::Value& value) { onCarrierEnabledChanged (value); }),
      carrierSourceAttachment (*editor.getProcessor().carrierSource, [this] (float value) { onCarrierSourceChanged (value); }),
      selector (editor)
{
    const auto headerTip = juce::translate ("tooltipCarrierControlTileHeader");

    powerButton.getToggleStateValue().referTo (carrierEnabledValue);
    powerButton.setClickingTogglesState (true);
    using Icons = halvex::IconButton::Icons;
    powerButton.setIcons (Icons::single (Icon (createArcIconPath()), Icons::naturalSizeCentred, halvex::IconButton::strokeOnly));
    powerButton.setTooltip (headerTip);
    addAndMakeVisible (powerButton);

    setupLabel (titleLabel, std::nullopt, Palette::foregroundColour);
    titleLabel.setText ("Carrier", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setTooltip (headerTip);
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (selector);

    updateCarrierDisplay();
    updateDisplayActivity();
    updateColours();
}

CarrierControlTile::~CarrierControlTile() = default;

void CarrierControlTile::updateCarrierDisplay()
{
    // A source that resolves to the sidechain gets the external display, and every other source
    // gets the white-noise display.
    if (CarrierSelector::effectiveCarrierIndex (*editor.getProcessor().carrierSource) == CarrierSelector::sidechainIndex)
        display = std::make_unique<ExternalCarrierDisplay> (editor);
    else
        display = std::make_unique<WhiteNoiseCarrierDisplay>();

    display->setTooltip (juce::translate ("tooltipCarrierDisplay"));
    addAndMakeVisible (*display);

    updateColours();
    updateDisplayActivity();
    // resized is called directly so the new display gets its bounds at once, without waiting for a
    // size change.
    resized();
}

void CarrierControlTile::updateColours()
{
    const bool isEnabled = static_cast<bool> (carrierEnabledValue.getValue());
    const bool greyedOut = ! isActive();

    titleLabel.setColour (juce::Label::textColourId,
                          greyedOutColour (isEnabled ? Palette::foregroundColour : Palette::foregroundMutedColour, greyedOut));
    setIconButtonColours (powerButton,
                          greyedOutColour (isEnabled ? Palette::carrierColour : Palette::foregroundColour, greyedOut),
                          greyedOutColour (Palette::foregroundOffColour, greyedOut));
}

void CarrierControlTile::updateDisplayActivity()
{
    // The display runs only while the tile is active, meaning not bypassed, and the carrier is
    // enabled.
    if (display != nullptr)
        display->setActive (isActive() && static_cast<bool> (carrierEnabledValue.getValue()));
}

void CarrierControlTile::bypassStateChanged()
{
    updateColours();
    updateDisplayActivity();
}

void CarrierControlTile::onCarrierEnabledChanged (const juce::Value&)
{
    updateColours();
    updateDisplayActivity();
}

void CarrierControlTile::onCarrierSourceChanged (float)
{
    // Also when the effective source stays the same (an "n/a" choice after "Noise").
    updateCarrierDisplay();
}

void CarrierControlTile::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    // The empty item balances the power button, so the title is centred in the tile.
    FlexBox header;
    // The empty item at the end is as wide as the power button, so the title is centred in the
    // tile.
    header.flexDirection = FlexBox::Direction::row;
    header.alignItems = FlexBox::AlignItems::center;
    header.items = { FlexItem (powerButton).withWidth (powerButtonSize).withHeight (powerButtonSize),
                     FlexItem (titleLabel).withFlex (1.0f).withHeight (headerHeight),
                     FlexItem().withWidth (powerButtonSize) };

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    column.items = { FlexItem (header).withHeight (headerHeight),
                     FlexItem().withHeight (gap),
                     display != nullptr ? FlexItem (*display).withFlex (1.0f) : FlexItem().withFlex (1.0f),
                     FlexItem().withHeight (gap),
                     FlexItem (selector).withHeight (selectorHeight),
                     FlexItem().withHeight (bottomGap) };
    // This uses the same 16 px side and 8 px top and bottom inset as the bands tile. std::max
    // guards against a tile smaller than the inset.
    column.performLayout (juce::Rectangle<int> (16, 8, std::max (getWidth() - 32, 0), std::max (getHeight() - 16, 0)));
}
