// The sample-rate warning: shown while the processor is prepared below 11025 Hz, gone at a valid
// rate, also after the state tree was replaced by a restored state or an embedded preset, and
// already on when the editor opens at a rate that is too low; back when a panel the user opened
// in its place closes while the rate is still too low.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "MessageLoop.h"
#include "PanelTestSupport.h"
#include "TestWindow.h"
#include "UserInput.h"

#include "editor/AboutPanel.h"
#include "editor/PreferencePanel.h"
#include "editor/SampleRateWarningPanel.h"

#include <FactoryPresets.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using SampleRateWarning = EditorFixture;

constexpr std::size_t evilWhisper = 6;

bool showsWarning (const Editor& editor)
{
    return shownPanelOfType<SampleRateWarningPanel> (editor) != nullptr;
}

/// Runs the message loop until the editor shows the warning, with nothing else over it.
::testing::AssertionResult warningComes (Editor& editor)
{
    if (runMessageLoopUntil ([&editor] { return showsWarning (editor) && countPanelsOver (editor.getContent()) == 1; }))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "no warning";
}

/// Runs the message loop until no panel lies over the editor.
::testing::AssertionResult panelsGo (Editor& editor)
{
    if (runMessageLoopUntil ([&editor] { return editor.getCurrentOverlay() == nullptr && countPanelsOver (editor.getContent()) == 0; }))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << countPanelsOver (editor.getContent()) << " panels stay";
}

/// Lets every message now due, and the ones those post, run: a change of the property reaches
/// the editor two turns after the processor's preparation.
void settle()
{
    for (int turn = 0; turn < 4; ++turn)
        dispatchPendingMessages();
}

void clickCentreOf (juce::Component& component)
{
    click (component, component.getLocalBounds().getCentre().toFloat());
}

/// A panel the user opens from the header past the warning's backdrop.
struct HeaderPanel
{
    const char* name;
    juce::Component& (*button) (Editor::Content&);
    bool (*isShown) (const Editor&);
};

const HeaderPanel headerPanels[] {
    { "About", [] (Editor::Content& content) -> juce::Component& { return content.getAboutButton(); },
      [] (const Editor& editor) { return shownPanelOfType<AboutPanel> (editor) != nullptr; } },
    { "Preferences", [] (Editor::Content& content) -> juce::Component& { return content.getPreferencesButton(); },
      [] (const Editor& editor) { return shownPanelOfType<PreferencePanel> (editor) != nullptr; } },
};

/// Clicks the header button of `panel` and runs the message loop until that panel alone shows.
::testing::AssertionResult opensFromTheHeader (Editor& editor, const HeaderPanel& panel)
{
    clickCentreOf (panel.button (editor.getContent()));

    if (runMessageLoopUntil ([&] { return panel.isShown (editor) && countPanelsOver (editor.getContent()) == 1; }))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << panel.name << " does not show alone";
}

} // namespace

