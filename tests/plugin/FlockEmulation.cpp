/*
 * Replaces the C library's `flock` for the test process and picks its behaviour from one atomic
 * mode: `localDisk` passes the call straight to the kernel, `nfsRecordLock` turns it into an
 * `fcntl` lock over the whole file, and `noLocks` fails with ENOLCK. `ScopedFlockEmulation` sets
 * the mode and, on destruction, sets `localDisk` rather than the previous mode, so scopes do not
 * nest.
 */
#include "FlockEmulation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace
{

// Atomic because every `flock` call reads it, possibly on threads other than the one that sets it.
std::atomic<FlockEmulation> currentEmulation { FlockEmulation::localDisk };

/// As the NFS client turns a `flock` into a lock of the whole file on the server.
int lockAsRecord (int descriptor, int operation)
{
    // Zero-initialised, so `l_start` and `l_len` are 0, which `fcntl` takes as the whole file,
    // however far it grows.
    struct flock record {};
    // LOCK_UN wins over LOCK_EX, and anything else becomes a read lock: LOCK_EX | LOCK_NB gives
    // F_WRLCK.
    record.l_type = (operation & LOCK_UN) != 0 ? F_UNLCK : (operation & LOCK_EX) != 0 ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;

    const auto result = ::fcntl (descriptor, (operation & LOCK_NB) != 0 ? F_SETLK : F_SETLKW, &record);

    // `fcntl` reports a conflicting lock as EACCES or EAGAIN, where `flock` callers expect
    // EWOULDBLOCK; other errors, EBADF among them, pass through.
    if (result != 0 && (errno == EACCES || errno == EAGAIN))
        errno = EWOULDBLOCK;

    return result;
}

} // namespace

extern "C" int flock (int descriptor, int operation) noexcept
{
    switch (currentEmulation.load())
    {
        case FlockEmulation::nfsRecordLock:
            return lockAsRecord (descriptor, operation);

        case FlockEmulation::noLocks:
            errno = ENOLCK;
            return -1;

        case FlockEmulation::localDisk:
            break;
    }

    // Goes to the kernel by number because the name `flock` now refers to this function, and
    // calling it would recurse.
    return static_cast<int> (::syscall (SYS_flock, descriptor, operation));
}

juce::String toArgument (FlockEmulation emulation)
{
    switch (emulation)
    {
        case FlockEmulation::nfsRecordLock: return "nfs-record-lock";
        case FlockEmulation::noLocks:       return "no-locks";
        case FlockEmulation::localDisk:     break;
    }

    return "local-disk";
}

FlockEmulation flockEmulationFromArgument (const juce::String& argument)
{
    // `localDisk` is left out because it is the answer for any other string, "local-disk"
    // included.
    for (const auto emulation : { FlockEmulation::nfsRecordLock, FlockEmulation::noLocks })
        if (argument == toArgument (emulation))
            return emulation;

    return FlockEmulation::localDisk;
}

ScopedFlockEmulation::ScopedFlockEmulation (FlockEmulation emulation)
{
    currentEmulation.store (emulation);
}

ScopedFlockEmulation::~ScopedFlockEmulation()
{
    currentEmulation.store (FlockEmulation::localDisk);
}
