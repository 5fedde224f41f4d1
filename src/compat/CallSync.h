#pragma once

#include <functional>
#include <memory>

/// Stand-ins for framework facilities that JUCE 7.0.5 lacks. Each keeps to the behaviour that
/// its callers rely on and nothing more, so that it can be swapped for the framework's own
/// version once the framework has it.

/// True when the calling thread may touch what belongs to the message thread: it is the
/// message thread, it holds the message manager's lock (`juce::MessageManagerLock`), or no
/// message manager exists (then there is no message thread to defer to).
/// Threads: any. Real-time: no lock, no allocation.
[[nodiscard]] bool callerMayActAsMessageThread() noexcept;

/// Runs `function` on the message thread and returns once it has run: a synchronous
/// message-thread call (JUCE 7.0.5 has no `MessageManager::callSync`).
///
/// - When `callerMayActAsMessageThread()`, `function` runs at once on the calling thread.
/// - Otherwise it is posted to the message queue and the caller blocks until the message
///   thread has run it. An exception that `function` throws there is caught and rethrown in
///   the caller.
/// - When the message loop has stopped (the message manager was told to quit, or is gone),
///   the call fails without waiting; when that happens while the caller waits and `function`
///   has not started, the call gives up within a few milliseconds and `function` never runs
///   (should the message thread reach the posted message later, it skips it).
///
/// Returns true when `function` ran, false when it did not and never will.
/// Threads: any. Must not be called from a thread that the message thread is itself waiting
/// for (that deadlocks, as with any synchronous hand-over).
/// Real-time: no; it allocates, posts a message and may block.
bool callSyncOnMessageThread (const std::function<void()>& function);

/// `callSyncOnMessageThread` in its two steps, for a caller that must know that the call is in
/// the message queue before it waits (a test that stops the message loop at that moment).
/// Pre: the caller may not act as the message thread.
class PostedMessageThreadCall
{
public:
    /// Posts `function`, which must outlive the call, to the message queue; nothing is posted
    /// when the message loop has stopped.
    explicit PostedMessageThreadCall (const std::function<void()>& function);
    ~PostedMessageThreadCall();

    PostedMessageThreadCall (const PostedMessageThreadCall&) = delete;
    PostedMessageThreadCall& operator= (const PostedMessageThreadCall&) = delete;

    [[nodiscard]] bool wasPosted() const noexcept;

    /// Waits as `callSyncOnMessageThread` does and returns what it returns; rethrows what
    /// `function` threw. Call once.
    bool wait();

private:
    struct Handover;
    static void run (Handover& handover);

    std::shared_ptr<Handover> handover;
};
