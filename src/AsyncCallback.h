#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace halvex
{

/// Calls a stored function on the message thread when asked to, from any thread.
///
/// Threads: `triggerAsyncUpdate` may be called from any thread (it exchanges a flag and,
/// when the flag was clear, posts one message); the callback always runs on the message
/// thread. Requests made before the message thread gets to the first one collapse into a
/// single call.
/// Lifetime: destroying the object cancels a pending request, so no call follows destruction.
/// Real-time: `triggerAsyncUpdate` takes no lock of its own, but posting the message goes
/// through the framework's message queue.
/// Pre: the callback is not empty.
class AsyncCallback : public juce::AsyncUpdater
{
public:
    explicit AsyncCallback (std::function<void()> callbackToCall);
    ~AsyncCallback() override;

    AsyncCallback (const AsyncCallback&) = delete;
    AsyncCallback& operator= (const AsyncCallback&) = delete;

    /// [message thread] Runs the callback once.
    void handleAsyncUpdate() override;

private:
    std::function<void()> callback;
};

} // namespace halvex
