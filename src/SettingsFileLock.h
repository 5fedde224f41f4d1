#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

/// Holds the user's settings file for a read-modify-write against every other writer of it:
/// other threads of this process, another of the plug-in's binaries loaded into the same host
/// (the LV2 and the VST3 each bring their own copy of this code), and other processes (hosts
/// that scan or run plug-ins in processes of their own, or two hosts at once). Taken, the file
/// is re-read, changed and saved, then the lock is released: a change another writer saved
/// meanwhile is then part of what is saved.
///
/// The lock is a `flock` on an empty file beside the settings file ("<settings file>.lock"), in
/// the user's own settings folder, which it makes when missing. Such a lock belongs to the open
/// file rather than to the process: two locks of one process exclude each other as those of two
/// processes do, and one of them letting go leaves the other's alone. The lock file stays when
/// released: removing it could leave two writers each holding a file of that name.
///
/// The wait is bounded by `maximumWait`: a writer stuck while holding the lock (a process
/// stopped in a debugger) must not freeze the message thread. When the lock is not had by then,
/// `isHeld` is false and the caller writes unprotected, which can at worst lose a change to a
/// writer racing it: better than dropping the change for sure. Where no lock can be had at all
/// (the folder cannot be made, the lock file cannot be created in a read-only folder, the file
/// system has no locks), the constructor gives up at once, so the settings work as they would
/// without it.
///
/// Threads: any but the audio thread, since taking the lock may wait.
class SettingsFileLock
{
public:
    /// The longest a writer waits for the lock.
    static constexpr std::chrono::milliseconds maximumWait { 1000 };

    /// Takes the lock of `settingsFile`, waiting up to `maximumWait` while another holds it.
    explicit SettingsFileLock (const juce::File& settingsFile);
    ~SettingsFileLock();

    SettingsFileLock (const SettingsFileLock&) = delete;
    SettingsFileLock& operator= (const SettingsFileLock&) = delete;

    /// Whether this lock, and no other, holds the file now.
    [[nodiscard]] bool isHeld() const noexcept { return isHeldByThisLock; }

    /// The lock file of `settingsFile`: beside it, under its name with ".lock" added.
    [[nodiscard]] static juce::File getLockFile (const juce::File& settingsFile);

private:
    int descriptor = -1;
    bool isHeldByThisLock = false;
};
