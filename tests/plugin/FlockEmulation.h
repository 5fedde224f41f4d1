#pragma once

#include <juce_core/juce_core.h>

/// How `flock` behaves in this test process: as on a local disk, or as on the file systems where
/// it is not what it is on a local disk.
enum class FlockEmulation
{
    localDisk,
    /// NFS: a whole-file record lock (`fcntl`), which belongs to the process rather than to the
    /// open file, and which a descriptor opened for reading only cannot take (EBADF).
    nfsRecordLock,
    /// An NFS mount without locking: every lock fails with ENOLCK.
    noLocks,
};

/// The emulation as a command-line argument, and back (`localDisk` for anything else).
[[nodiscard]] juce::String toArgument (FlockEmulation emulation);
[[nodiscard]] FlockEmulation flockEmulationFromArgument (const juce::String& argument);

/// Makes every `flock` of this process (the test binary defines `flock`, which takes the place
/// of the C library's for all the code linked into it) behave as `emulation` says while it
/// lives. Threads: make and destroy on the test's thread while no lock is held.
class ScopedFlockEmulation
{
public:
    explicit ScopedFlockEmulation (FlockEmulation emulation);
    ~ScopedFlockEmulation();

    ScopedFlockEmulation (const ScopedFlockEmulation&) = delete;
    ScopedFlockEmulation& operator= (const ScopedFlockEmulation&) = delete;
};
