#include "AudioParameterFloatLink.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr auto notRecorded = std::numeric_limits<float>::quiet_NaN();

// Room for a few drags' begins and ends before the message thread takes them.
constexpr std::size_t usualQueuedGestures = 8;

// The link whose follower calls this thread is carrying out: their notifications come straight
// back to it and are not the user's.
thread_local const void* linkMovingItsFollower = nullptr;

constexpr std::size_t otherSlot (std::size_t slot) noexcept
{
    return 1 - slot;
}

float startOrZero (float startValue) noexcept
{
    return std::isnan (startValue) ? 0.0f : startValue;
}

// Equal within float rounding: a follower that is already where the leader puts it is not
// written again, so a drag does not flood the host with changes that change nothing.
bool isSameValue (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}

} // namespace

AudioParameterFloatLink::AudioParameterFloatLink (juce::AudioParameterFloat& first,
                                                  juce::AudioParameterFloat& second,
                                                  const juce::Value& linkEnabled,
                                                  const juce::Value& presetIndex)
    : entries { { { &first, first.getParameterIndex() }, { &second, second.getParameterIndex() } } },
      startValues (StartValues { { notRecorded, notRecorded } }),
      latestTarget (Target { notRecorded, 0 }),
      linkEnabledValue (linkEnabled),
      linkCallback (linkEnabledValue, [this] (const bool& isOn) { linkChanged (isOn); }),
      presetCallback (presetIndex, [this] (const int&) { clearStartValues(); }),
      followerMover ([this] { moveFollower(); })
{
    jassert (&first != &second);

    followerGestures.reserve (usualQueuedGestures);
    gesturesToCarryOut.reserve (usualQueuedGestures);

    first.addListener (this);
    second.addListener (this);
    linkCallback.triggerAsyncUpdate();
}

AudioParameterFloatLink::~AudioParameterFloatLink()
{
    entries[0].parameter->removeListener (this);
    entries[1].parameter->removeListener (this);
    followerMover.cancelPendingUpdate();

    // The host must never see a begin without its end.
    if (openFollowerGesture.has_value())
    {
        const auto scope = juce::ScopedValueSetter<const void*> (linkMovingItsFollower, this);
        entries[openFollowerGesture->followerSlot].parameter->endChangeGesture();
    }
}

void AudioParameterFloatLink::clearStartValues() noexcept
{
    startValues.store (StartValues { { notRecorded, notRecorded } });
}

void AudioParameterFloatLink::parameterValueChanged (int parameterIndex, float)
{
    // The gesture flag goes first: host automation outside a drag, possibly on the audio thread,
    // then stops after one atomic load without touching the link Value.
    if (! gestureActive.load (std::memory_order_acquire) || isOwnEcho() || ! isLinkOn())
        return;

    const auto slot = leaderSlot.load();

    if (parameterIndex != entries[slot].index)
        return;

    const auto starts = startValues.load().bySlot;
    const auto difference = startOrZero (starts[slot]) - startOrZero (starts[otherSlot (slot)]);

    latestTarget.store ({ entries[slot].parameter->get() - difference, dragNumber.load() });
    followerMover.triggerAsyncUpdate();
}

void AudioParameterFloatLink::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (isOwnEcho())
        return;

    const std::scoped_lock lock (followerGesturesMutex);

    if (! gestureIsStarting)
    {
        // Not gated by the link Value: a drag that began linked has begun the follower's
        // gesture, and the host must see it ended even when the link was switched off since.
        const auto slot = leaderSlot.load();

        if (! gestureActive.load() || parameterIndex != entries[slot].index)
            return;

        gestureActive.store (false, std::memory_order_release);

        const auto drag = dragNumber.load();
        const auto target = latestTarget.load();
        followerGestures.push_back ({ false, otherSlot (slot), drag, target.drag == drag ? target.value : notRecorded });
        followerMover.triggerAsyncUpdate();
        return;
    }

    if (! isLinkOn() || gestureActive.load())
        return;

    auto slot = leaderSlot.load();

    if (parameterIndex == entries[otherSlot (slot)].index)
    {
        slot = otherSlot (slot);
        leaderSlot.store (slot);
    }

    const auto starts = startValues.load().bySlot;

    if (std::isnan (starts[0]) || std::isnan (starts[1]))
        recordStartValues();

    // Numbered before the flag is set, so that a host thread that sees the drag tags its
    // targets with this drag's number.
    const auto drag = dragNumber.load() + 1;
    dragNumber.store (drag);
    gestureActive.store (true, std::memory_order_release);

    followerGestures.push_back ({ true, otherSlot (slot), drag, notRecorded });
    followerMover.triggerAsyncUpdate();
}

void AudioParameterFloatLink::moveFollowerNow()
{
    followerMover.handleUpdateNowIfNeeded();
}

void AudioParameterFloatLink::moveFollower()
{
    {
        const std::scoped_lock lock (followerGesturesMutex);
        gesturesToCarryOut.swap (followerGestures);
    }

    const auto scope = juce::ScopedValueSetter<const void*> (linkMovingItsFollower, this);

    for (const auto& gesture : gesturesToCarryOut)
    {
        if (gesture.isBegin)
        {
            entries[gesture.followerSlot].parameter->beginChangeGesture();
            openFollowerGesture = OpenGesture { gesture.followerSlot, gesture.drag };
        }
        else if (openFollowerGesture.has_value() && openFollowerGesture->drag == gesture.drag)
        {
            setFollower (gesture.followerSlot, gesture.finalTarget);
            entries[gesture.followerSlot].parameter->endChangeGesture();
            openFollowerGesture.reset();
        }
    }

    gesturesToCarryOut.clear();

    // The drag still running: its latest target, which a later call may overtake.
    if (openFollowerGesture.has_value())
    {
        const auto target = latestTarget.load();

        if (target.drag == openFollowerGesture->drag)
            setFollower (openFollowerGesture->followerSlot, target.value);
    }
}

void AudioParameterFloatLink::setFollower (std::size_t slot, float plainValue)
{
    auto& follower = *entries[slot].parameter;

    if (std::isnan (plainValue) || isSameValue (plainValue, follower.get()))
        return;

    follower.setValueNotifyingHost (follower.convertTo0to1 (plainValue));
}

void AudioParameterFloatLink::linkChanged (bool isOn)
{
    if (isOn)
        recordStartValues();
    else
        clearStartValues();
}

void AudioParameterFloatLink::recordStartValues() noexcept
{
    startValues.store (StartValues { { entries[0].parameter->get(), entries[1].parameter->get() } });
}

bool AudioParameterFloatLink::isLinkOn() const
{
    return static_cast<bool> (linkEnabledValue.getValue());
}

bool AudioParameterFloatLink::isOwnEcho() const noexcept
{
    return linkMovingItsFollower == this;
}
