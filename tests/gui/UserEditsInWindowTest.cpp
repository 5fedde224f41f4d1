// What a host hears of the user's edits in a real window: each edit, however long its drag, is one
// notice that the state changed (so that the host saves the project before it quits), and looking
// around, host automation and a state the host restores are none.

#include "AnotherProjectState.h"
#include "EditorFixture.h"
#include "MessageLoop.h"
#include "PanelTestSupport.h"
#include "StateChangeCounter.h"
#include "ParameterGestureCounter.h"
#include "TestWindow.h"
#include "TypingIntoEntries.h"
#include "UserInput.h"

#include <editor/BandsControlTile.h>
#include <editor/MixControlTile.h>
#include <editor/PreferencePanel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace
{

using UserEditsInWindow = EditorFixture;

// One scripted user or host action on the editor. The number of state-change notices it must cause
// is counted after the message loop has run.
struct WindowStep
{
    const char* name;
    std::function<void (Editor&)> act;
    int notices;
};

// The centre in the component's own coordinates, as the mouse helpers take their points.
juce::Point<float> centreOf (const juce::Component& component)
{
    return component.getLocalBounds().getCentre().toFloat();
}

void clickCentre (juce::Component& component)
{
    click (component, centreOf (component));
}

} // namespace

TEST_F (UserEditsInWindow, EachEditIsOneNoticeAndNothingElseIsOne)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& content = editor->getContent();
    auto& bands = content.getBandsTile();
    // The window's opening settles first. Only after that does the counter start, so notices
    // raised while the editor appears are not counted.
    runMessageLoopFor (std::chrono::milliseconds (100));
    const StateChangeCounter counter (*processor);
    // A saved state whose editor height is 660. It is restored by the last step and checked after
    // the loop.
    const auto savedState = anotherProjectState (660);

    // The steps run in order on one editor, so each step starts from the state the previous steps
    // left.
    const WindowStep steps[] = {
        { "the pointer over the controls, the About panel opened and closed",
          [&] (Editor& e)
          {
              for (auto* control : { static_cast<juce::Component*> (&bands.getLowShiftSlider()), static_cast<juce::Component*> (&content.getSpectralView()),
                                     static_cast<juce::Component*> (&bands.getLinkButton()) })
                  moveMouse (*control, centreOf (*control));

              // The About panel opens as an overlay. If one is showing, it is closed at once, so
              // that later clicks reach the controls beneath.
              clickCentre (content.getAboutButton());
              if (auto* panel = e.getCurrentOverlay())
                  panel->exit (true);
          },
          0 },
        { "a click on the bypass button", [&] (Editor&) { clickCentre (content.getMixTile().getBypassButton()); }, 1 },
        { "a click on the low band's power button", [&] (Editor&) { clickCentre (bands.getLowPowerButton()); }, 1 },
        { "a drag on the low band's shift knob, its linked follower moving along",
          [&] (Editor&)
          {
              auto& knob = bands.getLowShiftSlider();
              // Dragged 60 pixels up in 12 moves. The many value changes must still add up to a
              // single notice.
              drag (knob, centreOf (knob), centreOf (knob) - juce::Point<float> (0.0f, 60.0f), 12);
          },
          1 },
        { "a click on the link button", [&] (Editor&) { clickCentre (bands.getLinkButton()); }, 1 },
        { "a preset picked", [&] (Editor& e) { ASSERT_TRUE (pickPreset (e, "Voice Darth")); }, 1 },
        { "the Preferences opened, the gate switched, the Preferences closed",
          [&] (Editor& e)
          {
              clickCentre (content.getPreferencesButton());
              auto* preferences = shownPanelOfType<PreferencePanel> (e);
              ASSERT_NE (preferences, nullptr);
              clickCentre (preferences->getGateToggle());
              // Closes the Preferences overlay that the button opened, so that the next steps
              // reach the editor again.
              e.getCurrentOverlay()->exit (true);
          },
          1 },
        { "the corner grip dragged",
          [&] (Editor& e)
          {
              auto& grip = e.getResizer();
              // Grows the editor by 76 by 50 pixels through its resize grip.
              drag (grip, centreOf (grip), centreOf (grip) + juce::Point<float> (76.0f, 50.0f));
          },
          1 },
        { "a double click on the word mark", [&] (Editor&) { doubleClick (content.getLogo(), centreOf (content.getLogo())); }, 1 },
        { "host automation", [&] (Editor&) { processor->splitFreq->setValueNotifyingHost (0.6f); }, 0 },
        { "the host restoring a project with another height",
          [&] (Editor&) { processor->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize())); },
          0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Each step is judged by how much the count grows during that step alone, not by the
        // running total.
        const auto before = counter.count();
        step.act (*editor);
        // Lets notices that are posted to the message loop arrive before the count is read.
        runMessageLoopFor (std::chrono::milliseconds (100));
        EXPECT_EQ (counter.count() - before, step.notices);
    }

    EXPECT_EQ (editor->getHeight(), 660) << "the restored height did not reach the window";
}

