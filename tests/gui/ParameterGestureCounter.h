#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/// Counts what a host hears of one parameter: gesture begins and ends, and value changes.
/// Threads: the message thread (the editor's controls change parameters there).
class ParameterGestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterGestureCounter (juce::AudioProcessorParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~ParameterGestureCounter() override
    {
        parameter.removeListener (this);
    }

    ParameterGestureCounter (const ParameterGestureCounter&) = delete;
    ParameterGestureCounter& operator= (const ParameterGestureCounter&) = delete;

    int begins = 0;
    int ends = 0;
    int valueChanges = 0;

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }

    void parameterGestureChanged (int, bool isStarting) override
    {
        ++(isStarting ? begins : ends);
    }

    juce::AudioProcessorParameter& parameter;
};
