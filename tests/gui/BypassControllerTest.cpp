// The bypass: the four tiles dim while "bypass" is on, whoever switched it; the mix tile's
// bypass button toggles it, keeps answering after the host changed it, and switches both bands
// back on when it ends a bypass with both bands off.

#include "EditorFixture.h"
#include "MessageLoop.h"
#include "ParameterGestureCounter.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <StyleHelpers.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{

using Bypass = EditorFixture;

// Returns the four tiles in a fixed order; the helpers below read activity from each of them.
std::vector<ControlTileBase*> tilesOf (Editor& editor)
{
    auto& content = editor.getContent();
    return { &content.getCarrierTile(), &content.getBandsTile(), &content.getResolutionTile(), &content.getMixTile() };
}

// One tile out of step makes the whole check fail.
bool allTilesAre (Editor& editor, bool active)
{
    for (auto* tile : tilesOf (editor))
        if (tile->isActive() != active)
            return false;

    return true;
}

/// The tiles' own colours that show their activity, one from each tile.
void expectTileColours (Editor& editor, bool active)
{
    auto& content = editor.getContent();
    // The first three colours go through greyedOutColour; the resolution arc and the mix caption
    // switch between fixed palette pairs.
    const bool grey = ! active;

    EXPECT_EQ (content.getCarrierTile().getTitleLabel().findColour (juce::Label::textColourId),
               greyedOutColour (Palette::foregroundMutedColour, grey)) << "carrier title (carrier off)";
    EXPECT_EQ (content.getBandsTile().getLowPowerButton().findColour (halvex::IconButton::onColourId),
               greyedOutColour (Palette::lowBandColour, grey)) << "low power button";
    EXPECT_EQ (content.getBandsTile().getHighShiftSlider().findColour (juce::Slider::thumbColourId),
               greyedOutColour (Palette::highBandColour, grey)) << "high knob arc";
    EXPECT_EQ (content.getResolutionTile().getSlider().findColour (juce::Slider::thumbColourId),
               active ? Palette::knobArcColour : Palette::knobArcInactiveColour) << "resolution arc";
    EXPECT_EQ (content.getMixTile().getLabel().findColour (juce::Label::textColourId),
               active ? Palette::foregroundDimColour : Palette::foregroundOffColour) << "mix caption";
}

void setBypass (Processor& processor, bool on)
{
    // Setting 1 or 0 through setValueNotifyingHost makes the change reach listeners as a host
    // change would.
    processor.bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

/// Lets every announcement that a parameter change started travel through to its listeners
/// (the bypass button hears of it two asynchronous hops later than the tiles).
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        dispatchPendingMessages();
}

} // namespace

TEST_F (Bypass, AnEditorOpenedWhileBypassedIsDimAfterTheFirstPassOfTheMessageLoop)
{
    setBypass (*processor, true);
    const auto editor = createEditor();

    // Right after construction the tiles have not yet heard the bypass that was set before.
    EXPECT_TRUE (allTilesAre (*editor, true)) << "the tiles start active";

    // One pass of the message loop is enough for the tiles to take up the bypass.
    dispatchPendingMessages();
    EXPECT_TRUE (allTilesAre (*editor, false));
    expectTileColours (*editor, false);
}

TEST_F (Bypass, TheTilesFollowEveryChangeOfBypass)
{
    const auto editor = createEditor();
    dispatchPendingMessages();
    ASSERT_TRUE (allTilesAre (*editor, true));
    expectTileColours (*editor, true);

    // From the host (on its own thread, as automation comes), and from a restored state.
    std::thread ([this] { setBypass (*processor, true); }).join();
    // The change comes from another thread, so the loop runs until the tiles follow instead of for
    // a fixed number of passes.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, false); }));
    expectTileColours (*editor, false);

    setBypass (*processor, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, true); }));
    expectTileColours (*editor, true);

    // The state is captured while bypassed, then bypass is cleared, so that restoring it must dim
    // the tiles again.
    juce::MemoryBlock bypassedState;
    setBypass (*processor, true);
    processor->getStateInformation (bypassedState);
    setBypass (*processor, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, true); }));

    processor->setStateInformation (bypassedState.getData(), static_cast<int> (bypassedState.getSize()));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, false); }));
    expectTileColours (*editor, false);
}

