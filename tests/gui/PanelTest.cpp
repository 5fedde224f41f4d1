// The overlay panels: the common card and its button, where panels go over the editor and how
// one replaces another, the About panel's version line and openers, the Preferences panel's
// settings, a panel left open when the editor goes, and screenshots of each panel over the
// editor.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PanelTestSupport.h"
#include "PixelProbe.h"
#include "ScopedEnvironmentVariable.h"
#include "ScopedTemporaryHome.h"
#include "TestWindow.h"
#include "UserInput.h"

#include "editor/AboutPanel.h"
#include "editor/DesktopServices.h"
#include "editor/PanelPresentation.h"
#include "editor/PreferencePanel.h"
#include "editor/SampleRateWarningPanel.h"

#include <Palette.h>
#include <ProductVersion.h>
#include <Settings.h>
#include <SharedFonts.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Panels = EditorFixture;

/// A panel with nothing of its own, recording the content area it is given.
class TestPanel : public PanelBase
{
public:
    // The flag goes straight to PanelBase. An empty title hides the title label and moves the
    // content up, as the layout test shows.
    TestPanel (bool showCloseButton, const juce::String& titleText)
        : PanelBase (showCloseButton)
    {
        setTitle (titleText);
    }

    // The last area PanelBase handed to layoutContent, compared with getContentArea to show they
    // agree.
    juce::Rectangle<int> laidOutArea;

protected:
    // Records only, so the card's own layout is all that is measured.
    void layoutContent (juce::Rectangle<int> area) override { laidOutArea = area; }
};

/// Where every panel goes in the 912 x 600 content.
const juce::Rectangle<int> panelBoundsInContent { 171, 30, 570, 540 };

/// The header and footer bands of the card.
const juce::Colour cardBandColour { 0xff2f3032 };

/// The settings file's text for `key`, or none.
std::optional<juce::String> settingsFileKey (const char* key)
{
    // Reads the file anew on each call, so it sees only what has been written to disk. The callers
    // dispatch first so a pending save can run.
    const juce::PropertiesFile file (Settings::getSettingsFile(), Settings::getStorageOptions());

    // A missing key gives nullopt, which tells a cleared setting apart from one stored as any
    // text.
    if (! file.containsKey (key))
        return std::nullopt;

    return file.getValue (key);
}

/// Records what the About panel asks the desktop to open.
struct OpenRequests
{
    std::vector<juce::File> documents;
    std::vector<juce::URL> pages;

    // Each opener records its argument and reports success without launching anything. They
    // capture this, so the OpenRequests must outlive the replacement that holds them; it is
    // declared first so it is destroyed last.
    DesktopServices::Openers openers()
    {
        return { [this] (const juce::File& file) { documents.push_back (file); return juce::Result::ok(); },
                 [this] (const juce::URL& page) { pages.push_back (page); return juce::Result::ok(); } };
    }
};

/// The brightest grey level in `area` of `image`.
int brightestLevel (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scans the half-open area row by row, keeping the largest red value. On grey pixels red
    // equals the grey level.
    int brightest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, static_cast<int> (image.getPixelAt (x, y).getRed()));

    return brightest;
}

/// `colour` seen through the panels' backdrop (black at alpha 0x80).
juce::Colour dimmed (juce::Colour colour)
{
    // Screen pixels beside a panel are compared with this, since the backdrop lies over the editor
    // there.
    return colour.overlaidWith (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
}

} // namespace

TEST_F (Panels, PlacementFollowsTheTargetsHeight)
{
    struct Case
    {
        int targetWidth;
        int targetHeight;
        std::optional<int> height;
        juce::Rectangle<int> expected;
    };

    // 912 x 600 gives height 600 − 60 = 540 at y = 30 and x = (912 − 570) / 2 = 171. A requested
    // 400 is centred vertically at y = (600 − 400) / 2 = 100, and a requested 700 is capped at
    // 540. The width tracks the height: 540 gives 570 and 740 gives 770.
    for (const auto& c : { Case { 912, 600, std::nullopt, { 171, 30, 570, 540 } },
                           Case { 913, 601, std::nullopt, { 171, 30, 571, 541 } }, // halves rounded toward zero
                           Case { 912, 600, 400, { 171, 100, 570, 400 } },
                           Case { 912, 600, 700, { 171, 30, 570, 540 } },          // at most H - 60
                           Case { 1216, 800, std::nullopt, { 223, 30, 770, 740 } } })
    {
        SCOPED_TRACE (juce::String (c.targetWidth) + " x " + juce::String (c.targetHeight));
        juce::Component target;
        target.setSize (c.targetWidth, c.targetHeight);

        // calculatePanelBounds returns a coordinates function, which is applied here to the target
        // as the overlay placer would apply it.
        const auto place = calculatePanelBounds (c.height) (target);
        EXPECT_EQ (place.bounds, c.expected);
        EXPECT_EQ (place.space, 0);
    }
}

