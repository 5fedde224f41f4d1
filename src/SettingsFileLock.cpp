#include "SettingsFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace
{

/// The lock of the instances of this copy of the code in this process.
std::mutex& processWideLock()
{
    static std::mutex lock;
    return lock;
}

/// Asks `tryOnce` every millisecond until it succeeds (true) or `deadline` has passed (false).
/// Neither lock has a wait with a time limit that every checker sees: a waiting `flock` has
/// none, and ThreadSanitizer does not see a timed mutex's timed wait take the mutex.
template <typename TryOnce>
bool tryUntil (std::chrono::steady_clock::time_point deadline, TryOnce&& tryOnce)
{
    for (;;)
    {
        if (tryOnce())
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }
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

enum class FileLockAttempt
{
    taken,
    heldByAnother,
    // No file lock on this file system (ENOLCK, or EBADF where it is emulated and the file could
    // be opened for reading only): waiting would not change that.
    unsupported,
};

FileLockAttempt tryFileLock (int descriptor)
{
    if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        return FileLockAttempt::taken;

    return errno == EWOULDBLOCK || errno == EINTR ? FileLockAttempt::heldByAnother : FileLockAttempt::unsupported;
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

    if (! tryUntil (deadline, [this] { return processLock.try_lock(); }))
        return;

    descriptor = openLockFile (getLockFile (settingsFile));

    if (descriptor < 0)
    {
        processLock.unlock();
        return;
    }

    auto attempt = FileLockAttempt::heldByAnother;
    tryUntil (deadline, [this, &attempt]
    {
        attempt = tryFileLock (descriptor);
        return attempt != FileLockAttempt::heldByAnother;
    });

    isFileLockHeld = attempt == FileLockAttempt::taken;

    // Without a file lock to be had, the process's own instances still exclude each other.
    if (attempt == FileLockAttempt::heldByAnother)
        processLock.unlock();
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
