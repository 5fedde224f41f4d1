#pragma once

#include "AsyncCallback.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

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
/// The follower moves on the message thread, shortly after the leader. The framework notifies a
/// parameter's listeners while holding that parameter's lock; calling the follower from there
/// would take the follower's lock inside the leader's, in one order when one knob leads and in the
/// other when the other does, which two threads could turn into a deadlock. So the notifications
/// only record what the follower has to do (its gesture's begin and end, the latest value), and
/// the message thread carries it out in order with no parameter's lock held.
///
/// Threads: construction, destruction, `clearStartValues` and the Values' deliveries on the
/// message thread. Gestures normally come from the message thread; gestures from other threads
/// are serialised. Value changes may arrive on any thread (host automation on the audio thread):
/// outside a drag they return after one atomic load, allocating nothing and taking no lock;
/// during a drag they store the follower's target and post a message.
/// Lifetime: both parameters must outlive the link. Destroyed during a drag, the link ends the
/// follower's gesture that it began.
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

    /// [message thread] Moves the follower now as far as the notifications so far ask, instead of
    /// at the next message: for a caller that writes the follower itself right after a drag and
    /// must not have its value overwritten by the link's later move.
    void moveFollowerNow();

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

    /// The follower's latest plain target during drag number `drag`; NaN when none.
    struct Target
    {
        float value;
        std::uint32_t drag;
    };

    /// A begin or end of the follower's gesture, still to be carried out.
    struct FollowerGesture
    {
        bool isBegin;
        std::size_t followerSlot;
        std::uint32_t drag;
        float finalTarget; ///< an end's last target of its drag; NaN when none
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void linkChanged (bool isOn);
    void recordStartValues() noexcept;
    [[nodiscard]] bool isLinkOn() const;
    [[nodiscard]] bool isOwnEcho() const noexcept;

    /// [message thread] Carries out the recorded follower gestures in order, and the latest
    /// target of the drag still running.
    void moveFollower();
    void setFollower (std::size_t slot, float plainValue);

    // The entries never change; exchanging leader and follower flips `leaderSlot`, so a
    // parameter, its index and its start value always travel together.
    const std::array<Entry, 2> entries;
    std::atomic<std::size_t> leaderSlot { 0 };
    std::atomic<StartValues> startValues;
    std::atomic<bool> gestureActive { false };

    // Drags are numbered, so that a target is only ever applied inside the follower gesture of
    // the drag that computed it.
    std::atomic<std::uint32_t> dragNumber { 0 };
    std::atomic<Target> latestTarget;

    // Begins and ends to carry out, in order: written by the gesture notifications, taken by
    // the message thread.
    std::mutex followerGesturesMutex;
    std::vector<FollowerGesture> followerGestures;

    // [message thread] The follower gesture begun and not yet ended here, and the calls taken
    // out of the queue for carrying out.
    struct OpenGesture
    {
        std::size_t followerSlot;
        std::uint32_t drag;
    };

    std::optional<OpenGesture> openFollowerGesture;
    std::vector<FollowerGesture> gesturesToCarryOut;

    juce::Value linkEnabledValue;
    ValueChangedCallback<bool> linkCallback;
    ValueChangedCallback<int> presetCallback;
    halvex::AsyncCallback followerMover;

    static_assert (std::atomic<StartValues>::is_always_lock_free);
    static_assert (std::atomic<Target>::is_always_lock_free);
    static_assert (std::atomic<std::size_t>::is_always_lock_free);
};
