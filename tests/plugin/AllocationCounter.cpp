/*
 * Replaces the test binary's global `operator new` and `delete` with `malloc`-based versions that
 * bump a thread-local count while a counter is armed. `ScopedAllocationCounter` also chains a
 * counting hook in front of the DSP library's `memoryAllocateHook`. It saves the previous hook on
 * construction and restores it on destruction. The count is thread-local, so only allocations on
 * the arming thread are seen. A lone `delete` frees with `free`, matching both allocation paths.
 */
#include "AllocationCounter.h"

#include "Algorithms/VectorLibrary.h"

#include <cassert>
#include <cstdlib>
#include <new>

namespace
{

thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;

// This is non-null only while a counter lives; the constructor's assert relies on that to allow
// one instance at a time.
MemoryAllocateHook previousAllocateHook = nullptr;

void noteAllocation() noexcept
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

void* countingAllocateHook (std::size_t bytes, std::size_t alignment)
{
    noteAllocation();
    return previousAllocateHook (bytes, alignment);
}

void* allocateOrThrow (std::size_t bytes)
{
    noteAllocation();

    // Zero bytes still get a real block, so `new` never returns null for a zero size.
    if (void* block = std::malloc (bytes == 0 ? 1 : bytes))
        return block;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t bytes, std::align_val_t alignment)
{
    noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    // The size is rounded up to a multiple of the alignment, which `aligned_alloc` requires. For
    // example, 10 bytes at 64 become 64.
    const auto rounded = (bytes + align - 1) / align * align;

    if (void* block = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return block;

    throw std::bad_alloc();
}

} // namespace

// The whole test binary allocates through these; they count only while a counter is armed on
// the calling thread. The array and nothrow forms of the standard library call these.
void* operator new (std::size_t bytes)
{
    return allocateOrThrow (bytes);
}

void* operator new (std::size_t bytes, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (bytes, alignment);
}

void operator delete (void* block) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::align_val_t) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    std::free (block);
}

ScopedAllocationCounter::ScopedAllocationCounter()
{
    assert (previousAllocateHook == nullptr);
    previousAllocateHook = memoryAllocateHook;
    memoryAllocateHook = countingAllocateHook;

    // The count is reset before counting starts, so `count` covers only this instance's lifetime.
    allocationsOnThisThread = 0;
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Counting stops before the hook is restored, so nothing is counted during teardown.
    countingOnThisThread = false;
    memoryAllocateHook = previousAllocateHook;
    previousAllocateHook = nullptr;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return allocationsOnThisThread;
}
