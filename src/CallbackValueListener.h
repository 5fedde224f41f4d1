#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <list>

namespace halvex
{

/// Calls one function whenever any of a set of `juce::Value`s announces a change.
///
/// Each added Value is copied into an entry of its own (sharing the caller's value source),
/// and the listener is registered on that entry; the callback receives the entry that
/// announced the change, without conversion or filtering.
/// Threads: the callback runs on the thread on which a value source notifies: the message
/// thread for every source in this plug-in. Use from the message thread only.
/// Lifetime: the destructor stops listening to every entry, so no call follows destruction.
/// Pre: the callback is not empty.
class CallbackValueListener : private juce::Value::Listener
{
public:
    explicit CallbackValueListener (std::function<void (juce::Value&)> callbackToCall);
    ~CallbackValueListener() override;

    CallbackValueListener (const CallbackValueListener&) = delete;
    CallbackValueListener& operator= (const CallbackValueListener&) = delete;

    /// Starts listening to a copy of `value`; with `callNow` the callback runs once with that
    /// copy before this returns.
    void addValue (juce::Value value, bool callNow);

private:
    void valueChanged (juce::Value& changedValue) override;

    // A std::list, because the listener is registered on the entries themselves: they must
    // never move once added.
    std::list<juce::Value> values;
    std::function<void (juce::Value&)> callback;
};

} // namespace halvex
