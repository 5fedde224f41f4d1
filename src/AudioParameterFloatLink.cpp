#include "AudioParameterFloatLink.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr auto notRecorded = std::numeric_limits<float>::quiet_NaN();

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
      linkEnabledValue (linkEnabled),
      linkCallback (linkEnabledValue, [this] (const bool& isOn) { linkChanged (isOn); }),
      presetCallback (presetIndex, [this] (const int&) { clearStartValues(); })
{
    jassert (&first != &second);

    first.addListener (this);
    second.addListener (this);
    linkCallback.triggerAsyncUpdate();
}

AudioParameterFloatLink::~AudioParameterFloatLink()
{
    entries[0].parameter->removeListener (this);
    entries[1].parameter->removeListener (this);
}

void AudioParameterFloatLink::clearStartValues() noexcept
{
    startValues.store (StartValues { { notRecorded, notRecorded } });
}

void AudioParameterFloatLink::parameterValueChanged (int parameterIndex, float)
{
    // The gesture flag goes first: host automation outside a drag, possibly on the audio thread,
    // then stops after one atomic load without touching the link Value.
    if (! gestureActive.load (std::memory_order_acquire) || ! isLinkOn())
        return;

    const auto slot = leaderSlot.load();
    const auto& leader = entries[slot];
    const auto& follower = entries[otherSlot (slot)];

    if (parameterIndex != leader.index)
        return;

    const auto starts = startValues.load().bySlot;
    const auto difference = startOrZero (starts[slot]) - startOrZero (starts[otherSlot (slot)]);
    const auto target = leader.parameter->get() - difference;

    if (isSameValue (target, follower.parameter->get()))
        return;

    follower.parameter->setValueNotifyingHost (follower.parameter->convertTo0to1 (target));
}

void AudioParameterFloatLink::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! gestureIsStarting)
    {
        // Not gated by the link Value: a drag that began linked has opened the follower's
        // gesture, and the host must see it closed even when the link was switched off since.
        if (! gestureActive.load() || parameterIndex != entries[leaderSlot.load()].index)
            return;

        gestureActive.store (false, std::memory_order_release);
        entries[otherSlot (leaderSlot.load())].parameter->endChangeGesture();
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

    // Set after the leader and the start values, so that a host thread that sees the drag also
    // sees them; set before the follower's gesture begins, so that its echo is ignored.
    gestureActive.store (true, std::memory_order_release);
    entries[otherSlot (slot)].parameter->beginChangeGesture();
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
