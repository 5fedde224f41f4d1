// The animation layer that stands in for the newer framework's animation module: the easing
// curves, the timeline of one animation, and the v-blank updater with its clock and the way it
// holds what it updates.

#include "HandDrivenAnimationClock.h"
#include "MessageLoop.h"
#include "TestWindow.h"

#include <compat/Animator.h>
#include <compat/Easings.h>
#include <compat/VBlankAnimatorUpdater.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using compat::Animator;
using compat::Easings;
using compat::VBlankAnimatorUpdater;

namespace
{

// One sample of an easing curve: progress x goes in and the expected eased value y comes out.
struct CurvePoint
{
    float x;
    float y;
};

// Reference values from a 200-step bisection of the curves in double precision.
const std::vector<CurvePoint> easePoints {
    { 0.1f, 0.0947963f }, { 0.25f, 0.4085106f }, { 0.5f, 0.8024034f }, { 0.75f, 0.9604590f }, { 0.9f, 0.9943165f },
};

// Samples of the ease-in curve with control points 0.42, 0, 1, 1, taken from the same bisection.
const std::vector<CurvePoint> easeInPoints {
    { 0.1f, 0.0170266f }, { 0.25f, 0.0934647f }, { 0.5f, 0.3153568f }, { 0.75f, 0.6218619f }, { 0.9f, 0.8394278f },
};

// x'(s) = 3 (1 - 2s)^2 is zero at s = 0.5: near x = 0.5 the slope is too flat for Newton's
// step (at 0.4999 it is about 1e-7), and the bisection fallback has to find the answer.
const std::vector<CurvePoint> flatMiddlePoints {
    { 0.1f, 0.0037617f }, { 0.25f, 0.0297246f }, { 0.49f, 0.3014187f }, { 0.4999f, 0.4561917f }, { 0.5f, 0.5f },
    { 0.75f, 0.9702754f },
};

// Builds an animator with an identity time curve, so each delivered value equals the linear
// progress; delivered and completions are captured by reference and must outlive the animator's
// callbacks.
std::shared_ptr<Animator> makeAnimator (int pauseMs, int durationMs, std::vector<float>& delivered, int& completions)
{
    return std::make_shared<Animator> (Animator::Settings { pauseMs, durationMs,
                                                            [] (float t) { return t; },
                                                            [&delivered] (float value) { delivered.push_back (value); },
                                                            [&completions] { ++completions; } });
}

} // namespace

TEST (Easings, CubicBezierCurvesMatchTheirReferenceValuesAndEndExactly)
{
    struct Case
    {
        std::function<float (float)> curve;
        std::vector<CurvePoint> points;
        float tolerance;
        const char* name;
    };

    // As the samples at 0.4999 and 0.5 show, y changes steeply with x near the flat middle, so
    // that curve is held to a looser 2e-5 than the other two.
    const std::vector<Case> cases {
        { Easings::createEase(), easePoints, 2.0e-6f, "ease (0.25, 0.1, 0.25, 1)" },
        { Easings::createCubicBezier (0.42f, 0.0f, 1.0f, 1.0f), easeInPoints, 2.0e-6f, "ease-in (0.42, 0, 1, 1)" },
        { Easings::createCubicBezier (1.0f, 0.0f, 0.0f, 1.0f), flatMiddlePoints, 2.0e-5f, "flat middle (1, 0, 0, 1)" },
    };

    for (const auto& c : cases)
    {
        for (const auto& point : c.points)
            EXPECT_NEAR (c.curve (point.x), point.y, c.tolerance) << c.name << " at " << point.x;

        // Exact ends: a fade that completes must reach full opacity and nothing.
        EXPECT_EQ (c.curve (0.0f), 0.0f) << c.name;
        EXPECT_EQ (c.curve (1.0f), 1.0f) << c.name;
        // Inputs outside 0 to 1 give the end values, so overshooting progress cannot push a value
        // past them.
        EXPECT_EQ (c.curve (-0.5f), 0.0f) << c.name;
        EXPECT_EQ (c.curve (1.5f), 1.0f) << c.name;

        float previous = 0.0f;

        // A thousand evenly spaced samples are checked, and only a drop larger than 1e-6 from one
        // sample to the next fails.
        for (int step = 1; step <= 1000; ++step)
        {
            const float value = c.curve (static_cast<float> (step) / 1000.0f);
            EXPECT_GE (value, previous - 1.0e-6f) << c.name << ": not monotonic at step " << step;
            previous = value;
        }
    }
}

