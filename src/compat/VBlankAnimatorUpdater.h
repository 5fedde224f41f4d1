#pragma once

#include "Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

// Apart from the framework's names: newer JUCE has classes of the same names, which a later
// JUCE or a `using namespace juce` would otherwise make ambiguous.
namespace compat
{

/// Stand-in for the v-blank driven animator updater of newer JUCE's animation module (absent
/// from JUCE 7.0.5): advances its animations at every v-blank of the window that shows its
/// owner component (`juce::VBlankAttachment`; on Linux a timer at the display's rate), to the
/// time of AnimationClock. Until the owner is first shown in a window nothing advances (JUCE
/// 7's attachment stays with the last window after the owner leaves it).
///
/// It listens to the v-blanks only while it has animations: the first `addAnimator` attaches
/// it, and once every animation has completed or been dropped it lets go again (through the
/// message queue, never inside the v-blank callback that found it idle), so a settled fade
/// costs nothing per frame.
///
/// Ownership: the updater watches its animations weakly and never keeps one alive between
/// v-blanks; an animation whose last owning pointer has gone is skipped and forgotten, and so
/// is a completed one. While it updates an animation it holds a strong reference, so a
/// callback may drop the animation (even from inside its own completion). An animation added
/// during an update waits for the next v-blank.
/// Lifetime: the owner component must outlive the updater, and the updater must not be
/// destroyed from inside one of its animations' callbacks.
/// Threads: the message thread only.
class VBlankAnimatorUpdater : private juce::AsyncUpdater
{
public:
    explicit VBlankAnimatorUpdater (juce::Component& owner);
    ~VBlankAnimatorUpdater() override;

    VBlankAnimatorUpdater (const VBlankAnimatorUpdater&) = delete;
    VBlankAnimatorUpdater& operator= (const VBlankAnimatorUpdater&) = delete;

    /// Starts advancing `animator` from the next v-blank on (it still needs its `start`).
    void addAnimator (const std::shared_ptr<Animator>& animator);

    /// Whether it listens to the owner's v-blanks now: from the first animation added until
    /// shortly after the last one has gone.
    [[nodiscard]] bool isListeningToVBlanks() const noexcept { return vBlankAttachment.has_value(); }

private:
    void update();
    void handleAsyncUpdate() override;

    juce::Component& owner;
    std::vector<std::weak_ptr<Animator>> animators;
    std::optional<juce::VBlankAttachment> vBlankAttachment;
};

} // namespace compat
