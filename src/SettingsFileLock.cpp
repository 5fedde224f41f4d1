#include "SettingsFileLock.h"

#include <unistd.h>

namespace
{

std::mutex& lockOfThisProcess()
{
    static std::mutex mutex;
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

    // Both are asked every millisecond: the inter-process lock's own timeout asks every 10 ms,
    // and a timed mutex waits in a call that ThreadSanitizer cannot see.
    for (;;)
    {
        if ((threadLock.owns_lock() || threadLock.try_lock()) && processLock.enter (0))
        {
            isHeldByThisProcess = true;
            return;
        }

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
