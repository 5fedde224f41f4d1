/*
 * Checks ProcessingSuspension::Scope, which suspends a processor while a state operation runs.
 * When a scope ends, normally or through an exception, the host's own suspend setting is put back.
 * When scopes overlap, processing resumes only after the last one ends, in whatever order they
 * end. Scopes taken on the message thread and on a host thread at the same time must neither
 * deadlock nor leave processing suspended.
 */
#include "HostThread.h"
#include "ProcessingSuspension.h"
#include "StateFixture.h"
#include "TestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST (ProcessingSuspension, PutsBackWhatTheHostHadSet)
{
    // Runs once with the host having left processing running and once with it suspended, so both
    // outcomes of the restore are checked.
    for (const auto hostSuspended : { false, true })
    {
        SCOPED_TRACE (hostSuspended);
        ParameterHost processor;
        processor.suspendProcessing (hostSuspended);
        ProcessingSuspension suspension (processor);

        {
            const ProcessingSuspension::Scope scope (suspension);
            EXPECT_TRUE (processor.isSuspended());
        }

        EXPECT_EQ (processor.isSuspended(), hostSuspended);

        // A scope left through an exception must restore the setting in the same way.
        try
        {
            const ProcessingSuspension::Scope scope (suspension);
            throw std::runtime_error ("state operation failed");
        }
        catch (const std::runtime_error&)
        {
        }

        EXPECT_EQ (processor.isSuspended(), hostSuspended);
    }
}

TEST (ProcessingSuspension, OverlappingOperationsLeaveProcessingRunning)
{
    ParameterHost processor;
    ProcessingSuspension suspension (processor);

    // The first operation ends before the second: the second must not restore the first's
    // suspension.
    auto first = std::make_unique<ProcessingSuspension::Scope> (suspension);
    auto second = std::make_unique<ProcessingSuspension::Scope> (suspension);
    // first ends while second is still open.
    first.reset();
    EXPECT_TRUE (processor.isSuspended()) << "the second operation still runs";
    second.reset();
    EXPECT_FALSE (processor.isSuspended());

    std::vector<std::thread> hosts;

    // Four threads each open and close 500 scopes, overlapping in any order; afterwards processing
    // must be running.
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back ([&suspension]
        {
            for (int call = 0; call < 500; ++call)
            {
                const ProcessingSuspension::Scope scope (suspension);
                std::this_thread::yield();
            }
        });

    for (auto& host : hosts)
        host.join();

    EXPECT_FALSE (processor.isSuspended());
}

TEST (ProcessingSuspension, StateCallsOnTheMessageThreadAndAHostThreadAtOnceNeitherDeadlockNorStaySuspended)
{
    StateFixture fixture;
    ProcessingSuspension suspension (fixture.host);
    const auto document = fixture.save();
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        for (int call = 0; call < 50; ++call)
        {
            const ProcessingSuspension::Scope scope (suspension);
            const auto saved = fixture.save();
            EXPECT_FALSE (saved.isEmpty());
        }

        hostDone = true;
    });

    // Meanwhile the message thread makes state calls of its own, and serves the host's.
    const auto finished = runMessageLoopUntil ([&]
    {
        // Each pass restores a saved document under a scope while the host thread saves. The
        // 20-second limit turns a deadlock into a failure instead of a hang.
        const ProcessingSuspension::Scope scope (suspension);
        EXPECT_TRUE (fixture.restore (document));
        return hostDone.load();
    }, 20s);

    host.join();
    EXPECT_TRUE (finished);
    EXPECT_FALSE (fixture.host.isSuspended());
}