TEST_F (Panels, CardLayoutWithAndWithoutTitleAndCloseButton)
{
    TestPanel full (true, "ABOUT");
    full.setSize (570, 540);

    // Measured with the label's own font and rounded up, so the expected row matches what the card
    // lays out.
    const auto footerWidth = static_cast<int> (std::ceil (getStringWidth (full.getFooterLabel().getFont(), PanelBase::footerText())));
    // The footer row is a 104-pixel logo, a 16-pixel gap and the label, centred in the 570-pixel
    // card. The label therefore starts 120 pixels after the row's left edge.
    const auto footerRowLeft = (570 - 104 - 16 - footerWidth) / 2.0;

    EXPECT_TRUE (full.getTitleLabel().isVisible());
    EXPECT_EQ (full.getTitleLabel().getBounds(), juce::Rectangle<int> (50, 132, 470, 25));
    // The content area of a titled card runs from y 192 to 401, 209 pixels tall, inset 50 on each
    // side.
    EXPECT_EQ (full.laidOutArea, juce::Rectangle<int> (50, 192, 470, 209));
    EXPECT_EQ (full.getContentArea(), full.laidOutArea);
    EXPECT_TRUE (full.getHideButton().isVisible());
    EXPECT_EQ (full.getHideButton().getButtonText(), "Close");
    EXPECT_TRUE (boundsNear (full.getHideButton().getBounds(), { 236, 435, 97, 34 }));
    EXPECT_TRUE (boundsNear (full.getFooterLogo().getBounds(), juce::Rectangle<double> (footerRowLeft, 478, 104, 42).toNearestInt()));
    EXPECT_TRUE (boundsNear (full.getFooterLabel().getBounds(), juce::Rectangle<double> (footerRowLeft + 120, 492, footerWidth, 28).toNearestInt()));

    TestPanel untitled (true, {});
    untitled.setSize (570, 540);
    EXPECT_FALSE (untitled.getTitleLabel().isVisible());
    // The content keeps its bottom at 401 but starts at 97, so 304 pixels tall.
    EXPECT_EQ (untitled.laidOutArea, juce::Rectangle<int> (50, 97, 470, 304)) << "the content starts under the header band";

    // Without a Close button the footer row is centred in the footer band.
    TestPanel warning (false, "SAMPLE RATE MISMATCH");
    warning.setSize (570, 540);
    EXPECT_FALSE (warning.getHideButton().isVisible());
    // With no Close button the footer row sits 28.5 pixels higher, from 478 to 449.5.
    EXPECT_TRUE (boundsNear (warning.getFooterLogo().getBounds(), juce::Rectangle<double> (footerRowLeft, 449.5, 104, 42).toNearestInt()));
    EXPECT_TRUE (boundsNear (warning.getFooterLabel().getBounds(), juce::Rectangle<double> (footerRowLeft + 120, 463.5, footerWidth, 28).toNearestInt()));

    // The footer names the build's year, not today's.
    const auto footer = PanelBase::footerText();
    // The footer is a fixed prefix, a year and a fixed suffix. The year is the word between the
    // first two spaces.
    ASSERT_TRUE (footer.startsWith (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 "))) && footer.endsWith (" halvex")) << footer;
    const auto year = footer.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    EXPECT_TRUE (year.containsOnly ("0123456789") && year.length() == 4) << footer;
    EXPECT_GE (year.getIntValue(), 2024);
    // The year is checked only to lie between a lower bound and the clock's current year, so it
    // holds on any later build.
    EXPECT_LE (year.getIntValue(), juce::Time::getCurrentTime().getYear());
}

TEST_F (Panels, CardColours)
{
    TestPanel panel (true, "ABOUT");
    panel.setSize (570, 540);
    const auto image = renderComponent (panel);

    // The band edges tested below, header through 96, content from 97 to 400 and footer from 401,
    // match the untitled card's content area of 97 to 401.
    EXPECT_TRUE (pixelIsNear (image, 20, 50, cardBandColour)) << "header band";
    EXPECT_TRUE (pixelIsNear (image, 20, 300, Palette::panelBackgroundColour)) << "content band";
    EXPECT_TRUE (pixelIsNear (image, 20, 420, cardBandColour)) << "footer band";
    EXPECT_TRUE (pixelIsNear (image, 285, 96, cardBandColour));
    EXPECT_TRUE (pixelIsNear (image, 285, 97, Palette::panelBackgroundColour));
    EXPECT_TRUE (pixelIsNear (image, 285, 400, Palette::panelBackgroundColour));
    EXPECT_TRUE (pixelIsNear (image, 285, 401, cardBandColour));
    // The top-left corner pixel stays mostly transparent where the card's rounded corner cuts it
    // off.
    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 0x20) << "rounded corners";
    EXPECT_TRUE (regionContains (image, panel.getTitleLabel().getBounds(), Palette::panelTitleColour, 24)) << "the title in amber";
}

TEST_F (Panels, PanelButtonIsDimmedWhenDisabledAndOutlinedByItsOwnColour)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool outlined;
        int fillLevel;
        int textLevel;
    };

    // On black: the fill is white at alpha 0x4C, the text white at 0xCC over it; both halve when
    // the button is disabled.
    for (const auto& c : { Case { "plain", true, false, 0x4c, 0xd9 },
                           Case { "disabled", false, false, 0x26, 0x7d },
                           Case { "outlined", true, true, 0x4c, 0xd9 } })
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        PanelBase::PanelButton button;
        parent.addAndMakeVisible (button);
        button.setButtonText ("Save");
        button.setBounds (0, 0, 60, 22);

        // Setting textColourOnId is what gives the button its outline.
        if (c.outlined)
            button.setColour (juce::TextButton::textColourOnId, PreferencePanel::savedOutlineColour);

        // Disabled through its parent counts too.
        parent.setEnabled (c.enabled);

        const auto image = renderComponent (button, juce::Colours::black);
        // (4, 11) lies in the fill, left of the text. (1, 11) is on the edge, where only an
        // outlined button differs from grey.
        const auto fill = image.getPixelAt (4, 11);
        // Worked levels: white at alpha 0x4C on black gives 0x4C. The text, white at 0xCC over
        // that, gives 76 + 179 × 0.8 ≈ 219, which is 0xD9. Disabled, the alphas halve: the fill
        // gives 0x26, and the text gives 38 + 217 × 0.4 ≈ 125, which is 0x7D.
        EXPECT_NEAR (fill.getRed(), c.fillLevel, 2);
        EXPECT_EQ (fill.getRed(), fill.getBlue()) << "the fill is grey";
        EXPECT_NEAR (brightestLevel (image, { 10, 3, 40, 16 }), c.textLevel, 8);

        const auto edge = image.getPixelAt (1, 11);
        // A grey edge has red equal to blue. Only the outline colour pushes red more than 100
        // above blue.
        EXPECT_EQ (edge.getRed() - edge.getBlue() > 100, c.outlined) << "an amber edge only when outlined";
    }
}

