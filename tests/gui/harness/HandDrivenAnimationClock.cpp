/*
 * Puts animations on a clock the test sets by hand, then waits for two v-blanks of a window so
 * that they update at that time.
 */
#include "HandDrivenAnimationClock.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

HandDrivenAnimationClock::HandDrivenAnimationClock (double startMs)
    : timeMs (startMs),
      replacement ([this] { return timeMs; })
{
}

void HandDrivenAnimationClock::advanceTo (double newTimeMs, juce::Component& inWindow)
{
    // A backward move fails the test but is still applied.
    EXPECT_GE (newTimeMs, timeMs) << "the hand-driven clock only moves forward";
    timeMs = newTimeMs;
    settle (inWindow);
}

void HandDrivenAnimationClock::settle (juce::Component& inWindow)
{
    if (inWindow.getPeer() == nullptr)
    {
        ADD_FAILURE() << "v-blanks need a component showing in a window";
        return;
    }

    int vBlanks = 0;
    // Counts v-blanks only while this attachment lives, until two have passed.
    const juce::VBlankAttachment counter (&inWindow, [&vBlanks] { ++vBlanks; });

    if (! runMessageLoopUntil ([&vBlanks] { return vBlanks >= 2; }))
        ADD_FAILURE() << "the window passed no v-blanks";
}
