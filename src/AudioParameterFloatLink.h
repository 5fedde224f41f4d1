#pragma once

#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>

/// The band link: while the link Value reads true, a drag of either of two float parameters
/// moves the other by the same amount, keeping the difference (in the parameters' plain units,
/// semitones for the band shifts) that they had when the link was switched on or, after the
/// start values were forgotten, when the next drag began.
///
/// Only edit gestures lead: the parameter whose gesture starts becomes the leader, the other
/// follows inside a begin and end gesture of its own that matches the leader's. Value changes
/// outside a gesture (host automation, state and preset loads) never move the other
/// parameter. The follower is clamped by its range and catches up once the leader is back
/// within reach, as the start values do not change during a drag.
///
/// Start values are recorded for both parameters when the link Value becomes true (and once,
/// asynchronously, after construction while it is true), and at the start of a drag when not
/// both are recorded. They are forgotten when the link Value becomes false, when the preset-index
/// Value announces a change, and by `clearStartValues`.
///
/// The link Value is read at every notification, so a caller that switches it off, writes the
/// parameters inside gestures and switches it back on moves neither parameter through the link.
/// A drag that ends after the link was switched off still ends the follower's gesture, so the
/// host never sees an unmatched begin.
///
/// Threads: construction, destruction, `clearStartValues`, gestures and the Values' deliveries
/// on the message thread. Value changes may arrive on any thread (host automation on the audio
/// thread): outside a drag they return after one atomic load, allocating nothing and taking no
/// lock; during a drag a host-thread change of the leader moves the follower from that thread.
/// Lifetime: both parameters must outlive the link.
class AudioParameterFloatLink : private juce::AudioProcessorParameter::Listener
{
public:
    /// Pre: both parameters belong to a processor and differ. `linkEnabled` and `presetIndex`
    /// announce changes asynchronously (the state properties' Values do); the link keeps copies
    /// sharing their sources. Starts with `first` as leader, no start values and no drag, and
    /// asks for one delivery of the link Value on the message thread.
    AudioParameterFloatLink (juce::AudioParameterFloat& first,
                             juce::AudioParameterFloat& second,
                             const juce::Value& linkEnabled,
                             const juce::Value& presetIndex);
    ~AudioParameterFloatLink() override;

    AudioParameterFloatLink (const AudioParameterFloatLink&) = delete;
    AudioParameterFloatLink& operator= (const AudioParameterFloatLink&) = delete;

    /// [message thread] Forgets both start values, so that the next drag records the values of
    /// that moment. Notifies nothing.
    void clearStartValues() noexcept;

private:
    struct Entry
    {
        juce::AudioParameterFloat* parameter;
        int index; ///< as the framework reports it to parameter listeners
    };

    /// Plain start values by entry slot; NaN while not recorded (a parameter's own value is
    /// never NaN). One atomic, so a reader on a host thread never sees half of an update.
    struct StartValues
    {
        std::array<float, 2> bySlot;
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void linkChanged (bool isOn);
    void recordStartValues() noexcept;
    [[nodiscard]] bool isLinkOn() const;

    // The entries never change; exchanging leader and follower flips `leaderSlot`, so a
    // parameter, its index and its start value always travel together.
    const std::array<Entry, 2> entries;
    std::atomic<std::size_t> leaderSlot { 0 };
    std::atomic<StartValues> startValues;
    std::atomic<bool> gestureActive { false };
    juce::Value linkEnabledValue;
    ValueChangedCallback<bool> linkCallback;
    ValueChangedCallback<int> presetCallback;

    static_assert (std::atomic<StartValues>::is_always_lock_free);
    static_assert (std::atomic<std::size_t>::is_always_lock_free);
};
