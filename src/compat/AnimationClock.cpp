/*
 * Keeps one process-wide replaceable clock in a function-local static. nowMs uses it when set and
 * JUCE's high-resolution counter otherwise; ScopedReplacement swaps a clock in and restores the
 * old one.
 */
#include "AnimationClock.h"

#include <juce_core/juce_core.h>

#include <utility>

namespace
{

/// Empty while the real clock is in use.
std::function<double()>& installedClock()
{
    static std::function<double()> clock;
    return clock;
}

} // namespace

double AnimationClock::nowMs()
{
    if (const auto& clock = installedClock())
        return clock();

    return juce::Time::getMillisecondCounterHiRes();
}

AnimationClock::ScopedReplacement::ScopedReplacement (std::function<double()> clock)
    : replaced (std::exchange (installedClock(), std::move (clock)))
{
    jassert (installedClock() != nullptr);
}

AnimationClock::ScopedReplacement::~ScopedReplacement()
{
    installedClock() = std::move (replaced);
}
