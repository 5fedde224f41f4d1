#pragma once

#include "AsyncCallback.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/// Calls a function with the new contents of a `juce::Value` whenever the value announces a
/// change.
///
/// The object keeps its own copy of the Value (sharing the caller's value source) and listens
/// on that copy. Each notification reads the value at that moment, converts it to T and calls
/// the callback; no earlier value is compared. Conversions: bool and int by the `juce::var`
/// conversions; `juce::Value` as a new Value holding a copy of the contents (a source of its
/// own, so writing to it does not reach the watched value).
/// Threads: the callback runs on the thread on which the value source notifies; every source
/// in this plug-in notifies asynchronously, so that is the message thread. `triggerAsyncUpdate`
/// may be called from any thread and always delivers on the message thread.
/// Lifetime: the destructor stops listening and cancels a pending delivery.
/// Instances: T = bool, int, juce::Value.
template <typename T>
class ValueChangedCallback : private juce::Value::Listener
{
public:
    /// Starts listening; does not call the callback. Pre: the callback is not empty.
    ValueChangedCallback (juce::Value valueToWatch, std::function<void (const T&)> callbackToCall);
    ~ValueChangedCallback() override;

    ValueChangedCallback (const ValueChangedCallback&) = delete;
    ValueChangedCallback& operator= (const ValueChangedCallback&) = delete;

    /// [any thread] Requests one delivery of the value current when the message thread runs it,
    /// as if the value had announced a change.
    void triggerAsyncUpdate();

private:
    void valueChanged (juce::Value&) override;
    void deliver();

    juce::Value value;
    std::function<void (const T&)> callback;
    halvex::AsyncCallback asyncDelivery;
};

extern template class ValueChangedCallback<bool>;
extern template class ValueChangedCallback<int>;
extern template class ValueChangedCallback<juce::Value>;
