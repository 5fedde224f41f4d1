// The hover ease: its state machine step by step, under real mouse events in a real window and
// on a hand-driven clock, so that every delivered value is known exactly.

#include "HandDrivenAnimationClock.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <MouseOverEaseAnimator.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

using State = halvex::EaseAnimator::State;

// Values of the default ease options: each is the ease-in curve (0.42, 0, 1, 1) of a progress
// shaped by the animation's time curve (0.25, 0.1, 0.25, 1); reference values from a
// double-precision bisection of both curves.
constexpr float inAfter100Ms = 0.2228537f;   // 100 of 400 ms in from 0
constexpr float inAfter200Ms = 0.6950561f;   // 200 of 400 ms in from 0
constexpr float outAfter200Ms = 0.0609163f;  // 200 of 400 ms out from 1
// An ease-in that starts 200 ms into an ease-out runs from there over the remaining 320 ms.
constexpr float backInAfter160Ms = 0.7515353f;

// Each action is applied once at the start of its step. advanceTo does nothing in the switch and
// only moves the clock; every other action is followed by a settle of the clock instead.
enum class Action
{
    moveToOwner,
    moveToOwnersChild,
    moveToOther,
    moveToNowhere,
    watchOther,
    unwatchOther,
    unwatchOwner,
    unwatchNeverWatched,
    keepEasedIn,
    stopKeepingEasedIn,
    advanceTo
};

struct Step
{
    Action action;
    double atMs; ///< for advanceTo: milliseconds after the case's start
    // The values the callback received during this step only, in order. The list is cleared before
    // each step, so an empty list asserts that nothing was delivered.
    std::vector<float> delivered;
    // The state the animator must report once the step's action and clock movement are done.
    State state;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    // Copied into the ease options' easeInDuration. The 0.4 default matches the 400 ms ease-ins in
    // the table; the last case sets 0.0 to check the no-animation path.
    double easeInDuration = 0.4;
};

// Builds a clock-only step. The time is absolute from the case's start, not a gap since the
// previous step.
Step at (double ms, std::vector<float> delivered, State state)
{
    return { Action::advanceTo, ms, std::move (delivered), state };
}

// Builds an action step. Its atMs of 0.0 is never read, because such steps settle the clock rather
// than advancing it.
Step doing (Action action, std::vector<float> delivered, State state)
{
    return { action, 0.0, std::move (delivered), state };
}

/// The owner with a child, another component beside it, and empty room below both.
struct Scene : public juce::Component
{
    // The owner's child covers (30, 30) to (70, 70) inside the owner, and other sits apart at x
    // 150 to 250. The never component is only ever removed, never added. The point (270, 170) used
    // by moveToNowhere lies outside all four.
    Scene()
    {
        setSize (300, 200);
        addAndMakeVisible (owner);
        owner.setBounds (0, 0, 100, 100);
        owner.addAndMakeVisible (child);
        child.setBounds (30, 30, 40, 40);
        addAndMakeVisible (other);
        other.setBounds (150, 0, 100, 100);
        addAndMakeVisible (never);
        never.setBounds (0, 150, 10, 10);
    }

    juce::Component owner, child, other, never;
};

// Turns states into names, so a failed comparison prints a readable state. Past the switch, which
// names all four enumerators, "?" is returned only for a value outside the enum.
const char* nameOf (State state)
{
    switch (state)
    {
        case State::out: return "out";
        case State::easingInThenOut: return "easingInThenOut";
        case State::easingIn: return "easingIn";
        case State::in: return "in";
    }

    return "?";
}

} // namespace

