#include "VBlankAnimatorUpdater.h"

#include "AnimationClock.h"

#include <algorithm>

namespace compat
{

VBlankAnimatorUpdater::VBlankAnimatorUpdater (juce::Component& ownerToWatch)
    : owner (ownerToWatch)
{
}

VBlankAnimatorUpdater::~VBlankAnimatorUpdater()
{
    cancelPendingUpdate();
}

void VBlankAnimatorUpdater::addAnimator (const std::shared_ptr<Animator>& animator)
{
    JUCE_ASSERT_MESSAGE_THREAD
    animators.push_back (animator);

    if (! vBlankAttachment.has_value())
        vBlankAttachment.emplace (&owner, [this] { update(); });
}

void VBlankAnimatorUpdater::update()
{
    if (animators.empty())
        return;

    const double nowMs = AnimationClock::nowMs();

    // By index, over the entries present now: a callback may append to the list.
    for (std::size_t index = 0, count = animators.size(); index < count; ++index)
        if (const auto animator = animators[index].lock())
            animator->update (nowMs);

    std::erase_if (animators, [] (const std::weak_ptr<Animator>& entry)
    {
        const auto animator = entry.lock();
        return animator == nullptr || animator->isComplete();
    });

    // Let go in the next message-loop turn, not here: this runs inside the attachment's own
    // callback.
    if (animators.empty())
        triggerAsyncUpdate();
}

void VBlankAnimatorUpdater::handleAsyncUpdate()
{
    // An animation added meanwhile keeps the v-blanks coming; one dropped from outside since
    // the last v-blank is found at the next, which lets go then.
    if (animators.empty())
        vBlankAttachment.reset();
}

} // namespace compat
