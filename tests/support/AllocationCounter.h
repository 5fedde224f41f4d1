#pragma once

#include <cstddef>

/// Counts the heap allocations and the lock acquisitions that the calling thread makes while an
/// instance lives, so a test can prove that an audio-thread call allocates nothing and takes no
/// lock while other threads go on as they like.
///
/// Allocations counted: every global `operator new` of the test binary (all plain, array, aligned
/// and nothrow forms are replaced in AllocationCounter.cpp), every block that the DSP library
/// takes through its memory hook, and every call of the C library's `malloc`, `calloc`,
/// `realloc`, `memalign`, `aligned_alloc` and `posix_memalign` (made by the framework's own
/// containers and by C libraries such as FFTW), through replacements in this binary or, under a
/// sanitizer, through the sanitizer's allocation hook. One allocation may pass several of these layers and count once in each: the count is
/// exact only when it is 0.
/// Locks counted: `pthread_mutex_lock`, `pthread_mutex_trylock`, `pthread_rwlock_rdlock` and
/// `pthread_rwlock_wrlock`, which every `std::mutex`, `std::shared_mutex` and condition-variable
/// wait goes through. Under ThreadSanitizer the lock functions belong to the sanitizer and are not
/// replaced; `countsLocks()` then returns false.
///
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

    /// Lock acquisitions (and attempts) on this thread since construction; always 0 when
    /// `countsLocks()` is false.
    [[nodiscard]] std::size_t lockCount() const noexcept;

    /// True when this build replaces the lock functions.
    [[nodiscard]] static bool countsLocks() noexcept;
};
