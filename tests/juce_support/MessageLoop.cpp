/*
 * Each helper drives JUCE's dispatch loop in one-millisecond slices on the calling thread.
 * runMessageLoopUntil is the base; the other two only choose its condition.
 */
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

bool runMessageLoopUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        // The condition is asked before each slice, so one that holds on entry returns at once
        // without dispatching anything.
        messageManager->runDispatchLoopUntil (1);
    }

    return true;
}

void dispatchPendingMessages()
{
    // Held by shared_ptr so the posted lambda still has something valid to write to if it runs
    // after a timed-out call has returned.
    auto marker = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([marker] { *marker = true; });

    if (! runMessageLoopUntil ([&marker] { return *marker; }))
        ADD_FAILURE() << "the message queue did not drain";
}

void runMessageLoopFor (std::chrono::milliseconds duration)
{
    // The condition is never true, so the loop always runs the full duration and its false result
    // is ignored.
    runMessageLoopUntil ([] { return false; }, duration);
}
