#include "RangedAudioParameterValueAdapter.h"

namespace
{

juce::var plainValue (const juce::AudioParameterBool& parameter)
{
    return parameter.get();
}

juce::var plainValue (const juce::AudioParameterChoice& parameter)
{
    return parameter.getIndex();
}

} // namespace

template <typename T>
RangedAudioParameterValueAdapter<T>::RangedAudioParameterValueAdapter (T& parameterToUse)
    : parameter (parameterToUse)
{
    parameter.addListener (this);
}

template <typename T>
RangedAudioParameterValueAdapter<T>::~RangedAudioParameterValueAdapter()
{
    parameter.removeListener (this);
}

template <typename T>
juce::var RangedAudioParameterValueAdapter<T>::getValue() const
{
    return plainValue (parameter);
}

template <typename T>
void RangedAudioParameterValueAdapter<T>::setValue (const juce::var& newValue)
{
    parameter.beginChangeGesture();
    // convertTo0to1 snaps to the legal values: 0 or 1 for a bool, a whole index within the list.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (static_cast<double> (newValue))));
    parameter.endChangeGesture();
}

template <typename T>
void RangedAudioParameterValueAdapter<T>::parameterValueChanged (int, float)
{
    // Asynchronous, so this is safe on the host's threads; the framework keeps at most one
    // announcement pending and does nothing while no Value listens.
    sendChangeMessage (false);
}

template <typename T>
void RangedAudioParameterValueAdapter<T>::parameterGestureChanged (int, bool)
{
}

template class RangedAudioParameterValueAdapter<juce::AudioParameterBool>;
template class RangedAudioParameterValueAdapter<juce::AudioParameterChoice>;

juce::Value makeParameterValue (juce::AudioParameterBool& parameter)
{
    return juce::Value (new RangedAudioParameterValueAdapter<juce::AudioParameterBool> (parameter));
}

juce::Value makeParameterValue (juce::AudioParameterChoice& parameter)
{
    return juce::Value (new RangedAudioParameterValueAdapter<juce::AudioParameterChoice> (parameter));
}
