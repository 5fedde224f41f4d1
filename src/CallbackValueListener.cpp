/*
 * Keeps listener-registered copies of added Values in a list, forwards each change announcement to
 * the single stored callback, and unregisters from every copy when destroyed.
 */
#include "CallbackValueListener.h"

namespace halvex
{

CallbackValueListener::CallbackValueListener (std::function<void (juce::Value&)> callbackToCall)
    : callback (std::move (callbackToCall))
{
    jassert (callback != nullptr);
}

CallbackValueListener::~CallbackValueListener()
{
    // Each copy shares its caller's source, which could otherwise still notify this object after
    // destruction.
    for (auto& value : values)
        value.removeListener (this);
}

void CallbackValueListener::addValue (juce::Value value, bool callNow)
{
    auto& entry = values.emplace_back (value);
    entry.addListener (this);

    if (callNow)
        callback (entry);
}

void CallbackValueListener::valueChanged (juce::Value& changedValue)
{
    callback (changedValue);
}

} // namespace halvex
