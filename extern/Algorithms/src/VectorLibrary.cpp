/*
 * Keeps the process-wide table of vector function pointers and the memory hooks that allocations
 * go through. initVectorLibrary fills the table during static initialisation and again when a
 * flavour is selected. The FFT planning choice is the only atomic state here.
 */
#include "Algorithms/VectorLibrary.h"

#include "VectorLibraryFlavours.h"

#include <atomic>
#include <cstdlib>
#include <new>

VectorFunctionTable vectorFunctionTable {};

// The default hook ignores the requested alignment and returns whatever malloc gives.
MemoryAllocateHook memoryAllocateHook = [] (std::size_t bytes, std::size_t) { return std::malloc (bytes); };
MemoryFreeHook memoryFreeHook = [] (void* pointer) { std::free (pointer); };

namespace
{
bool vectorLibraryInitialised = false;
int installedLevel = vectorLibraryUninitialised;
std::atomic<FftPlanning> fftPlanning { FftPlanning::measured };

// Static initialisation of the library's own objects may call through the table.
const bool initialisedAtLoad = (initVectorLibrary (-1), true);
} // namespace

void initVectorLibrary (int level)
{
    // A repeat call with -1 keeps what is installed; other calls return early only when the
    // installed level is not above the requested one.
    if (vectorLibraryInitialised && (level == -1 || installedLevel <= level))
        return;

    vectorLibraryInitialised = true;

    // Portable functions go in first, so any slot the accelerated install leaves unassigned keeps
    // a portable function.
    installPortableVectorFunctions (vectorFunctionTable);
    installedLevel = vectorLibraryPortable;

    if (level != 0)
    {
        installAcceleratedVectorFunctions (vectorFunctionTable);
        installedLevel = vectorLibraryAccelerated;
    }
}

int getInstalledVectorLibraryLevel()
{
    return installedLevel;
}

void selectVectorLibraryFlavour (VectorLibraryLevel level)
{
    // A level below the installed one always refills the table.
    initVectorLibrary (level == vectorLibraryPortable ? vectorLibraryPortable : -2);
}

void setFftPlanning (FftPlanning planning) noexcept
{
    fftPlanning.store (planning);
}

FftPlanning getFftPlanning() noexcept
{
    return fftPlanning.load();
}

void* allocateMemory (std::size_t bytes, std::size_t alignment)
{
    // A null result from the hook, including the default malloc hook, becomes std::bad_alloc
    // instead of a null return.
    if (void* pointer = memoryAllocateHook (bytes, alignment))
        return pointer;

    throw std::bad_alloc();
}

void freeMemory (void* pointer)
{
    memoryFreeHook (pointer);
}
