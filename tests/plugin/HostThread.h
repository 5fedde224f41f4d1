#pragma once

#include "TestHarness.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

/// Helpers for tests that hand work between a host thread and the message thread (the test
/// thread), and for death tests whose child stops the message loop.

/// Runs `work` on a new thread while this (the message) thread runs the message loop, and
/// returns what `work` returned; an exception thrown by `work` is rethrown here.
template <typename Result>
Result onHostThread (const std::function<Result()>& work)
{
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done { false };

    std::thread worker ([&]
    {
        try
        {
            result = work();
        }
        catch (...)
        {
            error = std::current_exception();
        }

        done = true;
    });

    EXPECT_TRUE (runMessageLoopUntil ([&done] { return done.load(); })) << "the host thread did not finish";
    worker.join();

    if (error != nullptr)
        std::rethrow_exception (error);

    return *result;
}

/// For the cases that stop the message loop, which cannot be restarted: each runs in a child
/// process of its own and reports through its exit code.
[[noreturn]] inline void exitWith (bool passed, const char* failure)
{
    if (! passed)
        std::fprintf (stderr, "%s\n", failure);

    std::fflush (stderr);
    removeProcessHome();
    std::_Exit (passed ? 0 : 1);
}

/// Waits up to `timeout` for `condition` without running the message loop.
inline bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return condition();
}
