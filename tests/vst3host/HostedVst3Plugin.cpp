/*
 * Loads the first plug-in type found in a VST3 bundle, creates it at the given rate and block
 * size, enables all its buses and prepares it to play. Destruction releases its resources. Failing
 * to find or create an instance throws with the bundle path, and parameters are looked up by name
 * with a linear search.
 */
#include "HostedVst3Plugin.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

HostedVst3Plugin::HostedVst3Plugin (const std::filesystem::path& bundle, double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, juce::String (bundle.string()));

    if (descriptions.isEmpty())
        throw std::runtime_error ("no VST3 plug-in found in " + bundle.string());

    juce::String error;
    plugin = format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        throw std::runtime_error ("cannot instantiate " + bundle.string() + ": " + error.toStdString());

    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
}

HostedVst3Plugin::~HostedVst3Plugin()
{
    plugin->releaseResources();
}

juce::AudioProcessorParameter& HostedVst3Plugin::parameter (const juce::String& name) const
{
    for (auto* candidate : plugin->getParameters())
        if (candidate->getName (256) == name)
            return *candidate;

    throw std::runtime_error ("the hosted plug-in has no parameter named " + name.toStdString());
}

std::filesystem::path HostedVst3Plugin::bundleUnderTest()
{
    // A non-empty QUORAL_VST3_BUNDLE takes precedence over the built bundle; an empty value counts
    // as unset.
    if (const auto* folder = std::getenv ("QUORAL_VST3_BUNDLE"); folder != nullptr && *folder != '\0')
        return folder;

    // The build names the folder of the plug-in's library, two levels inside the bundle.
    return std::filesystem::weakly_canonical (std::filesystem::path (QUORAL_BUILT_VST3_BINARY_DIR) / ".." / "..");
}
