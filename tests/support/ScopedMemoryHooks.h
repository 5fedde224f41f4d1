#pragma once

#include "Algorithms/VectorLibrary.h"

#include <cstddef>
#include <cstdlib>

/// Replaces the DSP library's memory hooks for one scope and puts the previous ones back at its
/// end, also when a failed assertion leaves the scope early. A null hook keeps the installed one.
/// One thread at a time; nothing else may change the hooks meanwhile.
class ScopedMemoryHooks
{
public:
    explicit ScopedMemoryHooks (MemoryAllocateHook allocate, MemoryFreeHook release = nullptr) noexcept
    {
        if (allocate != nullptr)
            memoryAllocateHook = allocate;

        if (release != nullptr)
            memoryFreeHook = release;
    }

    ~ScopedMemoryHooks()
    {
        memoryAllocateHook = previousAllocate;
        memoryFreeHook = previousFree;
    }

    ScopedMemoryHooks (const ScopedMemoryHooks&) = delete;
    ScopedMemoryHooks& operator= (const ScopedMemoryHooks&) = delete;

private:
    MemoryAllocateHook previousAllocate = memoryAllocateHook;
    MemoryFreeHook previousFree = memoryFreeHook;
};

/// Counts the blocks that the DSP library takes and gives back through its memory hooks while it
/// lives. One instance at a time, and no other thread may use the library meanwhile.
class ScopedLibraryMemoryCounter
{
public:
    ScopedLibraryMemoryCounter() noexcept
    {
        numAllocations = 0;
        numReleases = 0;
    }

    [[nodiscard]] int allocations() const noexcept { return numAllocations; }
    [[nodiscard]] int releases() const noexcept { return numReleases; }

private:
    static void* allocate (std::size_t bytes, std::size_t)
    {
        ++numAllocations;
        return std::malloc (bytes);
    }

    static void release (void* pointer)
    {
        ++numReleases;
        std::free (pointer);
    }

    static inline int numAllocations = 0;
    static inline int numReleases = 0;

    ScopedMemoryHooks hooks { allocate, release };
};
