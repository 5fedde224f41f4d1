/*
 * Checks callSyncOnMessageThread and PostedMessageThreadCall. On the message thread, or in a
 * thread holding the MessageManagerLock, the function runs at once on the caller. From any other
 * thread it is run by the message loop while the caller blocks until it finishes, and an exception
 * thrown there reaches the caller. The death tests stop the dispatch loop or delete the message
 * manager, which would break every later test, so each runs in a child process and reports its
 * outcome through exitWith.
 */
#include "HostThread.h"
#include "TestHarness.h"
#include "compat/CallSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST (CallSyncOnMessageThread, RunsAtOnceOnTheMessageThread)
{
    // The test body runs on the message thread, so nothing is posted and the function runs on this
    // same thread.
    std::thread::id ranOn;

    EXPECT_TRUE (callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); }));
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}

TEST (CallSyncOnMessageThread, FromAnotherThreadRunsOnTheMessageThreadAndReturnsWhenDone)
{
    const auto messageThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> functionFinished { false };
    // This is read on the host thread right after the call returns. It is true only if the call
    // blocked until the function, which sleeps 20 ms first, had finished.
    auto returnedAfterFunction = false;

    const auto ran = onHostThread<bool> ([&]
    {
        const auto result = callSyncOnMessageThread ([&]
        {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for (20ms);
            functionFinished = true;
        });

        returnedAfterFunction = functionFinished.load();
        return result;
    });

    EXPECT_TRUE (ran);
    EXPECT_EQ (ranOn, messageThread);
    EXPECT_TRUE (returnedAfterFunction);
}

TEST (CallSyncOnMessageThread, AnExceptionOnTheMessageThreadReachesTheCaller)
{
    const auto call = []
    {
        // The exception must travel from the message thread through the blocked call and out of
        // onHostThread to reach EXPECT_THROW.
        return onHostThread<bool> ([] { return callSyncOnMessageThread ([] { throw std::runtime_error ("failed on the message thread"); }); });
    };

    EXPECT_THROW (call(), std::runtime_error);
}

TEST (CallSyncOnMessageThread, RunsAtOnceInAThreadHoldingTheMessageManagerLock)
{
    std::thread::id caller;
    std::thread::id ranOn;

    const auto ran = onHostThread<bool> ([&]
    {
        // Holding the lock makes this host thread count as the message thread, so the call must
        // run inline. A posted call would wait on a loop that the lock keeps from running.
        const juce::MessageManagerLock lock;
        caller = std::this_thread::get_id();
        return lock.lockWasGained() && callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); });
    });

    EXPECT_TRUE (ran);
    EXPECT_EQ (ranOn, caller);
}

namespace
{

[[noreturn]] void callAfterTheLoopHasStopped()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();

    // The value stays at -1 until the worker's call returns; 1 and 0 then stand for its true and
    // false results.
    std::atomic<int> result { -1 };
    auto ran = false;
    std::thread worker ([&] { result = callSyncOnMessageThread ([&ran] { ran = true; }) ? 1 : 0; });

    const auto returned = waitFor ([&result] { return result.load() >= 0; }, 2s);
    worker.join();
    exitWith (returned && result == 0 && ! ran, "a call after the loop stopped did not fail at once");
}

[[noreturn]] void callWhileTheLoopStops()
{
    std::atomic<bool> posted { false };
    std::atomic<int> result { -1 };
    std::atomic<bool> ran { false };

    std::thread worker ([&]
    {
        const std::function<void()> function = [&ran] { ran = true; };
        // Posting and waiting are separate steps here, so the main thread can stop the loop once
        // it knows the message is queued and the worker is about to wait.
        PostedMessageThreadCall call (function);
        posted = call.wasPosted();
        result = call.wait() ? 1 : 0;
    });

    // The worker's message is in the queue, and the loop, which only this thread runs, has not
    // delivered it: the loop stops while the worker waits.
    const auto wasPosted = waitFor ([&posted] { return posted.load(); }, 2s);
    juce::MessageManager::getInstance()->stopDispatchLoop();

    const auto returned = waitFor ([&result] { return result.load() >= 0; }, 2s);
    worker.join();

    // The loop now delivers what is still queued, the abandoned call included, then quits.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // ran is checked only after that last dispatch, so a call that gave up but still ran when
    // delivered would fail.
    exitWith (wasPosted && returned && result == 0 && ! ran.load(), "a call waiting when the loop stopped did not give up, or ran later");
}

[[noreturn]] void callWithoutAMessageManager()
{
    // With the instance gone there is no message thread to post to, so the function is expected to
    // run directly on the worker.
    juce::MessageManager::deleteInstance();

    std::thread::id caller;
    std::thread::id ranOn;
    auto ran = false;

    std::thread worker ([&]
    {
        caller = std::this_thread::get_id();
        ran = callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); });
    });
    worker.join();

    exitWith (ran && ranOn == caller, "without a message manager the call did not run on the caller");
}

} // namespace

TEST (CallSyncOnMessageThreadDeathTest, FailsWithoutWaitingOnceTheLoopHasStopped)
{
    // The threadsafe style runs the child as a fresh execution of the test binary rather than a
    // bare fork of this multithreaded process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callAfterTheLoopHasStopped(), ::testing::ExitedWithCode (0), "");
}

TEST (CallSyncOnMessageThreadDeathTest, GivesUpWhenTheLoopStopsWhileWaitingAndNeverRunsLater)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callWhileTheLoopStops(), ::testing::ExitedWithCode (0), "");
}

TEST (CallSyncOnMessageThreadDeathTest, RunsOnTheCallerWhenNoMessageManagerExists)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callWithoutAMessageManager(), ::testing::ExitedWithCode (0), "");
}
