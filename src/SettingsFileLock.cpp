#include "SettingsFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace
{

/// The lock file opened (created when missing), or -1 when that cannot be done.
int openLockFile (const juce::File& lockFile)
{
    // Made as saving the settings file makes it, since the first save happens under the lock.
    if (lockFile.getParentDirectory().createDirectory().failed())
        return -1;

    // Reading is all `flock` needs, and it lets the lock work in a folder made read-only after
    // the file was created. A link is not followed, so the lock never creates or holds a file
    // elsewhere; not blocking, so that a FIFO in its place cannot hold up the message thread.
    const auto flags = O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = -1;

    do
        descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), flags, S_IRUSR | S_IWUSR);
    while (descriptor < 0 && errno == EINTR);

    return descriptor;
}

} // namespace

juce::File SettingsFileLock::getLockFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile)
    : descriptor (openLockFile (getLockFile (settingsFile)))
{
    if (descriptor < 0)
        return;

    const auto deadline = std::chrono::steady_clock::now() + maximumWait;

    // Asked every millisecond: a waiting `flock` has no timeout.
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            isHeldByThisLock = true;
            return;
        }

        // Anything but another holder (a file system without locks, say) will not pass by
        // waiting.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if (std::chrono::steady_clock::now() >= deadline)
            return;

        juce::Thread::sleep (1);
    }
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor < 0)
        return;

    // Let go before closing: a child the host forked meanwhile shares the open file, and the
    // lock would stay with it until it closed its copy too.
    if (isHeldByThisLock)
        ::flock (descriptor, LOCK_UN);

    ::close (descriptor);
}
