#pragma once

#include <compat/AnimationClock.h>

#include <juce_gui_basics/juce_gui_basics.h>

/// Puts every animation of the process on a clock that the test moves by hand, for its
/// lifetime. Animations still advance only at real v-blanks of their window, so each call
/// below sets the time and then lets the window that shows `inWindow` pass two v-blanks:
/// every animator updater of that window has then run at the new time at least once, and an
/// animation started by a callback during the first pass has had its first update too.
/// Animations never deliver twice for one time, so the number of v-blanks that pass beyond
/// that changes nothing.
/// Threads: the message thread.
class HandDrivenAnimationClock
{
public:
    explicit HandDrivenAnimationClock (double startMs = 10000.0);

    [[nodiscard]] double nowMs() const noexcept { return timeMs; }

    /// Sets the time to `timeMs` (never backwards) and lets two v-blanks pass.
    void advanceTo (double newTimeMs, juce::Component& inWindow);

    /// Lets two v-blanks pass at the current time: what a mouse event started gets its first
    /// update.
    void settle (juce::Component& inWindow);

private:
    double timeMs;
    AnimationClock::ScopedReplacement replacement;
};
