#include "VBlankAnimatorUpdater.h"

#include "AnimationClock.h"

#include <algorithm>

VBlankAnimatorUpdater::VBlankAnimatorUpdater (juce::Component& owner)
    : vBlankAttachment (&owner, [this] { update(); })
{
}

void VBlankAnimatorUpdater::addAnimator (const std::shared_ptr<Animator>& animator)
{
    JUCE_ASSERT_MESSAGE_THREAD
    animators.push_back (animator);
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
}
