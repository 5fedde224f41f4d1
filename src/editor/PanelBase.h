#pragma once

#include "IconComponent.h"
#include "OverlayPlacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/// The card that every overlay panel of the editor (About, Preferences, the sample-rate
/// warning) is drawn on, in design pixels: a 97-pixel header band with the product's word mark,
/// an optional title (35 pixels of room above and below it), the content area that each panel
/// fills in `layoutContent`, and a 139-pixel footer band with an optional Close button, the
/// maker's logo and the line "© <year of the build> halvex". The two bands are a shade lighter
/// than the content band; the card has rounded corners and a soft drop shadow.
///
/// `showPanel` puts a panel over the editor, where its overlay container owns it; the panel can
/// close itself through that container (`hide`).
/// Threads: the message thread.
class PanelBase : public juce::Component,
                  public halvex::OverlayPlacer::Overlay
{
public:
    /// The panels' text button: a rounded, translucent white fill (corner 3) with the text
    /// centred in "Red Hat Display" 18, both at half alpha while the button is disabled, and a
    /// 1-pixel outline in the button's own `juce::TextButton::textColourOnId` while the button
    /// itself sets that colour. It has no hover or pressed look.
    class PanelButton : public juce::TextButton
    {
    public:
        PanelButton() = default;
        ~PanelButton() override;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelButton)
    };

    static constexpr int headerHeight = 97;
    static constexpr int footerHeight = 139;

    /// Builds the card; the Close button ("Close") is shown when `showCloseButton` is true.
    explicit PanelBase (bool showCloseButton);
    ~PanelBase() override;

    /// Sets the title (without notification); the title row exists only while it is not empty.
    void setTitle (const juce::String& text);

    /// Sets up the Close button: shown or hidden, its text (repainted when it changed), enabled
    /// or not; a click runs `hide` with `onHide`. Lays the panel out again when it is visible.
    void configureHideButton (bool visible, juce::String text, bool enabled, std::function<void()> onHide);

    /// Runs `onHide` (when set), then closes the panel through its container while that exists:
    /// the panel disappears at once and is deleted in a later message-loop turn.
    void hide (const std::function<void()>& onHide);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /// "© " followed by the year of the build's date and " halvex"; it changes with the build,
    /// not with the clock.
    [[nodiscard]] static juce::String footerText();

    [[nodiscard]] juce::Label& getTitleLabel() noexcept { return title; }
    [[nodiscard]] PanelButton& getHideButton() noexcept { return hideButton; }
    [[nodiscard]] juce::Label& getFooterLabel() noexcept { return footer; }
    [[nodiscard]] halvex::IconComponent& getFooterLogo() noexcept { return footerLogo; }

    /// The content area of the last layout, in the panel's coordinates.
    [[nodiscard]] juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }

protected:
    /// Places the panel's own children in `area` (panel coordinates).
    virtual void layoutContent (juce::Rectangle<int> area) = 0;

private:
    halvex::IconComponent logo;
    juce::Label title;
    PanelButton hideButton;
    halvex::IconComponent footerLogo;
    juce::Label footer;
    juce::DropShadower shadower;
    juce::Rectangle<int> contentArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelBase)
};
