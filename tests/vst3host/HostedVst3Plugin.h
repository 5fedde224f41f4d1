#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <memory>

/// The plug-in's VST3 bundle loaded the way a host loads it: through the framework's own VST3
/// hosting code (compiled into this test program), with the plug-in's own copy of the framework
/// inside the bundle. The plug-in's messages are its own: without an open editor they run on a
/// thread the plug-in starts itself; with one, on the host's message thread, which the plug-in
/// joins through the run loop the host offers its view.
///
/// Threads: construction, destruction and the parameter calls on the host's message thread
/// (the test thread); the hosted instance's processBlock on one audio thread of the caller's.
/// Throws std::runtime_error when the bundle holds no plug-in or the instance cannot be made.
class HostedVst3Plugin
{
public:
    /// Loads the bundle at `bundle` and prepares it for stereo blocks of up to `blockSize` samples.
    HostedVst3Plugin (const std::filesystem::path& bundle, double sampleRate, int blockSize);
    ~HostedVst3Plugin();

    HostedVst3Plugin (const HostedVst3Plugin&) = delete;
    HostedVst3Plugin& operator= (const HostedVst3Plugin&) = delete;

    [[nodiscard]] juce::AudioPluginInstance& instance() noexcept { return *plugin; }

    /// The hosted parameter named `name`; throws std::runtime_error when there is none.
    [[nodiscard]] juce::AudioProcessorParameter& parameter (const juce::String& name) const;

    /// The bundle that the build made, or the one named by the environment variable
    /// QUORAL_VST3_BUNDLE.
    [[nodiscard]] static std::filesystem::path bundleUnderTest();

private:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
