#include "AllocationCounter.h"

#include "Algorithms/VectorLibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cassert>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread_local values need no dynamic initialisation, so reading them inside an
// allocation function cannot itself allocate.
thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t locksOnThisThread = 0;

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

void* tryAllocate (std::size_t bytes) noexcept
{
    noteAllocation();
    return std::malloc (bytes == 0 ? 1 : bytes);
}

void* tryAllocateAligned (std::size_t bytes, std::align_val_t alignment) noexcept
{
    noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (bytes + align - 1) / align * align;
    return std::aligned_alloc (align, rounded == 0 ? align : rounded);
}

void* allocateOrThrow (std::size_t bytes)
{
    if (void* block = tryAllocate (bytes))
        return block;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t bytes, std::align_val_t alignment)
{
    if (void* block = tryAllocateAligned (bytes, alignment))
        return block;

    throw std::bad_alloc();
}
} // namespace

// The whole test binary allocates through these; they count only while a counter is armed on
// the calling thread.
void* operator new (std::size_t bytes) { return allocateOrThrow (bytes); }
void* operator new[] (std::size_t bytes) { return allocateOrThrow (bytes); }
void* operator new (std::size_t bytes, const std::nothrow_t&) noexcept { return tryAllocate (bytes); }
void* operator new[] (std::size_t bytes, const std::nothrow_t&) noexcept { return tryAllocate (bytes); }
void* operator new (std::size_t bytes, std::align_val_t alignment) { return allocateAlignedOrThrow (bytes, alignment); }
void* operator new[] (std::size_t bytes, std::align_val_t alignment) { return allocateAlignedOrThrow (bytes, alignment); }
void* operator new (std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept { return tryAllocateAligned (bytes, alignment); }
void* operator new[] (std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept { return tryAllocateAligned (bytes, alignment); }

void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }

// The C library's allocation functions, which the framework (and C code) call directly. The
// sanitizers replace them with their own and offer a hook instead; otherwise this binary's
// versions count and hand over to the C library's own allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                         void (*freeHook) (const volatile void*));

namespace
{
void countMalloc (const volatile void*, std::size_t) noexcept { noteAllocation(); }
void ignoreFree (const volatile void*) noexcept {}

// Installed during static initialisation, before the tests start any thread.
[[maybe_unused]] const int numMallocHooks = __sanitizer_install_malloc_and_free_hooks (countMalloc, ignoreFree);
} // namespace
#else
extern "C"
{
void* __libc_malloc (std::size_t bytes);
void* __libc_calloc (std::size_t count, std::size_t bytes);
void* __libc_realloc (void* block, std::size_t bytes);
void* __libc_memalign (std::size_t alignment, std::size_t bytes);

void* malloc (std::size_t bytes) noexcept
{
    noteAllocation();
    return __libc_malloc (bytes);
}

void* calloc (std::size_t count, std::size_t bytes) noexcept
{
    noteAllocation();
    return __libc_calloc (count, bytes);
}

void* realloc (void* block, std::size_t bytes) noexcept
{
    noteAllocation();
    return __libc_realloc (block, bytes);
}

void* memalign (std::size_t alignment, std::size_t bytes) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, bytes);
}

void* aligned_alloc (std::size_t alignment, std::size_t bytes) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, bytes);
}

int posix_memalign (void** block, std::size_t alignment, std::size_t bytes) noexcept
{
    noteAllocation();

    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    *block = __libc_memalign (alignment, bytes);
    return *block == nullptr && bytes != 0 ? ENOMEM : 0;
}
}
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool replacesLockFunctions = false;
#else
constexpr bool replacesLockFunctions = true;

namespace
{
/// The lock function that this binary's replacement hides: the C library's, found once by name.
/// The C library resolves names under its own internal lock, so looking one up never comes back
/// here.
template <typename Lockable>
class NextLockFunction
{
public:
    using Function = int (*) (Lockable*);

    // Constant-initialised, so that locks taken by other files' static initialisers, which may run
    // before this file's, already find the name.
    explicit constexpr NextLockFunction (const char* nameToFind) noexcept
        : name (nameToFind)
    {
    }

    int operator() (Lockable* lockable) noexcept
    {
        if (countingOnThisThread)
            ++locksOnThisThread;

        auto function = resolved.load (std::memory_order_acquire);

        if (function == nullptr)
        {
            function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
            resolved.store (function, std::memory_order_release);
        }

        return function (lockable);
    }

private:
    const char* name;
    std::atomic<Function> resolved { nullptr };
};

constinit NextLockFunction<pthread_mutex_t> nextMutexLock { "pthread_mutex_lock" };
constinit NextLockFunction<pthread_mutex_t> nextMutexTryLock { "pthread_mutex_trylock" };
constinit NextLockFunction<pthread_rwlock_t> nextReadLock { "pthread_rwlock_rdlock" };
constinit NextLockFunction<pthread_rwlock_t> nextWriteLock { "pthread_rwlock_wrlock" };
} // namespace

// Every lock taken in this binary passes through these, counts while a counter is armed on the
// calling thread, and then behaves exactly as the C library's own.
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept { return nextMutexLock (mutex); }
int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept { return nextMutexTryLock (mutex); }
int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept { return nextReadLock (lock); }
int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept { return nextWriteLock (lock); }
}
#endif

ScopedAllocationCounter::ScopedAllocationCounter()
{
    assert (previousAllocateHook == nullptr);
    previousAllocateHook = memoryAllocateHook;
    memoryAllocateHook = countingAllocateHook;

    allocationsOnThisThread = 0;
    locksOnThisThread = 0;
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingOnThisThread = false;
    memoryAllocateHook = previousAllocateHook;
    previousAllocateHook = nullptr;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return allocationsOnThisThread;
}

std::size_t ScopedAllocationCounter::lockCount() const noexcept
{
    return locksOnThisThread;
}

bool ScopedAllocationCounter::countsLocks() noexcept
{
    return replacesLockFunctions;
}