TEST (Animator, RunsPauseThenValuePhaseThenCompletesOnce)
{
    // The time curve is the identity here, so each delivered value is the linear progress.
    struct Update
    {
        double timeMs;
        std::vector<float> delivered;
        int completions;
    };

    struct Case
    {
        int pauseMs;
        int durationMs;
        std::vector<Update> updates;
        const char* why;
    };

    // In the first case, the update at 100 is the origin and delivers 0; 200 is 100 of 400 ms,
    // giving 0.25; 400 is 300 ms, giving 0.75; 500 reaches 400 ms, delivers 1 and completes. In
    // the second, the pause counts from the update at 0, so 999 is still inside it; 1010 opens the
    // value phase with 0, and 1210 is 200 of 400 ms, giving 0.5.
    const std::vector<Case> cases {
        { 0, 400,
          { { 100.0, { 0.0f }, 0 }, { 200.0, { 0.25f }, 0 }, { 400.0, { 0.75f }, 0 }, { 500.0, { 1.0f }, 1 }, { 900.0, {}, 1 } },
          "no pause: the first update is the origin and delivers 0; the end delivers 1, then completes" },
        { 1000, 400,
          { { 0.0, {}, 0 }, { 999.0, {}, 0 }, { 1010.0, { 0.0f }, 0 }, { 1210.0, { 0.5f }, 0 }, { 1410.0, { 1.0f }, 1 } },
          "pause: nothing until it is over; the value phase counts from its own first update" },
        { 0, 400,
          { { 50.0, { 0.0f }, 0 }, { 50.0, {}, 0 }, { 40.0, {}, 0 }, { 250.0, { 0.5f }, 0 }, { 250.0, {}, 0 } },
          "a repeated or earlier time delivers nothing" },
        { 0, 0, { { 7.0, { 1.0f }, 1 }, { 8.0, {}, 1 } }, "no duration: 1 and completion at the first update" },
        { 20, 0, { { 0.0, {}, 0 }, { 20.0, { 1.0f }, 1 } }, "no duration after a pause" },
        { 0, 100, { { 0.0, { 0.0f }, 0 }, { 1000.0, { 1.0f }, 1 } }, "an update long after the end: 1, then completion" },
    };

    for (const auto& c : cases)
    {
        std::vector<float> delivered;
        int completions = 0;
        const auto animator = makeAnimator (c.pauseMs, c.durationMs, delivered, completions);

        // An update before start delivers nothing.
        animator->update (-5.0);
        EXPECT_TRUE (delivered.empty()) << c.why << ": nothing before start";

        animator->start();

        for (const auto& update : c.updates)
        {
            // Cleared before each update so the check sees only that update's values.
            delivered.clear();
            animator->update (update.timeMs);

            // ASSERT stops the case on a count mismatch, so the index loop never reads past either
            // vector.
            ASSERT_EQ (delivered.size(), update.delivered.size()) << c.why << " at " << update.timeMs;

            for (std::size_t i = 0; i < delivered.size(); ++i)
                EXPECT_FLOAT_EQ (delivered[i], update.delivered[i]) << c.why << " at " << update.timeMs;

            EXPECT_EQ (completions, update.completions) << c.why << " at " << update.timeMs;
        }

        // The animator is complete exactly when its completion ran once.
        EXPECT_EQ (animator->isComplete(), completions == 1) << c.why;
    }
}

TEST (Animator, AppliesItsTimeCurveToTheLinearProgress)
{
    std::vector<float> delivered;
    // A real ease curve and an empty completion; at 200 of 400 ms the progress is 0.5, which the
    // ease maps to the reference 0.8024034.
    const auto animator = std::make_shared<Animator> (Animator::Settings { 0, 400, Easings::createEase(),
                                                                          [&delivered] (float v) { delivered.push_back (v); },
                                                                          {} });
    animator->start();

    for (const double time : { 0.0, 200.0, 400.0 })
        animator->update (time);

    ASSERT_EQ (delivered.size(), 3u);
    EXPECT_EQ (delivered[0], 0.0f);
    EXPECT_NEAR (delivered[1], 0.8024034f, 2.0e-6f);
    EXPECT_EQ (delivered[2], 1.0f);
    EXPECT_TRUE (animator->isComplete()) << "an empty completion is allowed";
}

TEST (VBlankAnimatorUpdater, AdvancesOnTheRealClockAtTheWindowsVBlanks)
{
    juce::Component owner;
    owner.setSize (40, 40);
    // The updater is bound to the owner component, and it receives v-blanks only once that
    // component sits in a window.
    VBlankAnimatorUpdater updater (owner);

    std::vector<float> delivered;
    int completions = 0;
    const auto animator = makeAnimator (0, 100, delivered, completions);
    updater.addAnimator (animator);
    animator->start();

    // Not in a window: no v-blank, nothing moves.
    dispatchPendingMessages();
    EXPECT_TRUE (delivered.empty());

    // Showing the owner in a window starts the v-blanks; the loop then runs on the real clock
    // until the single completion.
    const TestWindow window (owner);

    ASSERT_TRUE (runMessageLoopUntil ([&completions] { return completions == 1; }));
    // Frame timing is real here, so only the first and last values are fixed; how many values come
    // between them varies.
    ASSERT_GE (delivered.size(), 2u) << "0 at the first v-blank, 1 at the end";
    EXPECT_EQ (delivered.front(), 0.0f);
    EXPECT_EQ (delivered.back(), 1.0f);
}

