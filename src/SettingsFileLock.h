#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <mutex>

/// Holds the user's settings file for a read-modify-write against every other writer of it:
/// other threads of this process, another of the plug-in's binaries loaded into the same host
/// (the LV2 and the VST3 each bring their own copy of this code), and other processes (hosts
/// that scan or run plug-ins in processes of their own, or two hosts at once). Taken, the file
/// is re-read, changed and saved, then the lock is released: a change another writer saved
/// meanwhile is then part of what is saved.
///
/// It is two locks, taken in this order and let go in the other:
/// - a lock inside this copy of the code, which excludes the instances of this binary in this
///   process whatever the file system does;
/// - a `flock` on an empty file beside the settings file ("<settings file>.lock"), in the user's
///   own settings folder, which it makes when missing. On a local disk such a lock belongs to
///   the open file rather than to the process: two locks of one process exclude each other as
///   those of two processes do (another binary's copy of this code included), and one of them
///   letting go leaves the other's alone. NFS emulates it with a whole-file record lock, which
///   excludes other processes (on any machine) but not this process's own locks, and which needs
///   the file open for writing: the file is opened so, and read-only only where writing is
///   refused. The lock file stays when released: removing it could leave two writers each
///   holding a file of that name.
///
/// Where the file system has no locks for the file (`flock` fails for another reason than a
/// holder, as on an NFS mount without locking), only the first lock is had: the process's own
/// instances still exclude each other, other processes are not excluded (`excludesOtherProcesses`
/// is false).
///
/// The wait is bounded by `maximumWait`: a writer stuck while holding the lock (a process
/// stopped in a debugger) must not freeze the message thread. When the lock is not had by then,
/// `isHeld` is false and the caller writes unprotected, which can at worst lose a change to a
/// writer racing it: better than dropping the change for sure. Where no lock file can be had at
/// all (the folder cannot be made, the lock file cannot be created in a read-only folder, a link
/// stands in its place), the constructor gives up at once, so the settings work as they would
/// without it.
///
/// Threads: any but the audio thread, since taking the lock may wait; made and destroyed on the
/// same thread (the first lock belongs to the thread that took it).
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

    /// Whether this lock, and no other, holds the file now (against other processes too only
    /// where `excludesOtherProcesses`).
    [[nodiscard]] bool isHeld() const noexcept { return processLock.owns_lock(); }

    /// Whether the file lock is held as well, which keeps other processes out.
    [[nodiscard]] bool excludesOtherProcesses() const noexcept { return isFileLockHeld; }

    /// The lock file of `settingsFile`: beside it, under its name with ".lock" added.
    [[nodiscard]] static juce::File getLockFile (const juce::File& settingsFile);

private:
    std::unique_lock<std::mutex> processLock;
    int descriptor = -1;
    bool isFileLockHeld = false;
};