TEST_F (Panels, HeaderButtonsOpenOnePanelAtATimeAndCloseClosesIt)
{
    auto editor = createEditor();
    TestWindow window (*editor);
    auto& content = editor->getContent();
    ASSERT_EQ (editor->getCurrentOverlay(), nullptr);

    // The About panel is opened by clicking the header button's centre, as a user would.
    click (content.getAboutButton(), content.getAboutButton().getLocalBounds().getCentre().toFloat());
    auto* about = shownPanelOfType<AboutPanel> (*editor);
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getBounds(), panelBoundsInContent);
    // Because the overlay's parent is the content component, the panel scales with the design
    // surface.
    EXPECT_EQ (editor->getCurrentOverlay()->getParentComponent(), &content) << "over the design surface, scaled with it";
    EXPECT_EQ (about->getTitleLabel().getText(), "ABOUT");
    EXPECT_TRUE (about->getHideButton().isVisible());

    // The header buttons lie beside the panel, on the dimmed backdrop, which lets the click through.
    const juce::Component::SafePointer<juce::Component> closingAbout (about);
    // A click on the Preferences button passes through the backdrop and replaces About. About's
    // deletion is deferred, so both panels briefly exist.
    click (content.getPreferencesButton(), content.getPreferencesButton().getLocalBounds().getCentre().toFloat());
    auto* preferences = shownPanelOfType<PreferencePanel> (*editor);
    ASSERT_NE (preferences, nullptr);
    EXPECT_EQ (preferences->getTitleLabel().getText(), "PREFERENCES");
    dispatchPendingMessages();
    EXPECT_EQ (closingAbout, nullptr) << "About goes in the next message-loop turn";
    EXPECT_EQ (countPanelsOver (content), 1);

    // Escape is not the panels' way to close: it goes on to the editor and the panel stays.
    EXPECT_TRUE (window.giveKeyboardFocusTo (*preferences));
    pressKey (*preferences, juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchPendingMessages();
    EXPECT_EQ (shownPanel (*editor), preferences);

    // A click on the backdrop beside the panel reaches the view under it and closes nothing.
    struct PressCounter : juce::MouseListener
    {
        int presses = 0;
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
    } pressCounter;

    // The listener is attached only for this one click and removed before it goes out of scope.
    content.getSpectralView().addMouseListener (&pressCounter, false);
    // The press must reach the spectral view itself, and the Preferences panel must stay.
    click (content.getSpectralView(), { 60.0f, 200.0f });
    content.getSpectralView().removeMouseListener (&pressCounter);
    dispatchPendingMessages();
    EXPECT_EQ (pressCounter.presses, 1);
    EXPECT_EQ (shownPanel (*editor), preferences);

    const juce::Component::SafePointer<juce::Component> closingPreferences (preferences);
    // The panel may be gone already or merely hidden here; the loop below waits until it is
    // deleted.
    click (preferences->getHideButton(), preferences->getHideButton().getLocalBounds().getCentre().toFloat());
    // The click's own message-loop turn may already have deleted the panel.
    EXPECT_TRUE (closingPreferences == nullptr || ! closingPreferences->isShowing()) << "the panel disappears at once";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return closingPreferences == nullptr; }));
    EXPECT_EQ (editor->getCurrentOverlay(), nullptr);
    EXPECT_EQ (countPanelsOver (content), 0);

    // Showing nothing only closes the current panel.
    editor->getViewController().showAboutPanel();
    ASSERT_NE (shownPanel (*editor), nullptr);
    showPanel (*editor, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return countPanelsOver (content) == 0; }));
}