TEST_F (UserEditsInWindow, AnEntryStillOpenWhenTheWindowGoesEndsAsOnALossOfFocus)
{
    // Which value entry a case types into.
    enum class Entry
    {
        dryWetKnob,
        lowShiftKnob,
        splitLabel
    };

    struct Case
    {
        const char* name;
        Entry entry;
        const char* typed;
        /// As some hosts do before they destroy the plug-in's window: the window loses the
        /// keyboard focus, which ends the entry by itself.
        bool focusLeavesTheWindowFirst;
        // The parameter's value once the editor is gone, in the parameter's own units.
        float expected;
        // Gesture begins, gesture ends and state-change notices each expected. The "abc" case and
        // both split label cases expect zero, and leave their value where it was.
        int edits;
    };

    // Where the host leaves each value before the typing.
    constexpr float dryWetBefore = 100.0f;
    constexpr float lowShiftBefore = 0.0f;
    constexpr float splitHzBefore = 1000.0f;

    const Case cases[] = {
        { "\"25\" in Dry/Wet, the window destroyed holding the focus", Entry::dryWetKnob, "25", false, 25.0f, 1 },
        { "\"25\" in Dry/Wet, the focus taken away before the window goes", Entry::dryWetKnob, "25", true, 25.0f, 1 },
        { "\"abc\" in Dry/Wet", Entry::dryWetKnob, "abc", false, dryWetBefore, 0 },
        { "\"-7\" in the low band's shift", Entry::lowShiftKnob, "-7", false, -7.0f, 1 },
        { "\"500\" in the split label", Entry::splitLabel, "500", false, splitHzBefore, 0 },
        { "\"500\" in the split label, the focus taken away first", Entry::splitLabel, "500", true, splitHzBefore, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The parameter that the case's entry edits. Its gestures and final value are checked.
        auto& parameter = c.entry == Entry::dryWetKnob     ? *processor->dryWet
                          : c.entry == Entry::lowShiftKnob ? *processor->lowBandShift
                                                           : *processor->splitFreq;

        // The processor is shared by all cases, so every case first puts all three values back to
        // where the typing expects them.
        processor->dryWet->setValueNotifyingHost (processor->dryWet->convertTo0to1 (dryWetBefore));
        processor->lowBandShift->setValueNotifyingHost (processor->lowBandShift->convertTo0to1 (lowShiftBefore));
        processor->splitFreq->setValueNotifyingHost (processor->splitFreq->convertTo0to1 (splitHzBefore));

        // The host's frame holds the editor, and outlives it, as a host's window does.
        juce::Component frame;
        frame.setSize (Editor::designWidth, Editor::designHeight);
        auto editor = createEditor();
        frame.addAndMakeVisible (*editor);
        // The window shows the frame rather than the editor. The editor can then be destroyed
        // while its window stays on screen.
        TestWindow window (frame);
        runMessageLoopFor (std::chrono::milliseconds (100));

        auto& content = editor->getContent();
        switch (c.entry)
        {
            // The typing helpers use ASSERT, which only returns from the helper.
            // ASSERT_NO_FATAL_FAILURE ends this test when one of them fails.
            case Entry::dryWetKnob: ASSERT_NO_FATAL_FAILURE (typeIntoKnobEntry (content.getMixTile().getSlider(), window, c.typed)); break;
            case Entry::lowShiftKnob: ASSERT_NO_FATAL_FAILURE (typeIntoKnobEntry (content.getBandsTile().getLowShiftSlider(), window, c.typed)); break;
            // The helper finds the split marker at the frequency the parameter was just set to.
            case Entry::splitLabel: ASSERT_NO_FATAL_FAILURE (typeIntoSplitLabel (content.getSpectralView(), splitHzBefore, c.typed)); break;
        }

        // Made after the typing, so that only what happens when the entry ends is counted.
        const StateChangeCounter notices (*processor);
        const ParameterGestureCounter host (parameter);

        if (c.focusLeavesTheWindowFirst)
        {
            // Stands in for a host taking the focus from the window. The pending messages are
            // dispatched so that the entry ends before the editor is destroyed.
            window.getPeer().handleFocusLoss();
            dispatchPendingMessages();
        }

        // Destroys the editor with its entry still open, unless the focus loss above has already
        // ended it.
        editor.reset();
        runMessageLoopFor (std::chrono::milliseconds (100));

        EXPECT_NEAR (parameter.get(), c.expected, 1.0e-3f);
        EXPECT_EQ (host.begins, c.edits) << "one gesture for the typed value, whoever ended the entry";
        EXPECT_EQ (host.ends, c.edits);
        EXPECT_EQ (notices.count(), c.edits) << "one notice of a changed state";
    }
}
