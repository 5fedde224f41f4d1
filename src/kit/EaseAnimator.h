#pragma once

#include "compat/Animator.h"
#include "compat/VBlankAnimatorUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace halvex
{

/// Eases a value between 0 and 1 in and out, for a fade: the timing options, a four-state
/// machine and the running animation. Its one user in the kit is MouseOverEaseAnimator, which
/// starts the ease-in when the mouse enters and the ease-out after it has left.
///
/// Values: every animation step hands `options.easing (progress)` to the owner's callback,
/// where `progress` is the amount eased in, from 0 (out) to 1 (in). Two curves shape a fade:
/// each animation turns its elapsed time into progress through the general-purpose ease curve
/// (0.25, 0.1, 0.25, 1), and `easing` turns progress into the delivered value. An ease-in runs
/// the remaining share of `easeInDuration` from the current progress; an ease-out always runs
/// the whole `easeOutDuration` from 1 down to 0, after `easeOutDelay`. Delays and durations are
/// given in seconds and truncated to whole milliseconds when an animation starts.
///
/// Time: animations advance at the v-blanks of the window that shows the owner component
/// (VBlankAnimatorUpdater), on AnimationClock; until the owner is shown, nothing moves.
/// Lifetime: the owner component must outlive this object. Destroying it discards the running
/// animation; no further value is delivered.
/// Threads: the message thread only: construction, every call, and the value callback (which
/// runs at v-blanks and from the calls below).
class EaseAnimator
{
public:
    struct Options
    {
        double easeInDelay = 0.0;      ///< seconds before an ease-in starts
        double easeInDuration = 0.4;   ///< seconds of a full ease-in from 0 to 1
        double easeOutDelay = 1.0;     ///< seconds, after the mouse has left, before the ease-out
        double easeOutDuration = 0.4;  ///< seconds of the ease-out from 1 to 0
        std::function<float (float)> easing; ///< maps progress to the delivered value; must not be empty
    };

    /// Where the machine stands.
    enum class State
    {
        out,                 ///< at rest, in the pause before an ease-out, or easing out
        easingInThenOut,     ///< easing in, but the mouse has left meanwhile: ease out once in
        easingIn,            ///< easing in with the mouse inside
        in                   ///< fully in, the mouse inside
    };

    /// Delivers nothing yet. `onValue` receives every value and must not be empty.
    EaseAnimator (juce::Component& owner, std::function<void (float)> onValue, const Options& options);

    EaseAnimator (const EaseAnimator&) = delete;
    EaseAnimator& operator= (const EaseAnimator&) = delete;

    [[nodiscard]] const Options& getOptions() const noexcept { return options; }

    /// The linear amount eased in, 0 to 1, before `easing`.
    [[nodiscard]] float getProgress() const noexcept { return progress; }

    /// The value last due: `easing (progress)`. A widget that rebuilds the component it fades
    /// starts the new one at this value.
    [[nodiscard]] float getCurrentValue() const { return options.easing (progress); }

    [[nodiscard]] State getState() const noexcept { return state; }

protected:
    /// The mouse came in: starts (or keeps) easing in.
    void handleEnter();

    /// The mouse left everything watched: eases out, at once when fully in, else once in.
    void handleLeave();

private:
    void startEaseIn();
    void completeEaseIn();
    void startEaseOut();
    void startAnimation (double durationSeconds, double delaySeconds,
                         std::function<void (float)> onStep, std::function<void()> onDone);
    void setProgress (float newProgress);

    Options options;
    compat::VBlankAnimatorUpdater updater;
    std::shared_ptr<compat::Animator> animator;
    std::function<void (float)> onValue;
    State state = State::out;
    float progress = 0.0f;
};

/// The interface's ease timing: no delay and 0.4 s in; 1.0 s delay and 0.4 s out; easing by the
/// cubic Bezier with control points (0.42, 0) and (1, 1) (slow start, linear finish). Every call
/// returns a copy of one curve, made on the first call.
[[nodiscard]] EaseAnimator::Options defaultEaseOptions();

} // namespace halvex
