#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/// Ends the test process when a stage of a test does not finish in time: a test that meets a
/// hang (a window that never closes, a message thread that never returns) then fails at once
/// with the stage it hung in, instead of waiting for the test runner's timeout.
///
/// On expiry it prints "hung: <stage>", runs `beforeExit` (cleanup that destructors would have
/// done) and ends the process with exit code 1. Disarmed by destruction.
/// Threads: construction, `enterStage` and destruction on the test thread; the watch runs on a
/// thread of its own.
class HangWatchdog
{
public:
    HangWatchdog (std::chrono::milliseconds timeout, std::function<void()> beforeExit);
    ~HangWatchdog();

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;

    /// Names the stage the test is in now, and gives it the whole timeout afresh.
    void enterStage (const std::string& stage);

private:
    void watch();

    const std::chrono::milliseconds stageTimeout;
    const std::function<void()> cleanup;
    std::mutex mutex;
    std::condition_variable wake;
    std::string currentStage = "starting";
    std::chrono::steady_clock::time_point deadline;
    bool disarmed = false;
    std::thread watcher;
};