// A settled fade costs nothing per frame: the updater listens to the window's v-blanks only
// while something animates.
TEST (VBlankAnimatorUpdater, ListensToTheVBlanksOnlyWhileItHasAnimations)
{
    juce::Component owner;
    owner.setSize (40, 40);
    VBlankAnimatorUpdater updater (owner);
    const TestWindow window (owner);
    HandDrivenAnimationClock clock;
    EXPECT_FALSE (updater.isListeningToVBlanks()) << "nothing to animate yet";

    std::vector<float> delivered;
    int completions = 0;

    // Two runs show that listening resumes for a new animator after it stopped for a finished one.
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE (run);
        const auto animator = makeAnimator (0, 100, delivered, completions);
        updater.addAnimator (animator);
        animator->start();
        EXPECT_TRUE (updater.isListeningToVBlanks());

        clock.settle (owner);
        // Advancing by the full 100 ms duration completes this run's animator.
        clock.advanceTo (clock.nowMs() + 100.0, owner);
        EXPECT_EQ (completions, run) << "it advances as before";

        // Listening is checked as stopped only after pending messages are dispatched.
        dispatchPendingMessages();
        EXPECT_FALSE (updater.isListeningToVBlanks()) << "once it has completed";
    }

    // Dropped by its owner before it completes: the next v-blank finds it gone.
    auto dropped = makeAnimator (0, 100, delivered, completions);
    updater.addAnimator (dropped);
    dropped->start();
    // The test drops its only owning pointer before any v-blank; the animator never completes, so
    // completions stays 2.
    dropped.reset();
    clock.settle (owner);
    dispatchPendingMessages();
    EXPECT_FALSE (updater.isListeningToVBlanks()) << "once it was dropped";
    EXPECT_EQ (completions, 2);
}

TEST (VBlankAnimatorUpdater, HoldsAnAnimationWhileUpdatingItAndForgetsItOnceItsOwnerLetsGo)
{
    juce::Component owner;
    owner.setSize (40, 40);
    VBlankAnimatorUpdater updater (owner);
    const TestWindow window (owner);
    HandDrivenAnimationClock clock;

    // The completion drops the only owning pointer and starts a follower, as an ease-in that
    // hands over to its ease-out does.
    std::shared_ptr<Animator> running;
    // A weak pointer observes the first animator without keeping it alive.
    std::weak_ptr<Animator> first;
    bool firstAliveInsideItsCompletion = false;
    std::vector<float> followerValues;
    int firstValues = 0;

    running = std::make_shared<Animator> (Animator::Settings {
        0, 100, [] (float t) { return t; }, [&firstValues] (float) { ++firstValues; },
        [&]
        {
            // Resetting here drops the test's only owning pointer while the updater is still
            // inside this animator's update.
            running.reset();
            // Still alive at this point only if the updater holds its own strong reference for the
            // duration of the update.
            firstAliveInsideItsCompletion = ! first.expired();

            // The follower is added and started from inside the completion, so the updater must
            // accept new animators in the middle of an update.
            running = std::make_shared<Animator> (Animator::Settings {
                0, 100, [] (float t) { return t; }, [&followerValues] (float v) { followerValues.push_back (v); }, {} });
            updater.addAnimator (running);
            running->start();
        } });
    first = running;
    updater.addAnimator (running);
    running->start();

    clock.settle (owner);
    clock.advanceTo (clock.nowMs() + 100.0, owner);

    EXPECT_TRUE (firstAliveInsideItsCompletion) << "the updater keeps what it updates alive until the update returns";
    EXPECT_TRUE (first.expired()) << "and lets go of it afterwards";
    // Two values: 0 at the first animator's origin and 1 at its end.
    EXPECT_EQ (firstValues, 2);
    EXPECT_EQ (followerValues, std::vector<float> { 0.0f }) << "the follower starts at the next v-blank";

    // Dropped from outside between v-blanks: it never delivers again.
    const int followerCount = static_cast<int> (followerValues.size());
    // Dropping the follower between v-blanks leaves the updater nothing to deliver to: 50 ms later
    // its value count has not grown.
    running.reset();
    clock.advanceTo (clock.nowMs() + 50.0, owner);
    EXPECT_EQ (static_cast<int> (followerValues.size()), followerCount);
}