TEST_F (SampleRateWarning, FollowsThePreparedRate)
{
    processor->prepareToPlay (44100.0, 512);
    auto editor = createEditor();
    settle();
    EXPECT_EQ (editor->getCurrentOverlay(), nullptr);

    processor->prepareToPlay (8000.0, 512);
    ASSERT_TRUE (warningComes (*editor));
    auto* warning = shownPanelOfType<SampleRateWarningPanel> (*editor);
    EXPECT_EQ (warning->getTitleLabel().getText(), "SAMPLE RATE MISMATCH");
    EXPECT_FALSE (warning->getHideButton().isVisible()) << "the user cannot dismiss it";
    EXPECT_EQ (warning->getMessageLabel().getText(),
               "Audio muted - sample rate too low!\nPlease set your host's sample rate to a minimum of 11025 Hz.");
    EXPECT_EQ (warning->getMessageLabel().getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_EQ (warning->getMessageLabel().getBounds(), warning->getContentArea());
    EXPECT_EQ (warning->getBounds(), juce::Rectangle<int> (171, 30, 570, 540));

    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (panelsGo (*editor));

    // Between two valid rates nothing changes.
    processor->prepareToPlay (48000.0, 512);
    settle();
    EXPECT_EQ (editor->getCurrentOverlay(), nullptr);
}

TEST_F (SampleRateWarning, KeepsFollowingTheRateAfterTheStateTreeIsReplaced)
{
    struct Case
    {
        const char* name;
        std::function<void (Processor&)> replaceState;
    };

    const std::vector<Case> cases {
        { "a restored state",
          [] (Processor& target) {
              Processor saved;
              saved.dryWet->setValueNotifyingHost (0.5f);
              juce::MemoryBlock state;
              saved.getStateInformation (state);
              target.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
          } },
        { "an embedded factory preset", [] (Processor& target) { factoryPresets[evilWhisper].apply (target.parameters); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<Processor>();
        processor->prepareToPlay (44100.0, 512);
        auto editor = createEditor();
        settle();

        const auto treeBefore = processor->parameters.state;
        c.replaceState (*processor);
        ASSERT_NE (processor->parameters.state, treeBefore) << "the state tree is a new one";
        settle();
        EXPECT_EQ (editor->getCurrentOverlay(), nullptr) << "replacing the state shows nothing by itself";

        processor->prepareToPlay (8000.0, 512);
        EXPECT_TRUE (warningComes (*editor));

        // Replaced again while the warning shows: it stays, and still goes at a valid rate.
        auto* warning = shownPanel (*editor);
        c.replaceState (*processor);
        settle();
        EXPECT_EQ (shownPanel (*editor), warning);

        processor->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (panelsGo (*editor));
    }
}

TEST_F (SampleRateWarning, ShowsWhenTheEditorOpensAtARateAlreadyTooLow)
{
    processor->prepareToPlay (8000.0, 512);
    settle();
    ASSERT_TRUE (static_cast<bool> (processor->parameters.state[StateIds::sampleRateTooLow]));

    {
        // An editor closed before its first message-loop turn must not be reached by its check.
        auto shortLived = createEditor();
    }
    settle();

    auto editor = createEditor();
    EXPECT_EQ (editor->getCurrentOverlay(), nullptr) << "not while the editor is being built";
    dispatchPendingMessages();
    EXPECT_TRUE (showsWarning (*editor)) << "as soon as the editor is complete";
    settle();
    EXPECT_EQ (countPanelsOver (editor->getContent()), 1) << "shown once";

    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (panelsGo (*editor));
}

TEST_F (SampleRateWarning, AnotherPanelMayReplaceItAndClosesWhenTheRateIsValid)
{
    auto editor = createEditor();
    processor->prepareToPlay (8000.0, 512);
    ASSERT_TRUE (warningComes (*editor));

    editor->getViewController().showPreferencePanel();
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        return shownPanelOfType<PreferencePanel> (*editor) != nullptr && countPanelsOver (editor->getContent()) == 1;
    })) << "Preferences takes the warning's place";

    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (panelsGo (*editor)) << "a valid rate closes whatever panel shows";

    // The rate dropping while a panel is open puts the warning in its place.
    editor->getViewController().showAboutPanel();
    processor->prepareToPlay (8000.0, 512);
    EXPECT_TRUE (warningComes (*editor));
}

TEST_F (SampleRateWarning, ComesBackWhenAPanelOpenedInItsPlaceCloses)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    ASSERT_TRUE (waitUntilDrawn (*editor));
    processor->prepareToPlay (8000.0, 512);
    ASSERT_TRUE (warningComes (*editor));

    for (const auto& panel : headerPanels)
    {
        SCOPED_TRACE (panel.name);
        ASSERT_TRUE (opensFromTheHeader (*editor, panel)) << "the header's buttons stay usable past the backdrop";

        clickCentreOf (shownPanel (*editor)->getHideButton());
        EXPECT_TRUE (showsWarning (*editor)) << "at once, in the Close button's click";
        EXPECT_TRUE (warningComes (*editor));
    }

    // What the user sees after the last Close: the warning, without a Close button, and no trace
    // of the panel that was there (its Close button's fill on the footer band).
    const auto panelOrigin = shownPanel (*editor)->getBounds().getPosition();
    const auto footerBand = panelOrigin + juce::Point<int> (20, 420);
    const auto whereCloseWas = panelOrigin + juce::Point<int> (240, 440);
    const auto titleArea = shownPanel (*editor)->getTitleLabel().getBounds() + panelOrigin;

    juce::Image screen;
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        screen = captureScreen (editor->getScreenBounds());
        return colourDistance (screen.getPixelAt (whereCloseWas.x, whereCloseWas.y), screen.getPixelAt (footerBand.x, footerBand.y)) <= 2;
    })) << "the Close button's fill stays on the screen";
    writePng (screen, "panel-sample-rate-warning-again");
    EXPECT_TRUE (regionContains (screen, titleArea, Palette::panelTitleColour, 24)) << "the title in amber";
    EXPECT_EQ (countPanelsOver (editor->getContent()), 1);
}

TEST_F (SampleRateWarning, StaysAwayWhenTheRateIsValidBeforeTheOtherPanelCloses)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    processor->prepareToPlay (8000.0, 512);
    ASSERT_TRUE (warningComes (*editor));

    for (const auto& panel : headerPanels)
    {
        SCOPED_TRACE (panel.name);
        ASSERT_TRUE (opensFromTheHeader (*editor, panel));

        processor->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (panelsGo (*editor)) << "a valid rate closes the panel, and nothing takes its place";
        settle();
        EXPECT_EQ (editor->getCurrentOverlay(), nullptr);

        // Opened and closed at a valid rate, a panel leaves nothing behind.
        ASSERT_TRUE (opensFromTheHeader (*editor, panel));
        clickCentreOf (shownPanel (*editor)->getHideButton());
        EXPECT_TRUE (panelsGo (*editor));
        settle();
        EXPECT_EQ (editor->getCurrentOverlay(), nullptr);

        processor->prepareToPlay (8000.0, 512);
        ASSERT_TRUE (warningComes (*editor));
    }
}
