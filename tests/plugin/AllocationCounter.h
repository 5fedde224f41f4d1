#pragma once

#include <cstddef>

/// Counts the heap allocations that the calling thread makes while an instance lives: every
/// global `operator new` of the test binary (replaced in AllocationCounter.cpp) and every block
/// that the DSP library takes through its memory hook. Other threads are not counted, so a test
/// can prove that an audio-thread call allocates nothing while the message thread goes on.
/// One instance at a time per process; create and destroy it on the same thread.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /// Allocations on this thread since construction.
    [[nodiscard]] std::size_t count() const noexcept;
};
