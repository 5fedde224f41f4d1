#include "PresetModifiedMarker.h"

#include "StateLoadScope.h"
#include "compat/CallSync.h"

PresetModifiedMarker::PresetModifiedMarker (juce::AudioProcessorValueTreeState& parametersToWatch,
                                            const ValueTreeProperty<std::optional<unsigned long>>& presetIndexProperty,
                                            ValueTreeProperty<bool>& presetModifiedProperty)
    : parameters (parametersToWatch),
      presetIndex (presetIndexProperty),
      presetModified (presetModifiedProperty),
      pendingMarkWriter ([this] { writePendingMark(); })
{
    parameters.state.addListener (this);
}

PresetModifiedMarker::~PresetModifiedMarker()
{
    parameters.state.removeListener (this);
}

void PresetModifiedMarker::parameterChanged()
{
    const auto index = presetIndex.get();

    if (! index.has_value() || isMarked() || StateLoadScope::isLoading (parameters))
        return;

    if (callerMayActAsMessageThread())
    {
        presetModified.set (true);
        markPending = false;
        return;
    }

    pendingForIndex.store (index);

    if (! markPending.exchange (true))
        pendingMarkWriter.triggerAsyncUpdate();
}

bool PresetModifiedMarker::isMarked() const noexcept
{
    return markPending.load() || presetModified.get();
}

void PresetModifiedMarker::writePendingMark()
{
    if (! markPending.load())
        return;

    const auto index = presetIndex.get();

    if (index.has_value() && index == pendingForIndex.load() && ! presetModified.get())
        presetModified.set (true);

    // Cleared only after the property holds the mark, so `isMarked` never drops in between.
    markPending = false;
}

void PresetModifiedMarker::valueTreeRedirected (juce::ValueTree& redirectedTree)
{
    // A new document replaces the one that the pending mark was made for.
    if (redirectedTree == parameters.state)
        markPending = false;
}
