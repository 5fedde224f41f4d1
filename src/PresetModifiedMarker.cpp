#include "PresetModifiedMarker.h"

#include "StateLoadScope.h"
#include "compat/CallSync.h"

#include <cmath>

PresetModifiedMarker::PresetModifiedMarker (juce::AudioProcessorValueTreeState& parametersToWatch,
                                            const ValueTreeProperty<std::optional<unsigned long>>& presetIndexProperty,
                                            ValueTreeProperty<bool>& presetModifiedProperty)
    : parameters (parametersToWatch),
      presetIndex (presetIndexProperty),
      presetModified (presetModifiedProperty),
      watchedParameters (parametersToWatch.processor.getParameters()),
      lastValues (std::make_unique<std::atomic<float>[]> (static_cast<std::size_t> (watchedParameters.size()))),
      pendingMarkWriter ([this] { writePendingMark(); })
{
    for (int i = 0; i < watchedParameters.size(); ++i)
        lastValues[static_cast<std::size_t> (i)].store (watchedParameters.getUnchecked (i)->getValue());

    parameters.state.addListener (this);
}

PresetModifiedMarker::~PresetModifiedMarker()
{
    parameters.state.removeListener (this);
}

bool PresetModifiedMarker::valueReallyChanged (int parameterIndex) noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, watchedParameters.size()))
        return false;

    // The parameter's own value, not the notified one: a refused NaN is notified as it came,
    // while the parameter kept the value it had.
    const float now = watchedParameters.getUnchecked (parameterIndex)->getValue();

    // Another thread may read a host's NaN in the moment before the parameter puts its value
    // back; that is no value of the parameter's.
    if (! std::isfinite (now))
        return false;

    const float before = lastValues[static_cast<std::size_t> (parameterIndex)].exchange (now);
    return before != now;
}

void PresetModifiedMarker::parameterChanged (int parameterIndex)
{
    // Remembered on every notification, also while a state loads, so that the values a preset
    // sets are what later notifications are compared with.
    if (! valueReallyChanged (parameterIndex))
        return;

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
