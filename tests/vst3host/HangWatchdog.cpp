/*
 * A watcher thread waits on a condition variable until the current deadline. enterStage, under the
 * same mutex, renames the stage and moves the deadline a full timeout ahead. On expiry the watcher
 * reports the stage, runs the cleanup and calls _Exit, which skips destructors. Destruction sets
 * disarmed and wakes the watcher so that join returns.
 */
#include "HangWatchdog.h"

#include <cstdio>
#include <cstdlib>

HangWatchdog::HangWatchdog (std::chrono::milliseconds timeout, std::function<void()> beforeExit)
    : stageTimeout (timeout),
      cleanup (std::move (beforeExit)),
      deadline (std::chrono::steady_clock::now() + timeout)
{
    watcher = std::thread ([this] { watch(); });
}

HangWatchdog::~HangWatchdog()
{
    {
        const std::scoped_lock lock (mutex);
        disarmed = true;
    }

    wake.notify_all();
    watcher.join();
}

void HangWatchdog::enterStage (const std::string& stage)
{
    const std::scoped_lock lock (mutex);
    currentStage = stage;
    deadline = std::chrono::steady_clock::now() + stageTimeout;
}

void HangWatchdog::watch()
{
    std::unique_lock lock (mutex);

    while (! disarmed)
    {
        // After a timeout the deadline is checked again, since enterStage may have moved it in the
        // meantime. A notified or spurious wake simply waits again on the current deadline.
        if (wake.wait_until (lock, deadline) == std::cv_status::timeout && ! disarmed && std::chrono::steady_clock::now() >= deadline)
        {
            std::fprintf (stderr, "hung: %s (no progress for %lld ms)\n", currentStage.c_str(), static_cast<long long> (stageTimeout.count()));
            std::fflush (stderr);

            if (cleanup != nullptr)
                cleanup();

            std::_Exit (1);
        }
    }
}
