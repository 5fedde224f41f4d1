/*
 * Presents a shared juce::Value through optional conversion functions on read and on write. Its
 * own writes and every change of the source end in an asynchronous change message to the Values
 * bound to the adapter.
 */
#include "ValueAdapter.h"

ValueAdapter::ValueAdapter (juce::Value source, Conversion fromSourceConversion, Conversion toSourceConversion)
    : sourceValue (source),
      fromSource (std::move (fromSourceConversion)),
      toSource (std::move (toSourceConversion))
{
    sourceValue.addListener (this);
}

ValueAdapter::~ValueAdapter()
{
    sourceValue.removeListener (this);
}

juce::var ValueAdapter::getValue() const
{
    auto contents = sourceValue.getValue();
    return fromSource != nullptr ? fromSource (std::move (contents)) : contents;
}

void ValueAdapter::setValue (const juce::var& newValue)
{
    sourceValue.getValueSource().setValue (toSource != nullptr ? toSource (newValue) : newValue);
    sendChangeMessage (false);
}

void ValueAdapter::valueChanged (juce::Value&)
{
    sendChangeMessage (false);
}
