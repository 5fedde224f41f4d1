#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/// Presents one bool or choice parameter as the source of a `juce::Value`.
///
/// Reading gives the parameter's plain value: a bool var for `juce::AudioParameterBool`
/// (true from 0.5 up), an int var (the index) for `juce::AudioParameterChoice`. Writing
/// changes the parameter as one complete host gesture (begin, one value snapped to the
/// parameter's legal values, end). Every change of the parameter, from a Value or from the
/// host, is announced to the Values' listeners asynchronously, one call per burst; nothing is
/// announced while no Value has listeners.
///
/// Ownership: shared by reference count among the Values that refer to it (see
/// `makeParameterValue`); the parameter must outlive it.
/// Threads: `getValue` and `setValue` on the message thread. The parameter may change on any
/// thread (host automation included): the adapter then only requests an asynchronous
/// announcement, and its listeners run on the message thread.
/// Instances: T = juce::AudioParameterBool, juce::AudioParameterChoice.
template <typename T>
class RangedAudioParameterValueAdapter : public juce::Value::ValueSource,
                                         private juce::AudioProcessorParameter::Listener
{
public:
    explicit RangedAudioParameterValueAdapter (T& parameterToUse);
    ~RangedAudioParameterValueAdapter() override;

    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    T& parameter;
};

extern template class RangedAudioParameterValueAdapter<juce::AudioParameterBool>;
extern template class RangedAudioParameterValueAdapter<juce::AudioParameterChoice>;

/// A `juce::Value` whose source is a new adapter on `parameter`.
[[nodiscard]] juce::Value makeParameterValue (juce::AudioParameterBool& parameter);
[[nodiscard]] juce::Value makeParameterValue (juce::AudioParameterChoice& parameter);
