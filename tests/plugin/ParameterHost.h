/*
 * A processor whose only state is the `AudioProcessorValueTreeState` built by
 * `createParametersValueTree`, so that tests get the product's parameters without its audio code.
 * Every other override does nothing or returns a fixed value. Tests fetch a parameter by ID
 * through `parameter<T>`.
 */
#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/// The smallest processor that owns the plug-in's parameter state the way the product's
/// processor does, for tests of the parameters and of what binds to them.
class ParameterHost final : public juce::AudioProcessor
{
public:
    // The tree state is built from `*this` in the initialiser list; the base `AudioProcessor` is
    // already constructed by then, as the language requires.
    ParameterHost() : parameters (createParametersValueTree (*this)) {}

    template <typename ParameterType>
    ParameterType& parameter (const juce::ParameterID& id)
    {
        // A missing ID or a parameter of another type yields null, which the jassert flags in
        // debug builds.
        auto* found = dynamic_cast<ParameterType*> (parameters.getParameter (id.getParamID()));
        jassert (found != nullptr);
        return *found;
    }

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Public, so tests can reach the state and its parameters directly.
    juce::AudioProcessorValueTreeState parameters;
};