TEST_F (Panels, AboutVersionLineNamesTheBuildAndTheFormat)
{
    // The architecture comes from the compiler's target macros, and "unknown" is used on any other
    // target.
    const juce::String architecture =
#if defined(__x86_64__)
        "x64";
#elif defined(__aarch64__)
        "arm64";
#else
        "unknown";
#endif

    const auto prefix = "QUORAL - Version - " + productVersionText() + " - " + architecture + " - ";
    EXPECT_TRUE (productVersionText().startsWith ("1.0.1+"));

    // Each wrapper type appends its format name to the same prefix. An out-of-range type, 9,
    // appends nothing.
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* format;
    };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Undefined, "Undefined" },
                           Case { juce::AudioProcessor::wrapperType_VST, "VST" },
                           Case { juce::AudioProcessor::wrapperType_VST3, "VST3" },
                           Case { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
                           Case { juce::AudioProcessor::wrapperType_AudioUnitv3, "AUv3" },
                           Case { juce::AudioProcessor::wrapperType_AAX, "AAX" },
                           Case { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
                           Case { juce::AudioProcessor::wrapperType_Unity, "Unity" },
                           Case { juce::AudioProcessor::wrapperType_LV2, "LV2" },
                           Case { static_cast<juce::AudioProcessor::WrapperType> (9), "" } })
        EXPECT_EQ (ViewController::composeVersionText (c.type), prefix + c.format);

    // The panel shows the running instance's line at the top of its content area.
    auto editor = createEditor();
    editor->getViewController().showAboutPanel();
    auto* about = shownPanelOfType<AboutPanel> (*editor);
    ASSERT_NE (about, nullptr);
    // The panel builds its line from the running processor's wrapperType, not a fixed format.
    EXPECT_EQ (about->getVersionLabel().getText(), ViewController::composeVersionText (processor->wrapperType));
    EXPECT_EQ (about->getVersionLabel().findColour (juce::Label::textColourId), Palette::foregroundColour);

    // The version label starts at the content area's origin, (50, 192), the same as the titled
    // card's laidOutArea.
    EXPECT_EQ (about->getVersionLabel().getBounds(), juce::Rectangle<int> (50, 192, 470, 18));
    EXPECT_TRUE (boundsNear (about->getUserGuideButton().getBounds(), { 167, 301, 236, 35 }));
    EXPECT_TRUE (boundsNear (about->getWebsiteButton().getBounds(), { 167, 339, 236, 35 }));
    // The website button ends 27 pixels above the content area's bottom edge at 401.
    EXPECT_EQ (about->getWebsiteButton().getBottom(), 401 - 27);
}

