#pragma once

#include "CallbackValueListener.h"
#include "PanelBase.h"
#include "ToggleButton.h"

class Editor;

/// The Preferences panel: three settings in rows of a title and its control.
/// - "Sidechain Input Gate Threshold" (with a line on why): the instance's state property
///   "isSideChainGateEnabled", saved with the host's project.
/// - "Show tooltips": the model's "tooltipWindow", kept for all instances in the settings file.
/// - "Use current UI size as default for new instances (global)": "Save" makes the editor's
///   current height the model's "customDefaultEditorHeight" (kept in the settings file; windows
///   that have no height of their own open at it), "Clear" removes it. While a height is saved
///   the button reads "Clear", outlined in amber.
/// Every click writes at once; nothing is applied on closing.
/// Threads: the message thread. The editor outlives the panel (it closes its panel first
/// thing when it goes).
class PreferencePanel : public PanelBase
{
public:
    explicit PreferencePanel (Editor& editor);
    ~PreferencePanel() override;

    /// The default-size button's click: clears a saved height, else saves the editor's height.
    void toggleDefaultSize();

    /// Shows "Clear" with the amber outline while a default height is saved, else "Save" plain.
    /// The argument is not read: the model's value is.
    void updateDefaultSizeButton (juce::Value& changedValue);

    [[nodiscard]] halvex::Components::ToggleButton& getGateToggle() noexcept { return gateToggle; }
    [[nodiscard]] halvex::Components::ToggleButton& getTooltipsToggle() noexcept { return tooltipsToggle; }
    [[nodiscard]] PanelButton& getDefaultSizeButton() noexcept { return defaultSizeButton; }
    [[nodiscard]] juce::Label& getGateTitle() noexcept { return gateTitle; }
    [[nodiscard]] juce::Label& getGateDescription() noexcept { return gateDescription; }
    [[nodiscard]] juce::Label& getTooltipsTitle() noexcept { return tooltipsTitle; }
    [[nodiscard]] juce::Label& getDefaultSizeTitle() noexcept { return defaultSizeTitle; }

    /// The outline of the button while a default height is saved.
    static inline const juce::Colour savedOutlineColour { 0xffffb000 };

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    Editor& editor;

    juce::Label gateTitle;
    juce::Label gateDescription;
    halvex::Components::ToggleButton gateToggle { {}, {} };
    juce::Label tooltipsTitle;
    halvex::Components::ToggleButton tooltipsToggle { {}, {} };
    PanelButton defaultSizeButton;
    juce::Label defaultSizeTitle;
    halvex::CallbackValueListener defaultSizeListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencePanel)
};
