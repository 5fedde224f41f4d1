#pragma once

#include <functional>

/// The time that animations run on: milliseconds from an arbitrary origin, steady and of high
/// resolution (JUCE's millisecond counter). Every VBlankAnimatorUpdater reads it once per
/// v-blank, so replacing it moves every animation of the process onto another clock: tests
/// replace it with a hand-driven one and step time exactly.
/// Threads: the message thread (read by the updaters, replaced by tests).
class AnimationClock
{
public:
    AnimationClock() = delete;

    /// The current time of the installed clock, in milliseconds.
    [[nodiscard]] static double nowMs();

    /// Installs `clock` for its lifetime, then puts back the one it replaced. Nests; destroy in
    /// reverse order of construction.
    class ScopedReplacement
    {
    public:
        explicit ScopedReplacement (std::function<double()> clock);
        ~ScopedReplacement();

        ScopedReplacement (const ScopedReplacement&) = delete;
        ScopedReplacement& operator= (const ScopedReplacement&) = delete;

    private:
        std::function<double()> replaced;
    };
};
