#pragma once

#include "BandsControlTile.h"
#include "CallbackValueListener.h"
#include "CarrierControlTile.h"
#include "ComboBox.h"
#include "Editor.h"
#include "IconButton.h"
#include "IconComponent.h"
#include "MixControlTile.h"
#include "PopupMenu.h"
#include "SliderControlTile.h"
#include "SpectralView.h"
#include "SplitFrequencyBackground.h"
#include "ValueChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// The design surface of the window: every view of the plug-in, laid out for 912 x 600 and
/// scaled as a whole by the editor. From the top: the header (word mark, preset selector, About
/// and Preferences buttons), the spectral view over the full width, and the row of control
/// tiles (carrier, bands, resolution, mix); behind them all, the band background. It owns the
/// tooltip window, which exists while the "tooltipWindow" preference of the processor's model
/// is on, and it hosts the popup menus opened inside it.
///
/// The preset selector lists "Default" and the thirteen factory presets. Its selection is the
/// state's "presetIndexProperty" (so it survives a reopened window and a saved project); a pick
/// applies the preset and clears "presetModificationProperty", and while that flag is set the
/// selected name shows with "*" in italics. The selector is as wide as its widest entry.
///
/// Threads: the message thread.
class Editor::Content : public juce::Component,
                        public Voxim::PopupMenu::ParentComponent
{
public:
    /// Builds and adds every view. `editor` and `processor` outlive the content.
    Content (Editor& editor, Processor& processor);
    ~Content() override;

    /// Lays the views out with nested flex boxes in the content's size (Editor::resized gives
    /// it 912 x 600, or a pixel more where the scaling rounds up).
    void resized() override;

    /// The selector's pick: applies the picked factory preset to the parameters, records its
    /// index and clears the modification mark. Nothing without a selection.
    void loadSelectedPreset();

    /// Follows "presetModificationProperty": the selector marks the selected name while it is
    /// set, and the header is laid out again for the new width.
    void onPresetModifiedChanged (const bool& modified);

    /// The selector's formatter while the loaded preset is modified: the selected name with "*"
    /// appended, in italics; every text in the dim foreground colour, lighter under the pointer;
    /// right-aligned.
    [[nodiscard]] static juce::AttributedString formatPresetName (const juce::String& text, bool isSelected, bool isMouseOver);

    /// The header's About button: asks the editor's view controller for the About panel.
    void showAboutPanel();

    /// The header's Preferences button: asks the editor's view controller for the Preferences
    /// panel.
    void showPreferencePanel();

    /// Creates the tooltip window (tips after 900 ms) while the model's "tooltipWindow" is on,
    /// deletes it while it is off; the argument is not read.
    void updateTooltipWindow (juce::Value& changedValue);

    [[nodiscard]] halvex::IconComponent& getLogo() noexcept { return logo; }
    [[nodiscard]] Voxim::ComboBox& getPresetSelector() noexcept { return presetSelector; }
    [[nodiscard]] halvex::IconButton& getAboutButton() noexcept { return aboutButton; }
    [[nodiscard]] halvex::IconButton& getPreferencesButton() noexcept { return preferencesButton; }
    [[nodiscard]] SpectralView& getSpectralView() noexcept { return spectralView; }
    [[nodiscard]] CarrierControlTile& getCarrierTile() noexcept { return carrierTile; }
    [[nodiscard]] BandsControlTile& getBandsTile() noexcept { return bandsTile; }
    [[nodiscard]] SliderControlTile& getResolutionTile() noexcept { return resolutionTile; }
    [[nodiscard]] MixControlTile& getMixTile() noexcept { return mixTile; }
    [[nodiscard]] juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

private:
    /// The widest of the placeholder and the entries as the current formatter writes them (the
    /// selected entry as selected), measured in the selector's plain font, plus the arrow column.
    [[nodiscard]] float presetSelectorWidth() const;

    Editor& editor;
    Processor& processor;
    SplitFrequencyBackground splitFrequencyBackground;
    halvex::IconComponent logo;
    Voxim::ComboBox presetSelector;
    halvex::IconButton aboutButton;
    halvex::IconButton preferencesButton;
    SpectralView spectralView;
    CarrierControlTile carrierTile;
    BandsControlTile bandsTile;
    SliderControlTile resolutionTile;
    MixControlTile mixTile;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    halvex::CallbackValueListener tooltipWindowListener;
    ValueChangedCallback<bool> presetModifiedCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
