/*
 * Steps a small state machine (idle, armed, pause, value, complete) from the timestamps given to
 * update. It turns elapsed time into a linear fraction that deliver passes through timeCurve to
 * onValueChanged.
 */
#include "Animator.h"

#include <juce_core/juce_core.h>

#include <utility>

namespace compat
{

Animator::Animator (Settings settingsIn)
    : settings (std::move (settingsIn))
{
    jassert (settings.timeCurve != nullptr && settings.onValueChanged != nullptr);
    jassert (settings.pauseMs >= 0 && settings.durationMs >= 0);
}

void Animator::start() noexcept
{
    if (phase == Phase::idle)
        phase = Phase::armed;
}

void Animator::update (double timestampMs)
{
    if (phase == Phase::idle || phase == Phase::complete)
        return;

    // The arming update skips the not-later check below, so it sets the origin even at a timestamp
    // at or before lastUpdateMs.
    if (phase == Phase::armed)
    {
        phase = Phase::pause;
        originMs = timestampMs;
    }
    else if (timestampMs <= lastUpdateMs)
    {
        return;
    }

    lastUpdateMs = timestampMs;

    if (phase == Phase::pause)
    {
        // For example, with pauseMs 100 and origin 1000, an update at 1099 returns and one at 1100
        // starts the value phase with elapsed 0.
        if (timestampMs - originMs < static_cast<double> (settings.pauseMs))
            return;

        phase = Phase::value;
        valueStartMs = timestampMs;
    }

    const double elapsedMs = timestampMs - valueStartMs;

    if (elapsedMs < static_cast<double> (settings.durationMs))
    {
        deliver (static_cast<float> (elapsedMs / static_cast<double> (settings.durationMs)));
        return;
    }

    // Set before the callbacks, so a callback that calls update again finds the animation
    // complete.
    phase = Phase::complete;
    deliver (1.0f);

    if (settings.onComplete != nullptr)
        settings.onComplete();
}

void Animator::deliver (float linearProgress)
{
    settings.onValueChanged (settings.timeCurve (linearProgress));
}

} // namespace compat