TEST_F (Panels, AboutButtonsOpenTheInstalledManualAndTheProductPage)
{
    const ScopedTemporaryHome home;
    const auto systemData = juce::File (juce::String (home.path().string())).getChildFile ("system/share");
    // With XDG_DATA_DIRS pointing into the temporary home, the manual is searched for there, and
    // none exists at first.
    const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", systemData.getFullPathName().toStdString());

    OpenRequests requests;
    // For the scope of this object, open requests go to the recording openers instead of the
    // desktop.
    const DesktopServices::ScopedReplacement replacement (requests.openers());

    auto editor = createEditor();
    const TestWindow window (*editor);
    editor->getViewController().showAboutPanel();
    auto* about = shownPanelOfType<AboutPanel> (*editor);
    ASSERT_NE (about, nullptr);
    auto& userGuide = about->getUserGuideButton();
    EXPECT_EQ (userGuide.getButtonText(), "Open User Guide");

    // No manual installed: the button says so, and nothing is opened.
    click (userGuide, userGuide.getLocalBounds().getCentre().toFloat());
    // A missing manual replaces the button's text with a message and opens nothing.
    EXPECT_EQ (userGuide.getButtonText(), AboutPanel::userGuideMissingText);
    EXPECT_TRUE (requests.documents.empty());

    // An empty file at this path is enough for the manual to be found.
    const auto manual = systemData.getChildFile ("halvex/QUORAL/QUORAL User Manual.pdf");
    ASSERT_TRUE (manual.create());
    click (userGuide, userGuide.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (requests.documents.size(), 1u);
    EXPECT_EQ (requests.documents.front(), manual);
    // A successful open restores the button's own text after the earlier message.
    EXPECT_EQ (userGuide.getButtonText(), "Open User Guide");

    auto& website = about->getWebsiteButton();
    EXPECT_EQ (website.getButtonText(), "Visit halvex online");
    click (website, website.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (requests.pages.size(), 1u);
    EXPECT_EQ (requests.pages.front().toString (true), "https://quoral.example.org");

    // A turn is given to any deferred close before checking that the panel stayed.
    dispatchPendingMessages();
    EXPECT_EQ (shownPanel (*editor), about) << "clicking either button leaves the panel open";
}

TEST_F (Panels, AboutButtonsSayWhyNothingOpenedWhenXdgOpenIsMissingOrCannotStart)
{
    const ScopedTemporaryHome home;
    const auto root = juce::File (juce::String (home.path().string()));
    const auto systemData = root.getChildFile ("system/share");
    const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", systemData.getFullPathName().toStdString());
    const auto manual = systemData.getChildFile ("halvex/QUORAL/QUORAL User Manual.pdf");
    ASSERT_TRUE (manual.create());

    // Three desktops, each a folder that PATH names alone: none has xdg-open; one has an
    // xdg-open the system cannot run (its interpreter is missing); one has a stand-in that
    // writes down its arguments, and does nothing else.
    const auto record = root.getChildFile ("arguments.txt");
    const auto withoutXdgOpen = root.getChildFile ("without");
    const auto withBrokenXdgOpen = root.getChildFile ("broken");
    const auto withXdgOpen = root.getChildFile ("working");

    // Creates the folder, writes the script with "\n" line endings and marks it executable. It
    // returns false as soon as any step fails.
    const auto writeXdgOpen = [] (const juce::File& folder, const juce::String& script) {
        const auto program = folder.getChildFile ("xdg-open");
        return folder.createDirectory() && program.replaceWithText (script, false, false, "\n") && program.setExecutePermission (true);
    };

    ASSERT_TRUE (withoutXdgOpen.createDirectory());
    // The script's interpreter line names a file that does not exist, so the program cannot start.
    ASSERT_TRUE (writeXdgOpen (withBrokenXdgOpen, "#!" + root.getChildFile ("no-such-shell").getFullPathName() + "\n"));
    // The script writes the argument count and then each argument on its own line to a .part file,
    // then moves it into place. The record therefore appears whole in one step, and the poll never
    // reads it half-written.
    ASSERT_TRUE (writeXdgOpen (withXdgOpen, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + ".part'\n/bin/mv '"
                                                + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n"));

    auto editor = createEditor();
    const TestWindow window (*editor);
    // The editor is drawn before the panel is shown, so the later screen captures start from a
    // painted editor.
    ASSERT_TRUE (waitUntilDrawn (*editor));
    editor->getViewController().showAboutPanel();
    auto* about = shownPanelOfType<AboutPanel> (*editor);
    ASSERT_NE (about, nullptr);
    auto& userGuide = about->getUserGuideButton();
    auto& website = about->getWebsiteButton();

    struct Case
    {
        const char* name;
        juce::File path;
        std::optional<juce::String> message; // none: the request reaches xdg-open
    };

    // The working one last: a click that gets through brings the button's own text back.
    for (const auto& c : { Case { "no xdg-open", withoutXdgOpen, juce::String ("Cannot open: xdg-open is missing") },
                           Case { "an xdg-open that cannot start", withBrokenXdgOpen, juce::String ("Cannot open: xdg-open fails to start") },
                           Case { "a working xdg-open", withXdgOpen, std::nullopt } })
    {
        SCOPED_TRACE (c.name);
        // For this case PATH names only the case's folder, so xdg-open is found there or nowhere.
        const ScopedEnvironmentVariable path ("PATH", c.path.getFullPathName().toStdString());

        struct Request
        {
            PanelBase::PanelButton& button;
            juce::String ownText;
            juce::String argument; // what xdg-open is handed
        };

        for (const auto& request : { Request { userGuide, "Open User Guide", manual.getFullPathName() },
                                     Request { website, "Visit halvex online", "https://quoral.example.org" } })
        {
            SCOPED_TRACE (request.ownText);
            // The earlier request's record is removed, so it cannot be mistaken for this one.
            record.deleteFile();
            click (request.button, request.button.getLocalBounds().getCentre().toFloat());

            if (c.message.has_value())
            {
                EXPECT_EQ (request.button.getButtonText(), *c.message);
                // The message must fit within the button less 8 pixels, so none of it is cut off.
                EXPECT_LE (getStringWidth (getSharedFonts().panelButtonFont, *c.message), static_cast<float> (request.button.getWidth()) - 8.0f)
                    << "the whole message fits on the button";
                // A failure reaches no xdg-open, so there is no record to wait for.
                continue;
            }

            EXPECT_EQ (request.button.getButtonText(), request.ownText);
            ASSERT_TRUE (runMessageLoopUntil ([&record] { return record.existsAsFile(); })) << "nothing reached xdg-open";
            // The first line is the argument count, which must be 1, and the second is the
            // argument itself.
            EXPECT_EQ (record.loadFileAsString(), "1\n" + request.argument + "\n");
        }

        if (c.path == withoutXdgOpen)
        {
            // Once the screen shows the message: as wide there as the button paints it now.
            const auto textWidth = [] (const juce::Image& button) {
                // Crops 4 pixels inside the button and treats the pixel at the left middle as
                // background. The measured width is that of every pixel differing from it by more
                // than 24.
                const auto inside = button.getClippedImage (button.getBounds().reduced (4));
                return boundsOfPixelsUnlike (inside, inside.getPixelAt (0, inside.getHeight() / 2), 24).getWidth();
            };
            // The website button's message is rendered alone on the panel background to get the
            // width the screen should show.
            const auto messageWidth = textWidth (renderComponent (website, Palette::panelBackgroundColour));
            // The capture below covers the editor's screen bounds, so the button is located in
            // editor coordinates to crop the same spot.
            const auto websiteInEditor = editor->getLocalArea (&website, website.getLocalBounds());
            juce::Image screen;
            EXPECT_TRUE (runMessageLoopUntil ([&] {
                screen = captureScreen (editor->getScreenBounds());
                return std::abs (textWidth (screen.getClippedImage (websiteInEditor)) - messageWidth) <= 2;
            })) << "the screen shows the message";
            writePng (screen, "panel-about-cannot-open");
        }
    }

    EXPECT_EQ (shownPanel (*editor), about);
}

TEST_F (Panels, PreferenceTogglesReachTheStateTheModelAndTheSettingsFile)
{
    const ScopedTemporaryHome home;
    // The processor is created after the temporary home is set up, so it reads and writes settings
    // there.
    processor = std::make_unique<Processor>();
    dispatchPendingMessages();

    auto editor = createEditor();
    const TestWindow window (*editor);
    editor->getViewController().showPreferencePanel();
    auto* preferences = shownPanelOfType<PreferencePanel> (*editor);
    ASSERT_NE (preferences, nullptr);

    // Rows from the top of the 470-pixel content area: a 400-pixel title, 15 pixels, the control.
    EXPECT_EQ (preferences->getGateTitle().getBounds(), juce::Rectangle<int> (50, 192, 400, 30));
    // The description's two lines of 18 pixels overflow its 30-pixel row evenly, instead of being cut.
    EXPECT_EQ (preferences->getGateDescription().getBounds(), juce::Rectangle<int> (50, 219, 470, 36));
    EXPECT_EQ (preferences->getTooltipsTitle().getBounds(), juce::Rectangle<int> (50, 282, 400, 30));
    // The toggle's float bounds are rounded before comparison, within boundsNear's tolerance.
    EXPECT_TRUE (boundsNear (preferences->getGateToggle().getBounds(), juce::Rectangle<float> (465.0f, 200.2f, 13.6f, 13.6f).toNearestInt()));

    // 400 + 15 + 60 pixels ask 5 more than the content area has: the row shrinks to fit it.
    const auto& sizeTitle = preferences->getDefaultSizeTitle().getBounds();
    const auto& sizeButton = preferences->getDefaultSizeButton().getBounds();
    EXPECT_EQ (sizeTitle.getX(), 50);
    EXPECT_EQ (sizeTitle.getY(), 342);
    EXPECT_LE (sizeButton.getRight(), 520);
    EXPECT_GT (sizeButton.getX(), sizeTitle.getRight());
    // The button is 22 pixels tall and starts 4 pixels below the size title's top.
    EXPECT_EQ (sizeButton.getY(), 346);
    EXPECT_EQ (sizeButton.getHeight(), 22);

    auto& gate = preferences->getGateToggle();
    auto& tooltips = preferences->getTooltipsToggle();
    // The fresh processor's defaults: gate on and tooltips on.
    EXPECT_TRUE (gate.getToggleState()) << "the gate threshold is raised in a new instance";
    EXPECT_TRUE (tooltips.getToggleState());
    ASSERT_NE (editor->getContent().getTooltipWindow(), nullptr);

    // The processor's flag changes within the click itself, before any message-loop turn.
    click (gate, gate.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (processor->isSideChainGateEnabled.get());
    click (tooltips, tooltips.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (processor->model.tooltipWindow.get());
    // Removing the tooltip window and writing the settings file both wait for a message-loop turn.
    dispatchPendingMessages();
    EXPECT_EQ (editor->getContent().getTooltipWindow(), nullptr) << "tooltips go at once";
    EXPECT_EQ (settingsFileKey ("showTooltips"), std::optional<juce::String> ("0"));

    // And back, as a host's state or another view would change them.
    processor->isSideChainGateEnabled.set (true);
    // Changing the values on the processor side must move the toggles and rewrite the file, just
    // as a click does.
    processor->model.tooltipWindow = true;
    dispatchPendingMessages();
    EXPECT_TRUE (gate.getToggleState());
    EXPECT_TRUE (tooltips.getToggleState());
    EXPECT_EQ (settingsFileKey ("showTooltips"), std::optional<juce::String> ("1"));
}

TEST_F (Panels, SavedDefaultHeightOpensNewInstancesAtItUntilCleared)
{
    const ScopedTemporaryHome home;
    processor = std::make_unique<Processor>();

    auto editor = createEditor();
    editor->setSize (1064, 700);
    const TestWindow window (*editor);
    editor->getViewController().showPreferencePanel();
    auto* preferences = shownPanelOfType<PreferencePanel> (*editor);
    ASSERT_NE (preferences, nullptr);
    auto& button = preferences->getDefaultSizeButton();
    const auto centre = button.getLocalBounds().getCentre().toFloat();

    EXPECT_EQ (button.getButtonText(), "Save");
    EXPECT_FALSE (button.isColourSpecified (juce::TextButton::textColourOnId));

    // Save stores the editor's current height, 700. The button then reads Clear and gets its
    // outline colour.
    click (button, centre);
    EXPECT_EQ (processor->model.customDefaultEditorHeight.get(), std::optional<int> (700));
    EXPECT_EQ (button.getButtonText(), "Clear");
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffffb000));
    dispatchPendingMessages();
    EXPECT_EQ (settingsFileKey ("defaultHeight"), std::optional<juce::String> ("700"));

    {
        Processor newInstance;
        const std::unique_ptr<juce::AudioProcessorEditor> newEditor (newInstance.createEditor());
        // A new instance opens at the saved height. The width keeps the 912 : 600 ratio, 912 × 700
        // / 600 = 1064.
        EXPECT_EQ (newEditor->getBounds(), juce::Rectangle<int> (1064, 700));
    }

    // The second click on the same spot clears the saved height and removes the outline colour.
    click (button, centre);
    EXPECT_EQ (processor->model.customDefaultEditorHeight.get(), std::nullopt);
    EXPECT_EQ (button.getButtonText(), "Save");
    EXPECT_FALSE (button.isColourSpecified (juce::TextButton::textColourOnId));
    dispatchPendingMessages();
    EXPECT_EQ (settingsFileKey ("defaultHeight"), std::nullopt);

    Processor laterInstance;
    const std::unique_ptr<juce::AudioProcessorEditor> laterEditor (laterInstance.createEditor());
    // With nothing saved, a new editor opens at the default 912 x 600.
    EXPECT_EQ (laterEditor->getBounds(), juce::Rectangle<int> (912, 600));
}

TEST_F (Panels, APanelOpenWhenTheEditorGoesGoesFirstAndNeverReachesIt)
{
    /// Sees the panel go, and whether the editor's views were all still there at that moment.
    struct DeletionWitness : juce::ComponentListener
    {
        juce::Component::SafePointer<juce::Component> view;
        bool panelDeleted = false;
        bool viewStoodThen = false;

        // Records that the panel's deletion began and whether the sample view still existed at
        // that moment.
        void componentBeingDeleted (juce::Component&) override
        {
            panelDeleted = true;
            viewStoodThen = view != nullptr;
        }
    };

    for (const bool preferences : { true, false })
    {
        SCOPED_TRACE (preferences ? "Preferences" : "About");
        auto editor = createEditor();
        auto& controller = editor->getViewController();

        if (preferences)
            controller.showPreferencePanel();
        else
            controller.showAboutPanel();

        auto* panel = shownPanel (*editor);
        ASSERT_NE (panel, nullptr);
        const juce::Component::SafePointer<juce::Component> panelAlive (panel);

        DeletionWitness witness;
        // The logo stands for the editor's views; it must still exist when the panel is deleted.
        witness.view = &editor->getContent().getLogo();
        panel->addComponentListener (&witness);

        // Destroying the editor deletes the panel within the reset, as the checks straight after
        // show.
        editor.reset();
        EXPECT_TRUE (witness.panelDeleted);
        EXPECT_TRUE (witness.viewStoodThen) << "the panel went while the editor was whole";
        EXPECT_EQ (panelAlive, nullptr);

        // What the panel was bound to lives on in the processor: none of it may reach the panel.
        processor->model.customDefaultEditorHeight = 720;
        // Flipping the flag guarantees a change whatever its value was, so any listener still
        // bound would fire.
        processor->model.tooltipWindow = ! processor->model.tooltipWindow.get();
        processor->isSideChainGateEnabled.set (false);
        // 8000 Hz is the rate the screenshot test uses to bring up the sample-rate warning panel.
        // With no editor it must reach no panel.
        processor->prepareToPlay (8000.0, 512);
        dispatchPendingMessages();
        // Two turns, so that work posted by the first turn's handlers also runs.
        dispatchPendingMessages();

        processor->model.customDefaultEditorHeight = std::nullopt;
        processor->model.tooltipWindow = true;
        // Restores a rate that shows no warning before the next loop pass creates a new editor.
        processor->prepareToPlay (44100.0, 512);
        dispatchPendingMessages();
        dispatchPendingMessages();
    }
}

TEST_F (Panels, ScreenshotsOfEachPanelOverTheEditor)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    ASSERT_TRUE (waitUntilDrawn (*editor));
    auto& controller = editor->getViewController();

    // (30, 420) lies left of the panel, which starts at x 171, so it shows the editor through the
    // dimmed backdrop.
    const auto tilePoint = juce::Point<int> (30, 420);
    // 50 pixels below the panel's top lies in the header band, as in the card colour test.
    const auto bandPoint = panelBoundsInContent.getPosition() + juce::Point<int> (20, 50);
    const auto contentPoint = panelBoundsInContent.getPosition() + juce::Point<int> (20, 300);

    struct Shot
    {
        const char* name;
        std::function<void()> show;
        std::function<bool (PanelBase*)> isShown;
    };

    const std::vector<Shot> shots {
        { "panel-about", [&] { controller.showAboutPanel(); }, [] (PanelBase* p) { return dynamic_cast<AboutPanel*> (p) != nullptr; } },
        { "panel-preferences", [&] { controller.showPreferencePanel(); }, [] (PanelBase* p) { return dynamic_cast<PreferencePanel*> (p) != nullptr; } },
        { "panel-sample-rate-warning", [&] { processor->prepareToPlay (8000.0, 512); },
          [] (PanelBase* p) { return dynamic_cast<SampleRateWarningPanel*> (p) != nullptr; } },
    };

    for (const auto& shot : shots)
    {
        SCOPED_TRACE (shot.name);
        shot.show();
        // Waits until this panel type is the one shown and the previous panel has been deleted.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return shot.isShown (shownPanel (*editor)) && countPanelsOver (editor->getContent()) == 1; }));
        auto* panel = shownPanel (*editor);
        auto& title = panel->getTitleLabel();
        // The title's bounds are relative to the panel, so the panel's origin in the content is
        // added.
        const auto titleOnScreen = title.getBounds() + panelBoundsInContent.getPosition();

        // The screen follows through OpenGL a few frames later, and until then it can still show
        // the panel before this one, on the same backdrop: wait for this panel's own title, by its
        // amount of amber drawn alone on the panel's background.
        const auto titleAlone = renderComponent (title, Palette::panelBackgroundColour);
        // The amount of amber the title alone draws is the reference the screen must match within
        // a fifth.
        const auto amberOfTitle = countPixelsNear (titleAlone, titleAlone.getBounds(), Palette::panelTitleColour, 24);
        ASSERT_GT (amberOfTitle, 0);
        juce::Image screen;
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            screen = captureScreen (editor->getScreenBounds());
            const auto amberOnScreen = countPixelsNear (screen, titleOnScreen, Palette::panelTitleColour, 24);
            return colourDistance (screen.getPixelAt (contentPoint.x, contentPoint.y), Palette::panelBackgroundColour) <= 2
                   && colourDistance (screen.getPixelAt (tilePoint.x, tilePoint.y), dimmed (Palette::tileBackgroundColour)) <= 2
                   && std::abs (amberOnScreen - amberOfTitle) <= amberOfTitle / 5;
        })) << "the screen shows this panel's title";
        writePng (screen, shot.name);

        EXPECT_TRUE (pixelIsNear (screen, bandPoint.x, bandPoint.y, cardBandColour));
        EXPECT_TRUE (pixelIsNear (screen, tilePoint.x, tilePoint.y, dimmed (Palette::tileBackgroundColour))) << "the backdrop dims the editor";
        EXPECT_TRUE (regionContains (screen, titleOnScreen, Palette::panelTitleColour, 24)) << "the title in amber";
    }

    // A supported rate clears the warning panel, leaving no panel over the content.
    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return countPanelsOver (editor->getContent()) == 0; }));
}
