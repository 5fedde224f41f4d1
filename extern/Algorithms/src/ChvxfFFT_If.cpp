/*
 * Holds what both FFT flavours share: the size check, aligned operator new and delete, window
 * allocation and filling, and the split and interleaved forms built on the flavour's packed
 * forward and inverse. The split and interleaved methods go through packedScratch and reach each
 * bin through the vector table's realIndex and imagIndex slots, so the same loops serve either
 * packed order. Because they and forward or inverse write that shared scratch, calls on one
 * instance must not overlap. setWindow also records whether the window is all ones.
 */
#include "ChvxfFFT_If.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

// Largest transform whose float count still fits the library's 32-bit counts, with room for the
// portable class's table of 5N/4 + 1 floats.
constexpr int largestFftSize = 1 << 30;

bool isPositivePowerOfTwo (int n) noexcept
{
    // n & (n - 1) clears the lowest set bit, so it is zero only for a single set bit: 8 & 7 = 0,
    // but 12 & 11 = 8.
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

ChvxfFFT_If::ChvxfFFT_If (int fftSizeToUse, int blockSizeToUse) noexcept
    : fftSize (fftSizeToUse), blockSize (blockSizeToUse)
{
}

ChvxfFFT_If::~ChvxfFFT_If()
{
    vectorFunctionTable.free (&packedScratch);
    vectorFunctionTable.free (&window);
}

void* ChvxfFFT_If::operator new (std::size_t bytes)
{
    return allocateMemory (bytes, 16);
}

void ChvxfFFT_If::operator delete (void* pointer) noexcept
{
    freeMemory (pointer);
}

bool ChvxfFFT_If::isSupportedSize (int blockSizeToUse, int zeroPadFactor) noexcept
{
    // Dividing instead of multiplying keeps the check from overflowing int: blockSize 1024 allows
    // zeroPadFactor up to 2^20, so N stays at or below 2^30. The % 4 test rejects 1 and 2, the
    // only powers of two below 4.
    return isPositivePowerOfTwo (blockSizeToUse) && blockSizeToUse % 4 == 0
        && isPositivePowerOfTwo (zeroPadFactor) && zeroPadFactor <= largestFftSize / blockSizeToUse;
}

void ChvxfFFT_If::allocateWindow()
{
    window = vectorFunctionTable.allocate (blockSize);
    vectorFunctionTable.clear (window, blockSize);
}

void ChvxfFFT_If::allocatePackedScratch()
{
    packedScratch = vectorFunctionTable.allocate (fftSize);
}

void ChvxfFFT_If::setWindow (const float* newWindow) noexcept
{
    if (newWindow != nullptr)
        std::memcpy (window, newWindow, static_cast<std::size_t> (blockSize) * sizeof (float));
    else
        vectorFunctionTable.clear (window, blockSize);

    // Recomputed on every call; a null window leaves zeros, so this becomes false.
    windowAllOnes = std::all_of (window, window + blockSize, [] (float value) { return value == 1.0f; });
}

void ChvxfFFT_If::forwardSplit (float* re, float* im, const float* in, int numBins)
{
    const int half = fftSize / 2;
    const int numComplexBins = std::min (numBins, half);
    forward (packedScratch, in);

    if (numBins <= 0)
        return;

    re[0] = packedScratch[vectorFunctionTable.realIndex (0)];
    im[0] = 0.0f;

    // The loop stops below half, so it never touches the Nyquist slot. Example N = 8, numBins 5: k
    // runs 1 to 3, then re[4] takes the Nyquist value.
    for (int k = 1; k < numComplexBins; ++k)
    {
        re[k] = packedScratch[vectorFunctionTable.realIndex (k)];
        im[k] = packedScratch[vectorFunctionTable.imagIndex (k, half)];
    }

    // The Nyquist value sits where DC's imaginary part would.
    if (numBins > half)
    {
        re[half] = packedScratch[vectorFunctionTable.imagIndex (0, half)];
        im[half] = 0.0f;
    }
}

void ChvxfFFT_If::forwardInterleaved (float* bins, const float* in)
{
    const int half = fftSize / 2;
    forward (packedScratch, in);

    bins[0] = packedScratch[vectorFunctionTable.realIndex (0)];
    bins[1] = 0.0f;

    for (int k = 1; k < half; ++k)
    {
        bins[2 * k] = packedScratch[vectorFunctionTable.realIndex (k)];
        bins[2 * k + 1] = packedScratch[vectorFunctionTable.imagIndex (k, half)];
    }

    // The Nyquist value sits where DC's imaginary part would.
    bins[2 * half] = packedScratch[vectorFunctionTable.imagIndex (0, half)];
    bins[2 * half + 1] = 0.0f;
}

void ChvxfFFT_If::inverseSplit (float* out, const float* re, const float* im, float scale, int numBins)
{
    const int half = fftSize / 2;
    const int numComplexBins = std::min (numBins, half);
    // Clearing first is what makes the bins from numBins on count as zero, and it keeps stale
    // values out of the spectrum.
    vectorFunctionTable.clear (packedScratch, fftSize);

    if (numBins > 0)
        packedScratch[vectorFunctionTable.realIndex (0)] = re[0] * scale;

    for (int k = 1; k < numComplexBins; ++k)
    {
        packedScratch[vectorFunctionTable.realIndex (k)] = re[k] * scale;
        packedScratch[vectorFunctionTable.imagIndex (k, half)] = im[k] * scale;
    }

    if (numBins > half)
        packedScratch[vectorFunctionTable.imagIndex (0, half)] = re[half] * scale;

    inverse (out, packedScratch);
}

void ChvxfFFT_If::fillWindow (int windowType) noexcept
{
    const int size = blockSize;
    const auto sizePlusOne = static_cast<float> (size + 1);
    const auto sizeMinusOne = static_cast<float> (size - 1);

    for (int i = 0; i < size; ++i)
    {
        const auto index = static_cast<float> (i);

        switch (windowType)
        {
            case 0: window[i] = 1.0f; break;
            // Sine and Hann use (i + 1) / (B + 1), so neither end reaches zero. Example B = 4,
            // Hann at i = 0: 0.5 (1 - cos(2 pi / 5)) is about 0.345. Hamming and Blackman use i /
            // (B - 1), so both ends sit at the window's minimum.
            case 1: window[i] = std::sin (pi * (index + 1.0f) / sizePlusOne); break;
            case 2: window[i] = 0.5f * (1.0f - std::cos (twoPi * (index + 1.0f) / sizePlusOne)); break;
            case 3: window[i] = 0.54f - 0.46f * std::cos (twoPi * index / sizeMinusOne); break;
            case 4:
                window[i] = 0.42f - 0.5f * std::cos (twoPi * index / sizeMinusOne)
                          + 0.08f * std::cos (2.0f * twoPi * index / sizeMinusOne);
                break;
            case 5:
            case 6:
                // Only first-half iterations write, each setting slot i and its mirror B - 1 - i;
                // second-half iterations do nothing. Example B = 8, i = 3: rise is 6/7, stored at
                // slots 3 and 4.
                if (i < size / 2)
                {
                    const float rise = 2.0f * index / sizeMinusOne;
                    window[i] = window[size - 1 - i] = windowType == 5 ? rise : rise * rise;
                }
                break;
            case 7: window[i] = 0.0f; break;
            // An unknown type returns at i = 0, before any write, so the window keeps its earlier
            // values.
            default: return;
        }
    }
}

int ChvxfFFT_If::log2Ceil (int n) noexcept
{
    int log2 = 0;

    // The cap at 31 keeps 1 << log2 in range. Example n = 5: 1, 2 and 4 are below 5, so the result
    // is 3. Any n above 2^30 stops at 31.
    while (log2 < 31 && (1 << log2) < n)
        ++log2;

    return log2;
}
