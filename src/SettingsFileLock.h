#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <mutex>

/// Holds the user's settings file for a read-modify-write against every other writer of it:
/// other threads of this process and other processes (hosts that scan or run plug-ins in
/// processes of their own, or two hosts at once). Taken, the file is re-read, changed and saved,
/// then the lock is released: a change another writer saved meanwhile is then part of what is
/// saved.
///
/// Between processes this is a `juce::InterProcessLock` of the user (the empty file
/// "halvex-QUORAL-settings-<user id>.lock" in /var/tmp, else /tmp, on Linux); within the process
/// a mutex, since that lock counts a second entry by the same process as held.
///
/// The wait is bounded by `maximumWait`: a writer stuck while holding the lock (a process
/// stopped in a debugger) must not freeze the message thread. When the lock is not had by then,
/// `isHeld` is false and the caller writes unprotected, which can at worst lose a change to a
/// writer racing it: better than dropping the change for sure. (Where no lock file can be
/// opened, JUCE's lock lets every writer in, so they write unprotected too.)
///
/// Threads: any; construct and destroy on the same thread.
class SettingsFileLock
{
public:
    /// The longest a writer waits for the lock.
    static constexpr std::chrono::milliseconds maximumWait { 1000 };

    SettingsFileLock();
    ~SettingsFileLock();

    SettingsFileLock (const SettingsFileLock&) = delete;
    SettingsFileLock& operator= (const SettingsFileLock&) = delete;

    /// Whether this process and no other holds the file now.
    [[nodiscard]] bool isHeld() const noexcept { return isHeldByThisProcess; }

private:
    std::unique_lock<std::mutex> threadLock;
    juce::InterProcessLock processLock;
    bool isHeldByThisProcess = false;
};