TEST (MouseOverEaseAnimator, StepsThroughItsStatesAsTheMouseComesAndGoes)
{
    const auto in = State::in;
    const auto out = State::out;
    const auto easingIn = State::easingIn;
    const auto easingInThenOut = State::easingInThenOut;

    // All times are milliseconds from the case's start. After leaving at 400, nothing is delivered
    // through 1399 and the ease-out begins at 1400, a 1000 ms pause. In the re-entry case, the
    // ease-in from outAfter200Ms starts at 1600, is checked at 1760 (160 ms in) and completes at
    // 1920 (320 ms in).
    const std::vector<Case> cases {
        { "enter from rest: 0, rising over 400 ms without a pause, then 1 and 1 again on completion",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (200, { inAfter200Ms }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            at (3000, {}, in) } },
        { "leave when fully in: nothing for 1000 ms, then down over 400 ms, and 0 again on completion",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::moveToNowhere, {}, out),
            at (1399, {}, out),
            at (1400, { 1.0f }, out),
            at (1600, { outAfter200Ms }, out),
            at (1800, { 0.0f, 0.0f }, out),
            at (5000, {}, out) } },
        { "leave in the middle of the ease-in: it finishes, then the ease-out follows after its pause",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (200, { inAfter200Ms }, easingIn),
            doing (Action::moveToNowhere, {}, easingInThenOut),
            at (400, { 1.0f, 1.0f }, out),
            at (1399, {}, out),
            at (1400, { 1.0f }, out),
            at (1800, { 0.0f, 0.0f }, out) } },
        { "leave and come back during the ease-in: it finishes and stays in",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (100, { inAfter100Ms }, easingIn),
            doing (Action::moveToNowhere, {}, easingInThenOut),
            doing (Action::moveToOwner, {}, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            at (3000, {}, in) } },
        { "re-enter during the pause: 1 at once, and the pending ease-out never runs",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::moveToNowhere, {}, out),
            at (1000, {}, out),
            doing (Action::moveToOwner, { 1.0f }, in),
            at (3000, {}, in) } },
        { "re-enter during the ease-out: in again from where it stands, over the remaining time",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::moveToNowhere, {}, out),
            at (1400, { 1.0f }, out),
            at (1600, { outAfter200Ms }, out),
            doing (Action::moveToOwner, { outAfter200Ms }, easingIn),
            at (1760, { backInAfter160Ms }, easingIn),
            at (1920, { 1.0f, 1.0f }, in) } },
        { "kept eased in: leaving changes nothing; letting go outside acts as the exit",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::keepEasedIn, {}, in),
            doing (Action::moveToNowhere, {}, in),
            at (3000, {}, in),
            doing (Action::stopKeepingEasedIn, {}, out),
            at (3999, {}, out),
            at (4000, { 1.0f }, out),
            at (4400, { 0.0f, 0.0f }, out) } },
        { "kept eased in during the ease-in: letting go outside makes it ease out once in",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            doing (Action::keepEasedIn, {}, easingIn),
            doing (Action::moveToNowhere, {}, easingIn),
            at (100, { inAfter100Ms }, easingIn),
            doing (Action::stopKeepingEasedIn, {}, easingInThenOut),
            at (400, { 1.0f, 1.0f }, out),
            at (1400, { 1.0f }, out) } },
        { "letting go while the mouse is inside changes nothing",
          { doing (Action::moveToOwner, { 0.0f }, easingIn),
            doing (Action::keepEasedIn, {}, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::stopKeepingEasedIn, {}, in),
            at (3000, {}, in) } },
        { "nested and watched components: moving among them never eases out",
          { doing (Action::watchOther, {}, out),
            doing (Action::moveToOwner, { 0.0f }, easingIn),
            doing (Action::moveToOwnersChild, {}, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::moveToOther, {}, in),
            doing (Action::moveToOwnersChild, {}, in),
            doing (Action::moveToOwner, {}, in),
            at (3000, {}, in),
            doing (Action::moveToNowhere, {}, out),
            at (4000, { 1.0f }, out) } },
        { "a watched component eases in alone; an unwatched one neither eases in nor keeps in",
          { doing (Action::moveToOther, {}, out),
            doing (Action::watchOther, {}, out),
            doing (Action::moveToNowhere, {}, out),
            doing (Action::moveToOther, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::unwatchOther, {}, in),
            doing (Action::moveToOwner, {}, in),
            doing (Action::moveToOther, {}, out) } },
        { "the owner removed: only the remaining watched component counts",
          { doing (Action::watchOther, {}, out),
            doing (Action::unwatchOwner, {}, out),
            doing (Action::unwatchNeverWatched, {}, out),
            doing (Action::moveToOwner, {}, out),
            doing (Action::moveToOther, { 0.0f }, easingIn),
            at (400, { 1.0f, 1.0f }, in),
            doing (Action::moveToOwner, {}, out) } },
        { "watched twice, removed once: still watched",
          { doing (Action::watchOther, {}, out),
            doing (Action::watchOther, {}, out),
            doing (Action::unwatchOther, {}, out),
            doing (Action::moveToOther, { 0.0f }, easingIn) } },
        { "no ease-in time: 1 at once, without an animation",
          { doing (Action::moveToOwner, { 1.0f }, in),
            at (3000, {}, in) },
          0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A new scene, window, clock and animator for every case, so no hover state or pending
        // animation carries over from the previous case.
        Scene scene;
        const TestWindow window (scene);
        HandDrivenAnimationClock clock;
        // Taken after the clock exists, so each step's atMs is measured from this moment rather
        // than from the clock's own origin.
        const double startMs = clock.nowMs();

        std::vector<float> delivered;
        auto options = halvex::defaultEaseOptions();
        options.easeInDuration = c.easeInDuration;
        // The callback only records values. Each step checks this list to see exactly what the
        // animator delivered.
        halvex::MouseOverEaseAnimator animator (scene.owner, [&delivered] (float v) { delivered.push_back (v); }, options);

        for (std::size_t index = 0; index < c.steps.size(); ++index)
        {
            const auto& step = c.steps[index];
            // Clearing here limits each step's expectations to the values delivered while that
            // step ran.
            delivered.clear();

            switch (step.action)
            {
                case Action::moveToOwner: moveMouse (scene.owner, { 10.0f, 10.0f }); break;
                case Action::moveToOwnersChild: moveMouse (scene.child, { 20.0f, 20.0f }); break;
                case Action::moveToOther: moveMouse (scene.other, { 50.0f, 50.0f }); break;
                case Action::moveToNowhere: moveMouse (scene, { 270.0f, 170.0f }); break;
                case Action::watchOther: animator.addComponent (scene.other); break;
                case Action::unwatchOther: animator.removeComponent (scene.other); break;
                case Action::unwatchOwner: animator.removeComponent (scene.owner); break;
                case Action::unwatchNeverWatched: animator.removeComponent (scene.never); break;
                case Action::keepEasedIn: animator.setKeepEasedIn (true); break;
                case Action::stopKeepingEasedIn: animator.setKeepEasedIn (false); break;
                case Action::advanceTo: break;
            }

            // advanceTo jumps to startMs + atMs, so the times in a case must rise from step to
            // step.
            if (step.action == Action::advanceTo)
                clock.advanceTo (startMs + step.atMs, scene);
            else
                clock.settle (scene);

            const auto where = testing::Message() << "step " << index << " (at " << clock.nowMs() - startMs << " ms)";

            // A hard assertion, so a shorter list stops the case before the loop below reads past
            // its end.
            ASSERT_EQ (delivered.size(), step.delivered.size()) << where;

            // Values are compared to within 1.0e-5, which covers the float reference values taken
            // from the double-precision bisection.
            for (std::size_t i = 0; i < delivered.size(); ++i)
                EXPECT_NEAR (delivered[i], step.delivered[i], 1.0e-5f) << where;

            // States are compared by name, so a mismatch shows both states as words rather than
            // numbers.
            EXPECT_STREQ (nameOf (animator.getState()), nameOf (step.state)) << where;
        }

        // Leaves the mouse outside the window before the scene goes, so the next case begins with
        // nothing hovered.
        moveMouseOutOfWindow (scene);
    }
}

