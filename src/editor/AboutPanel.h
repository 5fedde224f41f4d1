#pragma once

#include "PanelBase.h"

/// The About panel: the version line of the running build at the top of the content area, and
/// at its bottom two buttons, "Open User Guide" (the installed user manual, in the desktop's
/// document viewer) and "Visit halvex online" (the maker's product page, in the default
/// browser). When no manual is installed, the first button says so instead of opening anything;
/// when the desktop cannot be asked to open it (no xdg-open, say), the clicked button says why
/// (`DesktopServices`' message), until a later click gets through. Clicking either button leaves
/// the panel open. The openers are `DesktopServices`'.
/// Threads: the message thread.
class AboutPanel : public PanelBase
{
public:
    struct Config
    {
        /// The line at the top, as `ViewController::composeVersionText` writes it.
        juce::String versionText;
    };

    /// What the user-guide button reads while no manual can be found.
    static inline const juce::String userGuideMissingText { "User Guide not installed" };

    /// The maker's product page; fixed, nothing about the instance is added to it.
    static const juce::URL& productPage();

    explicit AboutPanel (Config config);
    ~AboutPanel() override;

    /// Opens the installed user manual; without one, the button reads `userGuideMissingText`,
    /// and when the desktop could not be asked to open it, why not.
    void openUserGuide();

    /// Opens the product page; when the desktop could not be asked to, the button says why. Whether
    /// the browser then comes up is not checked.
    void openWebsite();

    [[nodiscard]] juce::Label& getVersionLabel() noexcept { return versionLabel; }
    [[nodiscard]] PanelButton& getUserGuideButton() noexcept { return userGuideButton; }
    [[nodiscard]] PanelButton& getWebsiteButton() noexcept { return websiteButton; }

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    juce::Label versionLabel;
    PanelButton userGuideButton;
    PanelButton websiteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
