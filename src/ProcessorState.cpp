#include "ProcessorState.h"

#include "Processor.h"
#include "StateLoadScope.h"
#include "compat/CallSync.h"

#include <cmath>
#include <functional>
#include <optional>

namespace
{

const auto& chunkVersionId = StateIds::chunkVersion;
const auto& sampleRateTooLowId = StateIds::sampleRateTooLow;
const auto& tuningFrequencyId = StateIds::tuningFrequency;
const auto& editorId = StateIds::editor;
const auto& lastHeightId = StateIds::lastHeight;
const juce::Identifier parameterTreeId { "PARAM" };
const juce::Identifier parameterValueId { "value" };
const juce::Identifier parameterIdId { "id" };

/// Runs `work` where the state may be touched: on the calling thread when the host is Pro
/// Tools, which must not be made to wait for the message thread, otherwise on the message
/// thread. Returns false when it could not run.
bool runUnderStateThreadRule (const std::function<void()>& work)
{
    if (juce::PluginHostType().isProTools())
    {
        work();
        return true;
    }

    return callSyncOnMessageThread (work);
}

bool readsAsFiniteNumber (const juce::var& value)
{
    return std::isfinite (static_cast<double> (value));
}

void dropIfNotFinite (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasProperty (property) && ! readsAsFiniteNumber (tree.getProperty (property)))
        tree.removeProperty (property, nullptr);
}

/// A "LastHeight" that the editor can use: clamped, as an int; none when it is not a finite
/// number. The editor reads heights with `juce::var::toInt`, so a fraction is cut the same way.
std::optional<int> restoredEditorHeight (const juce::var& height)
{
    const auto number = static_cast<double> (height);

    if (! std::isfinite (number))
        return std::nullopt;

    return static_cast<int> (juce::jlimit (static_cast<double> (minRestoredEditorHeight),
                                           static_cast<double> (maxRestoredEditorHeight),
                                           std::trunc (number)));
}

/// Makes a loaded tree safe to run with, before it becomes the running state: no NaN or
/// infinite number reaches a parameter or the tuning, and no absurd editor height reaches a
/// window. `running` is the state it is about to replace.
void makeLoadedTreeSafe (juce::ValueTree& loaded, const juce::ValueTree& running)
{
    dropIfNotFinite (loaded, tuningFrequencyId);

    for (auto child : loaded)
    {
        if (child.hasType (parameterTreeId))
            dropIfNotFinite (child, parameterValueId);

        if (child.hasType (editorId) && child.hasProperty (lastHeightId))
        {
            if (const auto height = restoredEditorHeight (child.getProperty (lastHeightId)))
                child.setProperty (lastHeightId, *height, nullptr);
            else
                child.removeProperty (lastHeightId, nullptr);
        }
    }

    // The sample-rate warning describes this instance as it runs now, not the document.
    if (running.hasProperty (sampleRateTooLowId))
        loaded.setProperty (sampleRateTooLowId, running.getProperty (sampleRateTooLowId), nullptr);
    else
        loaded.removeProperty (sampleRateTooLowId, nullptr);
}

/// Gives every parameter that the loaded tree does not name a "PARAM" child with its current
/// value. The framework would add the child itself, but it adds it empty and then reads the
/// parameter's default from it; the parameter is meant to keep its value.
void addMissingParameterChildren (juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || parameters.getParameter (ranged->paramID) != ranged)
            continue;

        if (loaded.getChildWithProperty (parameterIdId, ranged->paramID).isValid())
            continue;

        juce::ValueTree child (parameterTreeId);
        child.setProperty (parameterIdId, ranged->paramID, nullptr);
        child.setProperty (parameterValueId, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        loaded.appendChild (child, nullptr);
    }
}

void removeEditorChildren (juce::ValueTree& tree)
{
    for (auto child = tree.getChildWithName (editorId); child.isValid(); child = tree.getChildWithName (editorId))
        tree.removeChild (child, nullptr);
}

bool applyLoadedState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& loaded)
{
    auto& state = parameters.state;

    if (! loaded.isValid() || state.getProperty (chunkVersionId) != loaded.getProperty (chunkVersionId))
        return false;

    auto incoming = loaded.createCopy();
    makeLoadedTreeSafe (incoming, state);
    addMissingParameterChildren (incoming, parameters);

    const StateLoadScope loading (parameters);

    // The editor listens to this very child object; it survives every load.
    auto keptEditor = state.getChildWithName (editorId);

    if (keptEditor.isValid())
        state.removeChild (keptEditor, nullptr);

    try
    {
        parameters.replaceState (incoming);

        if (keptEditor.isValid())
        {
            const auto loadedEditor = state.getChildWithName (editorId);

            if (loadedEditor.hasProperty (lastHeightId))
                keptEditor.setProperty (lastHeightId, loadedEditor.getProperty (lastHeightId), nullptr);

            removeEditorChildren (state);
            state.appendChild (keptEditor, nullptr);
        }
    }
    catch (...)
    {
        if (keptEditor.isValid() && ! keptEditor.getParent().isValid())
            state.appendChild (keptEditor, nullptr);

        throw;
    }

    return true;
}

} // namespace

bool storeProcessorState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    // Emptied first, so that no way out hands back the bytes of an earlier save.
    destination.reset();

    juce::MemoryBlock written;

    const auto ran = runUnderStateThreadRule ([&parameters, &written]
    {
        // copyState pushes the parameters' current values into the tree before copying it.
        auto tree = parameters.copyState();
        tree.removeProperty (sampleRateTooLowId, nullptr);

        juce::MemoryOutputStream stream (written, false);
        tree.writeToStream (stream);
    });

    if (ran)
        destination.swapWith (written);

    return ran;
}

bool loadProcessorState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& newState)
{
    auto applied = false;

    const auto ran = runUnderStateThreadRule ([&parameters, &newState, &applied]
    {
        applied = applyLoadedState (parameters, newState);
    });

    return ran && applied;
}
