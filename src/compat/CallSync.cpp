#include "CallSync.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

/// What the caller and the posted message share. The message may outlive the caller (it can
/// sit in the queue after the caller gave up), so it holds this by shared ownership and only
/// touches the caller's function while the caller is known to be waiting for it.
struct PostedMessageThreadCall::Handover
{
    enum class Stage
    {
        posted,
        running,
        finished,
        abandoned
    };

    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::posted;
    const std::function<void()>* function = nullptr;
    std::exception_ptr error;
    bool wasPosted = false;
};

namespace
{

bool messageLoopHasStopped() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->hasStopMessageBeenSent();
}

} // namespace

bool callerMayActAsMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    return messageManager == nullptr
           || messageManager->isThisTheMessageThread()
           || messageManager->currentThreadHasLockedMessageManager();
}

void PostedMessageThreadCall::run (Handover& handover)
{
    {
        const std::scoped_lock lock (handover.mutex);

        if (handover.stage != Handover::Stage::posted)
            return;

        handover.stage = Handover::Stage::running;
    }

    try
    {
        (*handover.function)();
    }
    catch (...)
    {
        handover.error = std::current_exception();
    }

    {
        const std::scoped_lock lock (handover.mutex);
        handover.stage = Handover::Stage::finished;
    }

    handover.changed.notify_all();
}

bool callSyncOnMessageThread (const std::function<void()>& function)
{
    if (callerMayActAsMessageThread())
    {
        function();
        return true;
    }

    PostedMessageThreadCall call (function);
    return call.wait();
}

PostedMessageThreadCall::PostedMessageThreadCall (const std::function<void()>& function)
    : handover (std::make_shared<Handover>())
{
    jassert (! callerMayActAsMessageThread());
    handover->function = &function;

    // Fails at once when the message manager has been told to quit.
    handover->wasPosted = juce::MessageManager::callAsync ([sharedHandover = handover] { run (*sharedHandover); });
}

PostedMessageThreadCall::~PostedMessageThreadCall()
{
    // A call never waited for must not start once its caller's function is gone, nor be left
    // running with it.
    std::unique_lock lock (handover->mutex);

    if (handover->stage == Handover::Stage::posted)
        handover->stage = Handover::Stage::abandoned;

    handover->changed.wait (lock, [this] { return handover->stage != Handover::Stage::running; });
}

bool PostedMessageThreadCall::wasPosted() const noexcept
{
    return handover->wasPosted;
}

bool PostedMessageThreadCall::wait()
{
    if (! handover->wasPosted)
        return false;

    // How often a waiting caller looks whether the loop has stopped: the framework announces
    // no such event, so the wait polls. Short enough that a shut-down is noticed at once.
    constexpr auto stopCheckInterval = std::chrono::milliseconds (5);

    std::unique_lock lock (handover->mutex);

    while (handover->stage != Handover::Stage::finished)
    {
        if (handover->stage == Handover::Stage::posted && messageLoopHasStopped())
        {
            handover->stage = Handover::Stage::abandoned;
            return false;
        }

        // Once running, the message thread finishes the function and wakes us.
        handover->changed.wait_for (lock, stopCheckInterval);
    }

    if (handover->error != nullptr)
        std::rethrow_exception (handover->error);

    return true;
}
