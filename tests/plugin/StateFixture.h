#pragma once

#include "BoundedValueTreeReader.h"
#include "ParameterHost.h"
#include "PresetModifiedMarker.h"
#include "ProcessorState.h"
#include "ValueTreeProperty.h"

#include <optional>

/// The framework's binary stream of `tree`.
inline juce::MemoryBlock writeTree (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/// `block` read as the plug-in reads a saved state.
inline juce::ValueTree readBounded (const juce::MemoryBlock& block)
{
    return BoundedValueTreeReader::read (block.getData(), block.getSize());
}

/// A parameter state arranged like the plug-in's own: the real eleven parameters, the version
/// properties, the five state properties (built after the parameter state, so that the
/// framework calls them before it, as in the plug-in) and the preset-modified marker fed by
/// every parameter change. It saves and restores through the plug-in's state functions.
class StateFixture : private juce::AudioProcessorListener
{
public:
    StateFixture()
    {
        state().setProperty ("productVersion", "1.0.1+0000000", nullptr);
        state().setProperty ("chunkVersion", 1, nullptr);
        host.addListener (this);
    }

    ~StateFixture() override { host.removeListener (this); }

    StateFixture (const StateFixture&) = delete;
    StateFixture& operator= (const StateFixture&) = delete;

    juce::ValueTree& state() { return host.parameters.state; }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *host.parameters.getParameter (id); }

    /// Sets a parameter to `value` in its own range (semitones, Hz, index...), as a host would.
    void setParameter (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float parameterValue (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        storeProcessorState (host.parameters, block);
        return block;
    }

    bool restore (const void* data, std::size_t size)
    {
        return loadProcessorState (host.parameters, BoundedValueTreeReader::read (data, size));
    }

    bool restore (const juce::MemoryBlock& block) { return restore (block.getData(), block.getSize()); }

    /// The state as it would be saved now: parameters flushed into the tree, then copied.
    juce::ValueTree snapshot() { return host.parameters.copyState(); }

    ParameterHost host;
    ValueTreeProperty<float> tuningFrequency { host.parameters.state, "tuningFrequency", 440.0f };
    ValueTreeProperty<bool> isBandLinkEnabled { host.parameters.state, "isBandLinkEnabled", true };
    ValueTreeProperty<bool> isSideChainGateEnabled { host.parameters.state, "isSideChainGateEnabled", true };
    ValueTreeProperty<std::optional<unsigned long>> presetIndex { host.parameters.state, "presetIndexProperty", std::nullopt };
    ValueTreeProperty<bool> presetModified { host.parameters.state, "presetModificationProperty", false };
    PresetModifiedMarker marker { host.parameters, presetIndex, presetModified };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override { marker.parameterChanged (parameterIndex); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
