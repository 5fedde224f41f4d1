#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>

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
/// a host or its automation sends.
///
/// Hosts hand values straight to `setValue`, NaN and infinities included, and the framework stores
/// them: a NaN "dryWet" then makes every output sample not a number, and the host reads NaN back.
/// Here a NaN carries no value and is ignored: the last value within the range comes back. (A
/// choice never stores one: the framework rounds it to the first choice, which is the default of
/// both of ours.) An infinity, like any value beyond the range, is as far as the range goes: the
/// float and choice parameters clamp it on their own; for the bool it is done here.
///
/// The framework's `setValue` stores first and then calls `valueChanged`, where the value is
/// checked and, when out of range, set again. Another thread may read the stored value in between;
/// the audio callback therefore keeps its own last finite value as well.
///
/// Threads: as the base class (any thread may set the value). Real-time: `setValue` allocates
/// nothing and takes no lock.
template <typename Base>
class FiniteParameter final : public Base
{
public:
    using Base::Base;

private:
    void valueChanged (typename ParameterChangeHookArgument<Base>::Type newValue) override
    {
        // The value the framework just stored, normalised, as hosts read it.
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
        const float stored = parameter.getValue();

        if (stored >= 0.0f && stored <= 1.0f)
        {
            lastValueInRange.store (stored, std::memory_order_relaxed);
            Base::valueChanged (newValue);
            return;
        }

        // Sets the value again, which calls this hook again with a value in range.
        parameter.setValue (std::isnan (stored) ? lastValueInRange.load (std::memory_order_relaxed) : std::clamp (stored, 0.0f, 1.0f));
    }

    // Starts at the default, which the base has stored by now.
    std::atomic<float> lastValueInRange { static_cast<juce::AudioProcessorParameter&> (*this).getValue() };
};
