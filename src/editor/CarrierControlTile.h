#pragma once

#include "CarrierDisplayBase.h"
#include "CarrierSelector.h"
#include "ControlTileBase.h"
#include "FiniteParameterAttachment.h"
#include "IconButton.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Editor;

/// The leftmost control tile, the carrier section: a header with the power button
/// ("carrierEnabled") and the title "Carrier", the picture of the selected carrier (noise or
/// sidechain, with the sidechain's level meter), and the source selector ("carrierSource").
/// The picture is active while the carrier is on and the plug-in is not bypassed; it is built
/// afresh on every change of the source. Title and power button are bright while the carrier is
/// on, dim while it is off, greyed out while bypassed.
/// Threads: the message thread.
class CarrierControlTile : public ControlTileBase
{
public:
    /// Binds to the parameters of `editor`'s processor; the editor outlives the tile.
    explicit CarrierControlTile (Editor& editor);
    ~CarrierControlTile() override;

    /// Within 16 px left and right and 8 px above and below: the header (20 px), 8 px, the
    /// display (the rest), 8 px, the selector (20 px), 4 px.
    void resized() override;

    void bypassStateChanged() override;

    /// Replaces the display with a new one for the current carrier source.
    void updateCarrierDisplay();

    /// Title and power button colours from "carrierEnabled" and the tile's activity.
    void updateColours();

    void onCarrierEnabledChanged (const juce::Value& unused);
    void onCarrierSourceChanged (float unused);

    [[nodiscard]] halvex::IconButton& getPowerButton() noexcept { return powerButton; }
    [[nodiscard]] juce::Label& getTitleLabel() noexcept { return titleLabel; }
    [[nodiscard]] CarrierDisplayBase* getDisplay() const noexcept { return display.get(); }
    [[nodiscard]] CarrierSelector& getSelector() noexcept { return selector; }

private:
    /// The display is active exactly while the tile is active and the carrier is on.
    void updateDisplayActivity();

    Editor& editor;
    juce::Value carrierEnabledValue;
    ValueChangedCallback<juce::Value> carrierEnabledCallback;
    FiniteParameterAttachment carrierSourceAttachment;
    halvex::IconButton powerButton;
    juce::Label titleLabel;
    std::unique_ptr<CarrierDisplayBase> display;
    CarrierSelector selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CarrierControlTile)
};
