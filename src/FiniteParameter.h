#pragma once

#include "AsyncCallback.h"
#include "KeptValueAnnouncement.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

/// The argument of each base's change hook: the plain value, the state, the choice index.
template <typename>
struct ParameterChangeHookArgument;

template <>
struct ParameterChangeHookArgument<juce::AudioParameterFloat>
{
    using Type = float;
};

template <>
struct ParameterChangeHookArgument<juce::AudioParameterBool>
{
    using Type = bool;
};

template <>
struct ParameterChangeHookArgument<juce::AudioParameterChoice>
{
    using Type = int;
};

/// A framework parameter (`juce::AudioParameterFloat`, `juce::AudioParameterBool` or
/// `juce::AudioParameterChoice`) whose value is always a finite number within its range, whatever
/// a host or its automation sends, and whose host is told the value it kept.
///
/// Hosts hand values straight to `setValue`, NaN and infinities included, and the framework stores
/// them: a NaN "dryWet" then makes every output sample not a number. Here a NaN carries no value
/// and is ignored: the last value within the range comes back. A choice never stores one: the
/// framework rounds it to the first choice before the change hook sees it, so the hook cannot
/// tell it from a first choice that was meant ("Sidechain" would become "Noise"). The broadcast
/// that follows still carries the NaN that was sent, and there the choice goes back to the
/// value it had before. An infinity, like any value beyond the range, is as far as the range
/// goes: the float and choice parameters clamp it on their own; for the bool it is done here.
///
/// The framework's `setValue` stores first and then calls `valueChanged`, where the value is
/// checked and, when out of range, set again. Another thread may read the stored value in between;
/// the audio callback therefore keeps its own last finite value as well.
///
/// The host must end up with the kept value too: the framework's `setValueNotifyingHost` tells
/// the listeners (the format wrappers among them, and through them the host) the value the host
/// sent, not the one kept, and the VST3 wrapper passes on no change that came from its host:
/// the host would go on showing and saving what it sent (the wrapper's controller clamps an
/// infinity but keeps a NaN; a host's own record of the value keeps either). So whenever a value
/// beyond 0..1 arrives in the framework's broadcast, the parameter later tells its listeners the
/// value it holds, on the message thread, through the framework's own notification: every
/// wrapper passes that on to its host. The value announced is the parameter's value at that
/// moment, so for the plug-in the announcement changes nothing. A caller that sets a value
/// without notifying (no host does) is told nothing.
///
/// Threads: as the base class (any thread may set the value); the announcement runs on the
/// message thread, and several values beyond the range before it runs give one announcement.
/// Real-time: `setValue` allocates nothing and takes no lock of ours. A value beyond the range
/// posts one message through the framework's queue (which locks and may allocate), once until
/// the announcement runs, as `juce::AsyncUpdater` does. While the announcement's listeners run,
/// the framework holds this parameter's listener lock, as for any notification from the message
/// thread.
/// Lifetime: destruction cancels a pending announcement; it must happen on the message thread or
/// with the message manager locked (the processor's destructor locks it, MessageThreadExclusion).
/// When no message loop runs, nothing is announced. Under LV2 the processor makes the
/// announcement from its audio callback instead (`KeptValueAnnouncement`).
template <typename Base>
class FiniteParameter final : public Base,
                              public KeptValueAnnouncement,
                              private juce::AudioProcessorParameter::Listener
{
public:
    template <typename... Arguments>
    explicit FiniteParameter (Arguments&&... arguments)
        : Base (std::forward<Arguments> (arguments)...)
    {
        Base::addListener (this);
    }

    ~FiniteParameter() override
    {
        Base::removeListener (this);
        keptValueAnnouncer.cancelPendingUpdate();
    }

    FiniteParameter (const FiniteParameter&) = delete;
    FiniteParameter& operator= (const FiniteParameter&) = delete;

    void announceFromTheAudioCallbackOnly() noexcept override { isAnnouncedByTheAudioCallback.store (true); }

    void announceKeptValueIfDue() override
    {
        if (isAnnouncementDue.exchange (false))
            announceKeptValue();
    }

private:
    juce::AudioProcessorParameter& asParameter() noexcept { return *this; }

    static bool isInRange (float normalisedValue) noexcept { return normalisedValue >= 0.0f && normalisedValue <= 1.0f; }

    void valueChanged (typename ParameterChangeHookArgument<Base>::Type newValue) override
    {
        // The value the framework just stored, normalised, as hosts read it.
        const float stored = asParameter().getValue();

        if (isInRange (stored))
        {
            valueBeforeLastChange.store (lastValueInRange.exchange (stored, std::memory_order_relaxed), std::memory_order_relaxed);
            Base::valueChanged (newValue);
            return;
        }

        // Sets the value again, which calls this hook again with a value in range.
        asParameter().setValue (std::isnan (stored) ? lastValueInRange.load (std::memory_order_relaxed) : std::clamp (stored, 0.0f, 1.0f));
    }

    // The framework's broadcast after `setValue`, with the value as sent: the only place where an
    // infinity, or a NaN that a choice rounded, can still be seen. Only here, not at the repair
    // above as well, so that one value sent gives one announcement: under LV2, any announcement
    // still on its way races with a host that frees the instance (the wrapper takes its
    // listeners away without the message thread's lock).
    void parameterValueChanged (int, float sentValue) override
    {
        if (isInRange (sentValue))
            return;

        // The float and bool parameters have put their value back in the hook already.
        if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
            if (std::isnan (sentValue))
                asParameter().setValue (valueBeforeLastChange.load (std::memory_order_relaxed));

        if (isAnnouncedByTheAudioCallback.load())
            isAnnouncementDue.store (true);
        else
            keptValueAnnouncer.triggerAsyncUpdate();
    }

    void parameterGestureChanged (int, bool) override {}

    // [message thread, or the audio callback under LV2]
    void announceKeptValue()
    {
        asParameter().sendValueChangedMessageToListeners (asParameter().getValue());
    }

    // Start at the default, which the base has stored by now. The value before the last change
    // is what a choice goes back to when that change was a NaN rounded to the first choice.
    std::atomic<float> lastValueInRange { static_cast<juce::AudioProcessorParameter&> (*this).getValue() };
    std::atomic<float> valueBeforeLastChange { lastValueInRange.load() };
    halvex::AsyncCallback keptValueAnnouncer { [this] { announceKeptValue(); } };
    std::atomic<bool> isAnnouncedByTheAudioCallback { false };
    std::atomic<bool> isAnnouncementDue { false };
};