TEST (MouseOverEaseAnimator, StopsListeningWhenDestroyedAndSkipsDeletedComponents)
{
    // A bare owner in its own window, with no scene around it, for checking what happens when the
    // animator and a watched component are destroyed.
    juce::Component owner;
    owner.setSize (100, 100);
    const TestWindow window (owner);
    HandDrivenAnimationClock clock;

    int deliveries = 0;

    {
        // Held by a pointer so it can be deleted while the animator still watches it.
        auto added = std::make_unique<juce::Component>();
        halvex::MouseOverEaseAnimator animator (owner, [&deliveries] (float) { ++deliveries; }, halvex::defaultEaseOptions());
        animator.addComponent (*added);

        moveMouse (owner, { 50.0f, 50.0f });
        clock.settle (owner);
        // Entering from rest delivers only the starting 0 until the clock moves.
        EXPECT_EQ (deliveries, 1);

        // A deleted watched component neither counts for the exit check nor trips the
        // destructor.
        added.reset();
        // The 400 ms let the ease-in complete. The exit check that follows must then ignore the
        // deleted component and still reach out.
        clock.advanceTo (clock.nowMs() + 400.0, owner);
        moveMouseOutOfWindow (owner);
        EXPECT_EQ (animator.getState(), State::out);
        // Removing the owner while the animator is alive is accepted; the animator's destructor
        // still runs at the end of this block.
        animator.removeComponent (owner);
    }

    // The animation died with its animator, and the owner no longer reports to it.
    deliveries = 0;
    moveMouse (owner, { 50.0f, 50.0f });
    // 3000 ms covers a full ease-in and the leave pause, so any animation still tied to the owner
    // would have delivered something.
    clock.advanceTo (clock.nowMs() + 3000.0, owner);
    EXPECT_EQ (deliveries, 0);
    // Leaves the mouse outside the window before the owner and window are destroyed.
    moveMouseOutOfWindow (owner);
}
