#include "SettingsFileLock.h"

#include <unistd.h>

namespace
{

std::timed_mutex& lockOfThisProcess()
{
    static std::timed_mutex mutex;
    return mutex;
}

/// One lock per user: lock files are never deleted, so one per settings path would pile up
/// (every test makes a settings folder of its own), and writers of different files sharing a
/// lock only take turns.
juce::String lockName()
{
    return "halvex-QUORAL-settings-" + juce::String (static_cast<juce::uint64> (::getuid())) + ".lock";
}

} // namespace

SettingsFileLock::SettingsFileLock()
    : threadLock (lockOfThisProcess(), std::defer_lock),
      processLock (lockName())
{
    const auto deadline = std::chrono::steady_clock::now() + maximumWait;

    if (! threadLock.try_lock_until (deadline))
        return;

    // Asked every millisecond rather than with the lock's own timeout, which asks every 10 ms:
    // writers that take turns wait a tenth as long.
    while (! (isHeldByThisProcess = processLock.enter (0)))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return;

        juce::Thread::sleep (1);
    }
}

SettingsFileLock::~SettingsFileLock()
{
    if (isHeldByThisProcess)
        processLock.exit();
}
