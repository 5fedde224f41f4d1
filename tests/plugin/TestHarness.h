#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

/// The plug-in tests run JUCE for real: `main` creates the process's MessageManager on the
/// test thread (which is therefore the message thread), and asynchronous deliveries happen
/// only while a test runs the message loop with the helpers below.

/// Runs the message loop until `condition` holds or `timeout` has passed; returns `condition()`.
bool runMessageLoopUntil (const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds (5));

/// Delivers every message posted before this call (the queue is first in, first out) and
/// returns. Messages that those deliveries post are left for a later call.
void dispatchPendingMessages();

/// Points HOME at a new, empty temporary folder for its lifetime, then restores HOME and
/// deletes the folder. `main` already keeps the whole process out of the real home folder;
/// this gives each test a clean one.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome();
    ~ScopedTemporaryHome();

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

private:
    std::filesystem::path folder;
    std::string previousHome;
};
