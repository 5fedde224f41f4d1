/*
 * Runs the portable flavour's real FFT on the portable kernel. init allocates the window, the
 * packed scratch, the kernel's work area and table, and an N-float inverse buffer, then fills the
 * window. forward pads and windows the block in place in out and transforms it there. inverse
 * transforms a copy, so the caller's spectrum stays unchanged, and doubles blockSize samples of
 * the result. The set-up calls have nothing to make, because the kernel keeps its tables in the
 * instance's own arrays.
 */
#include "ChvxfFFTGen.h"

#include "PortableRealFft.h"

#include <cstring>
#include <initializer_list>

namespace
{
template <typename Element>
Element* allocateArray (int count)
{
    return static_cast<Element*> (allocateMemory (static_cast<std::size_t> (count) * sizeof (Element), 16));
}
} // namespace

int ChvxfFFTGen::createInstance (ChvxfFFT_If** instance, int blockSize, int zeroPadFactor, int windowType)
{
    return createInstanceOf<ChvxfFFTGen> (instance, blockSize, zeroPadFactor, windowType);
}

int ChvxfFFTGen::destroyInstance (ChvxfFFT_If** instance)
{
    return destroyInstanceOf<ChvxfFFTGen> (instance);
}

ChvxfFFTGen::ChvxfFFTGen (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse) noexcept
    : ChvxfFFT_If (fftSizeToUse, blockSizeToUse), windowType (windowTypeToUse)
{
}

ChvxfFFTGen::~ChvxfFFTGen()
{
    // Only this class's three arrays are freed here; the window and packed scratch are freed by
    // the base destructor, which runs afterwards.
    for (void* block : { static_cast<void*> (workBuffer), static_cast<void*> (table), static_cast<void*> (workArea) })
        if (block != nullptr)
            freeMemory (block);
}

void ChvxfFFTGen::init()
{
    allocateWindow();
    allocatePackedScratch();
    workArea = allocateArray<int> (portableRealFftWorkAreaSize (fftSize));
    // The kernel reads this entry to see that its tables are not yet built, so it must be zero
    // before the first transform.
    workArea[0] = 0;
    table = allocateArray<float> (portableRealFftTableSize (fftSize));
    workBuffer = allocateArray<float> (fftSize);
    fillWindow (windowType);
}

int ChvxfFFTGen::createSetup()
{
    return 0;
}

void ChvxfFFTGen::destroySetup()
{
}

void ChvxfFFTGen::forward (float* out, const float* in)
{
    // The copy is skipped when in and out are the same array, which is how forward transforms in
    // place.
    if (out != in)
        std::memmove (out, in, static_cast<std::size_t> (blockSize) * sizeof (float));

    // This zero-pads samples blockSize to N - 1, so with zeroPadFactor 1 nothing is cleared.
    vectorFunctionTable.clear (out + blockSize, fftSize - blockSize);

    if (windowType != 0)
        vectorFunctionTable.multiply (out, window, blockSize);

    portableRealFft (fftSize, 1, out, workArea, table);
}

void ChvxfFFTGen::inverse (float* out, const float* in)
{
    // The kernel works in place, so the copy keeps in unchanged as the contract requires.
    std::memcpy (workBuffer, in, static_cast<std::size_t> (fftSize) * sizeof (float));
    portableRealFft (fftSize, -1, workBuffer, workArea, table);

    // The kernel returns N/2 times the frame; both classes return N times it.
    std::memcpy (out, workBuffer, static_cast<std::size_t> (blockSize) * sizeof (float));
    vectorFunctionTable.scale (out, blockSize, 2.0f);
}
