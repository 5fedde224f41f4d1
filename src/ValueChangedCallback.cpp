/*
 * Listens on its own copy of a juce::Value and, on each change notification or explicit request,
 * reads the source's current contents, converts them to T and calls the callback. Explicit
 * requests go through the AsyncCallback member, whose later run calls deliver on the message
 * thread, so both paths deliver the same way.
 */
#include "ValueChangedCallback.h"

namespace
{

// Left undefined on purpose: only the three specialisations below exist, matching the three
// explicit instantiations at the end of the file.
template <typename T>
T convertWatchedValue (const juce::var& contents);

template <>
bool convertWatchedValue<bool> (const juce::var& contents)
{
    return static_cast<bool> (contents);
}

template <>
int convertWatchedValue<int> (const juce::var& contents)
{
    return static_cast<int> (contents);
}

template <>
juce::Value convertWatchedValue<juce::Value> (const juce::var& contents)
{
    return juce::Value (contents);
}

} // namespace

template <typename T>
ValueChangedCallback<T>::ValueChangedCallback (juce::Value valueToWatch, std::function<void (const T&)> callbackToCall)
    : value (valueToWatch),
      callback (std::move (callbackToCall)),
      asyncDelivery ([this] { deliver(); })
{
    jassert (callback != nullptr);
    value.addListener (this);
}

template <typename T>
ValueChangedCallback<T>::~ValueChangedCallback()
{
    value.removeListener (this);
}

template <typename T>
void ValueChangedCallback<T>::triggerAsyncUpdate()
{
    asyncDelivery.triggerAsyncUpdate();
}

template <typename T>
void ValueChangedCallback<T>::valueChanged (juce::Value&)
{
    // The Value passed in may be any Value sharing the source; reading our own copy keeps
    // the delivery identical to the one triggerAsyncUpdate makes.
    deliver();
}

template <typename T>
void ValueChangedCallback<T>::deliver()
{
    callback (convertWatchedValue<T> (value.getValueSource().getValue()));
}

// Explicit instantiations for the supported types; the header's extern declarations stop other
// files from instantiating the template themselves.
template class ValueChangedCallback<bool>;
template class ValueChangedCallback<int>;
template class ValueChangedCallback<juce::Value>;
