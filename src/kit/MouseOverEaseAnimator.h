#pragma once

#include "EaseAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace halvex
{

/// Turns hover into a fade value: eases in (0 to 1) when the mouse enters the owner component
/// or any other watched component, and eases out a while after the mouse has left all of them.
/// The owner applies the value, typically as an opacity:
///
///     MouseOverEaseAnimator hover { grip, [this] (float v) { grip.setAlpha (v); }, defaultEaseOptions() };
///
/// Values: `onValue` gets floats from 0 (out) to 1 (in), already eased, at every v-blank of the
/// owner's window while an animation runs, and once more when one completes (1 after an
/// ease-in, 0 after an ease-out). Nothing is delivered at construction: the owner starts its
/// faded component at 0 (or at `getCurrentValue()`).
/// Timing (with `defaultEaseOptions`): in over 0.4 s at once; out over 0.4 s after 1.0 s; a
/// mouse that comes back during the 1.0 s pause gets the full value back at once; one that
/// comes back during the ease-out eases in from where the value stands.
/// Watching: a watched component counts with every component nested in it, so moving between
/// the owner and its children, or between watched components, never starts an ease-out. A
/// watched component that is deleted is skipped from then on.
/// Lifetime: the owner component must outlive this object (declare the animator after the
/// component it watches, or make it a member of that component). Destruction stops listening to
/// every watched component still alive and discards the running animation without a final
/// value. Added components may be deleted before it.
/// Threads: the message thread only, like the mouse events and v-blanks that drive it.
class MouseOverEaseAnimator : public EaseAnimator,
                              public juce::MouseListener
{
public:
    /// Starts listening to `owner` and its nested components at once.
    MouseOverEaseAnimator (juce::Component& owner, std::function<void (float)> onValue, const Options& options);
    ~MouseOverEaseAnimator() override;

    void mouseEnter (const juce::MouseEvent&) override;

    /// Ignored while `keepEasedIn` is set, or while the mouse is still over a watched component.
    void mouseExit (const juce::MouseEvent&) override;

    /// Watches `component` (and its nested components) too. Adding one twice watches it twice;
    /// remove it as often.
    void addComponent (juce::Component& component);

    /// Stops watching the first entry for `component`; nothing when there is none. The owner
    /// can be removed too; then only the remaining components count.
    void removeComponent (juce::Component& component);

    /// true: mouse exits are ignored, so the value stays in (a text being edited stays
    /// visible). false: acts at once as a mouse exit would if the mouse is outside every watched
    /// component.
    void setKeepEasedIn (bool shouldKeep);

    [[nodiscard]] bool isKeptEasedIn() const noexcept { return keepEasedIn; }

private:
    void leaveUnlessMouseIsOverAWatchedComponent();

    std::vector<juce::WeakReference<juce::Component>> watchedComponents;
    bool keepEasedIn = false;
};

} // namespace halvex
