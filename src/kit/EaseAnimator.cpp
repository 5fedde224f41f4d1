/*
 * Drives a 0-to-1 fade with a four-state machine. handleEnter and handleLeave move between states
 * and start animations, and each animation step sets the linear progress, which is shaped by the
 * easing curve and passed to the owner's callback. A finished ease-in either settles in or, if a
 * leave came meanwhile, goes straight into the ease-out. One animator is held at a time, and
 * starting another replaces it. defaultEaseOptions supplies the standard timing and curve.
 */
#include "EaseAnimator.h"

#include "compat/Easings.h"

#include <utility>

namespace halvex
{

namespace
{

/// Seconds to whole milliseconds, truncated toward zero.
int toWholeMilliseconds (double seconds) noexcept
{
    // For example, 0.4 s gives 400 ms and 0.0004 s gives 0.
    return static_cast<int> (seconds * 1000.0);
}

/// Shorter ease-ins than this are not worth an animation: the value jumps to 1.
constexpr double shortestEaseInSeconds = 0.001;

} // namespace

EaseAnimator::EaseAnimator (juce::Component& owner, std::function<void (float)> onValueIn, const Options& optionsIn)
    : options (optionsIn),
      updater (owner),
      onValue (std::move (onValueIn))
{
    jassert (options.easing != nullptr && onValue != nullptr);
}

void EaseAnimator::handleEnter()
{
    switch (state)
    {
        case State::out:
            state = State::easingIn;
            // From out, this may cut into an ease-out or its delay; the ease-in resumes from the
            // current progress, not from 0.
            startEaseIn();
            break;

        case State::easingInThenOut:
            // The ease-in animation keeps running; only the pending ease-out is cancelled.
            state = State::easingIn;
            break;

        case State::easingIn:
        case State::in:
            break;
    }
}

void EaseAnimator::handleLeave()
{
    switch (state)
    {
        case State::easingIn:
            state = State::easingInThenOut;
            break;

        case State::in:
            state = State::out;
            startEaseOut();
            break;

        case State::out:
        case State::easingInThenOut:
            break;
    }
}

void EaseAnimator::startEaseIn()
{
    // Only the unfinished share runs: at progress 0.25 with a 0.4 s duration, 0.3 s remain.
    const double remaining = options.easeInDuration * (1.0 - static_cast<double> (progress));

    // Also catches progress already at 1 and a zero duration, where remaining is 0; the delay is
    // skipped too.
    if (remaining < shortestEaseInSeconds)
    {
        completeEaseIn();
        return;
    }

    const float start = progress;

    // Steps map t from 0..1 onto start..1: from start 0.25, t = 0.5 gives 0.625.
    startAnimation (remaining, options.easeInDelay,
                    [this, start] (float t) { setProgress (start + t * (1.0f - start)); },
                    [this] { completeEaseIn(); });
}

void EaseAnimator::completeEaseIn()
{
    animator.reset();
    // Snaps to exactly 1, so the callback ends on easing (1) whatever the last step delivered.
    setProgress (1.0f);

    if (state == State::easingIn)
    {
        state = State::in;
    }
    else if (state == State::easingInThenOut)
    {
        // A leave came during the ease-in; the ease-out starts now from full progress, which
        // startEaseOut needs.
        state = State::out;
        startEaseOut();
    }
}

void EaseAnimator::startEaseOut()
{
    // Only ever started fully in (from `in`, or when an ease-in completes), so the whole
    // duration runs from 1 down to 0.
    startAnimation (options.easeOutDuration, options.easeOutDelay,
                    [this] (float t) { setProgress (1.0f - t); },
                    [this]
                    {
                        animator.reset();
                        setProgress (0.0f);
                    });
}

void EaseAnimator::startAnimation (double durationSeconds, double delaySeconds,
                                   std::function<void (float)> onStep, std::function<void()> onDone)
{
    // Replacing the running animation discards it: the updater only watches it weakly.
    animator = std::make_shared<compat::Animator> (compat::Animator::Settings { toWholeMilliseconds (delaySeconds),
                                                                toWholeMilliseconds (durationSeconds),
                                                                compat::Easings::createEase(),
                                                                std::move (onStep),
                                                                std::move (onDone) });
    // The updater advances the animator at the owner window's v-blanks.
    updater.addAnimator (animator);
    animator->start();
}

void EaseAnimator::setProgress (float newProgress)
{
    // Progress is stored unshaped, so resuming an ease-in works in linear terms; easing shapes
    // only the delivered value.
    progress = newProgress;
    onValue (options.easing (progress));
}

EaseAnimator::Options defaultEaseOptions()
{
    static const auto easing = compat::Easings::createCubicBezier (0.42f, 0.0f, 1.0f, 1.0f);
    // In field order: easeInDelay, easeInDuration, easeOutDelay, easeOutDuration, easing.
    return { 0.0, 0.4, 1.0, 0.4, easing };
}

} // namespace halvex