TEST_F (Bypass, TheBypassButtonAnswersEveryClickAfterTheHostOrAStateChangedBypass)
{
    // JUCE's button toggles from the state it last heard of: a button that missed an outside
    // change of "bypass" would ignore the next click.
    struct Case
    {
        const char* changedBy;
        std::function<void (Processor&, bool)> change;
    };

    const std::vector<Case> cases {
        { "the host", [] (Processor& p, bool on) { setBypass (p, on); } },
        { "a restored state", [] (Processor& p, bool on) {
             // Sets the value, captures the state, puts the old value back and restores the state,
             // so the change arrives only through setStateInformation.
             const bool before = p.bypass->get();
             setBypass (p, on);
             juce::MemoryBlock state;
             p.getStateInformation (state);
             setBypass (p, before);
             p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
         } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.changedBy);
        setBypass (*processor, false);
        // Each case gets a fresh editor opened with bypass off.
        const auto editor = createEditor();
        const TestWindow window (*editor);
        auto& button = editor->getContent().getMixTile().getBypassButton();
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        settle();
        ASSERT_TRUE (button.getToggleState()) << "lit while the plug-in processes";

        c.change (*processor, true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, false); }));
        // The bypass button hears of changes later than the tiles, so dimmed tiles alone do not
        // mean the button is up to date.
        settle();

        click (button, centre);
        EXPECT_FALSE (processor->bypass->get()) << "the first click after the change ends the bypass";
        settle();

        c.change (*processor, false);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return allTilesAre (*editor, true); }));
        settle();

        click (button, centre);
        EXPECT_TRUE (processor->bypass->get()) << "and starts it again after the next change";
        settle();

        click (button, centre);
        EXPECT_FALSE (processor->bypass->get()) << "clicks keep toggling";
        moveMouseOutOfWindow (*editor);
    }
}

TEST_F (Bypass, EndingABypassWithBothBandsOffSwitchesThemOn)
{
    struct Case
    {
        // The three starting states, then the three expected after one click on the bypass button.
        bool lowOn, highOn, bypassed;
        bool lowAfter, highAfter, bypassedAfter;
        const char* why;
    };

    // For example, in the first case, with both bands off and bypassed, one click ends the bypass
    // and switches both bands on.
    const std::vector<Case> cases {
        { false, false, true, true, true, false, "both off: ending the bypass switches both on" },
        { true, false, true, true, false, false, "one band on: only the bypass ends" },
        { false, true, true, false, true, false, "the other band on: only the bypass ends" },
        { false, false, false, false, false, true, "starting a bypass leaves the bands off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        processor->lowBandOnOff->setValueNotifyingHost (c.lowOn ? 1.0f : 0.0f);
        processor->highBandOnOff->setValueNotifyingHost (c.highOn ? 1.0f : 0.0f);
        setBypass (*processor, c.bypassed);

        const auto editor = createEditor();
        const TestWindow window (*editor);
        settle();
        auto& button = editor->getContent().getMixTile().getBypassButton();
        // The button is lit while the plug-in processes, so it shows the opposite of bypass.
        EXPECT_EQ (button.getToggleState(), ! c.bypassed);

        // The counters are made after the set-up, so they count only the click's gestures.
        ParameterGestureCounter bypassGestures (*processor->bypass);
        ParameterGestureCounter lowGestures (*processor->lowBandOnOff);
        click (button, button.getLocalBounds().getCentre().toFloat());

        EXPECT_EQ (processor->bypass->get(), c.bypassedAfter);
        EXPECT_EQ (processor->lowBandOnOff->get(), c.lowAfter);
        EXPECT_EQ (processor->highBandOnOff->get(), c.highAfter);
        EXPECT_EQ (bypassGestures.begins, 1) << "one host gesture per click";
        EXPECT_EQ (bypassGestures.ends, 1);
        // Low gets a gesture only when the click switched it on.
        EXPECT_EQ (lowGestures.begins, c.lowAfter != c.lowOn ? 1 : 0);

        settle();
        // After settle, the button, the low power button and all four tiles agree with the new
        // state.
        EXPECT_EQ (button.getToggleState(), ! c.bypassedAfter);
        EXPECT_EQ (editor->getContent().getBandsTile().getLowPowerButton().getToggleState(), c.lowAfter);
        EXPECT_TRUE (allTilesAre (*editor, ! c.bypassedAfter));
        moveMouseOutOfWindow (*editor);
    }
}
