#include "SettingsFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace
{

/// The lock of the instances of this copy of the code in this process.
std::timed_mutex& processWideLock()
{
    static std::timed_mutex lock;
    return lock;
}

int openLockFileWith (const juce::File& lockFile, int accessMode)
{
    // A link is not followed, so the lock never creates or holds a file elsewhere; not blocking,
    // so that a FIFO in its place cannot hold up the message thread.
    const auto flags = accessMode | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = -1;

    do
        descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), flags, S_IRUSR | S_IWUSR);
    while (descriptor < 0 && errno == EINTR);

    return descriptor;
}

/// The lock file opened (created when missing), or -1 when that cannot be done.
int openLockFile (const juce::File& lockFile)
{
    // Made as saving the settings file makes it, since the first save happens under the lock.
    if (lockFile.getParentDirectory().createDirectory().failed())
        return -1;

    // For writing, which NFS's emulation of `flock` needs; a local `flock` needs reading only,
    // which still works on a file system mounted read-only or a lock file made read-only.
    const auto descriptor = openLockFileWith (lockFile, O_RDWR);

    if (descriptor < 0 && (errno == EACCES || errno == EROFS))
        return openLockFileWith (lockFile, O_RDONLY);

    return descriptor;
}

} // namespace

juce::File SettingsFileLock::getLockFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile)
    : processLock (processWideLock(), std::defer_lock)
{
    const auto deadline = std::chrono::steady_clock::now() + maximumWait;

    if (! processLock.try_lock_until (deadline))
        return;

    descriptor = openLockFile (getLockFile (settingsFile));

    if (descriptor < 0)
    {
        processLock.unlock();
        return;
    }

    // Asked every millisecond: a waiting `flock` has no timeout.
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            isFileLockHeld = true;
            isHeldByThisLock = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            // No file lock on this file system (ENOLCK, or EBADF where it is emulated and the
            // file could be opened for reading only): waiting would not change that.
            isHeldByThisLock = true;
            return;
        }

        if (std::chrono::steady_clock::now() >= deadline)
        {
            processLock.unlock();
            return;
        }

        juce::Thread::sleep (1);
    }
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor < 0)
        return;

    // Let go before closing: a child the host forked meanwhile shares the open file, and the
    // lock would stay with it until it closed its copy too.
    if (isFileLockHeld)
        ::flock (descriptor, LOCK_UN);

    ::close (descriptor);
}
