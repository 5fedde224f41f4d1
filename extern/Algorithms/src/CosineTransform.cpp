#include "Algorithms/CosineTransform.h"

#include "Algorithms/VectorLibrary.h"
#include "ChvxfFFT_If.h"
#include "TargetClones.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int lanes = 8;

/// A block of eight floats, for the running sums (which the vectoriser does not form itself).
/// The same operations on every instruction set: the default build lowers them to its narrower
/// vectors.
typedef float Block __attribute__ ((vector_size (8 * sizeof (float))));

/// The folded pairs k = 1 ... count - 1 (and M - k) of x, with x[M - k] = 0 for every one of them
/// when `mirrorIsZero`: y[k] = t1 - sines[k] t2 and y[M - k] = t1 + sines[k] t2, where
/// t1 = x[k] + x[M - k] and t2 = x[k] - x[M - k]. Returns the sum of cosines[k] t2, added in
/// `lanes` interleaved partial sums (term k in lane (k - 1) mod lanes), pairwise at the end. A
/// zero pair gives +0 to y and to its lane, so leaving out the pairs after count changes nothing.
/// The sum has a loop of its own, so that both loops vectorise.
template <bool mirrorIsZero>
[[gnu::always_inline]] inline float foldPairs (float* y, const float* x, const float* sines, const float* cosines, int length, int count) noexcept
{
    const auto mirrorOf = [x, length] (int k) { return mirrorIsZero ? 0.0f : x[length - k]; };

    for (int k = 1; k < count; ++k)
    {
        const float t1 = x[k] + mirrorOf (k);
        const float t2 = x[k] - mirrorOf (k);
        y[k] = t1 - sines[k] * t2;
        y[length - k] = t1 + sines[k] * t2;
    }

    float partial[lanes] = {};
    int k = 1;

    for (; k + lanes <= count; k += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += cosines[k + lane] * (x[k + lane] - mirrorOf (k + lane));

    for (int lane = 0; k < count; ++k, ++lane)
        partial[lane] += cosines[k] * (x[k] - mirrorOf (k));

    for (int width = lanes / 2; width > 0; width /= 2)
        for (int lane = 0; lane < width; ++lane)
            partial[lane] += partial[lane + width];

    return partial[0];
}

/// The M points the FFT takes from x[0 ... M] (M = length); returns out[1].
HALVEX_TARGET_CLONES float foldWhole (float* y, const float* x, const float* sines, const float* cosines, int length) noexcept
{
    const int middle = length / 2;
    y[0] = x[0] + x[length];
    y[middle] = x[middle] + x[middle];
    return (x[0] - x[length]) + foldPairs<false> (y, x, sines, cosines, length, middle);
}

/// foldWhole of x[0 ... count - 1] followed by zeros, for count (at least 1) at most M / 2.
HALVEX_TARGET_CLONES float foldLeading (float* y, const float* x, const float* sines, const float* cosines, int length, int count) noexcept
{
    y[0] = x[0] + 0.0f;
    std::memset (y + count, 0, static_cast<std::size_t> (length - 2 * count + 1) * sizeof (float));
    return (x[0] - 0.0f) + foldPairs<true> (y, x, sines, cosines, length, count);
}

/// sums += sums with its lanes moved up by `distance`, zeros coming in: one step of the tree.
template <int distance>
[[gnu::always_inline]] inline void addMovedUp (Block& sums) noexcept
{
    typedef int Indices __attribute__ ((vector_size (8 * sizeof (int))));
    const Indices indices { 0 - distance, 1 - distance, 2 - distance, 3 - distance, 4 - distance, 5 - distance, 6 - distance, 7 - distance };
    const Indices fromZeros = indices < 0;
    const Block zeros {};
    // Negative indices pick lane 8 + i of the zeros.
    sums += __builtin_shuffle (sums, zeros, (indices & 7) | (fromZeros & 8));
}

/// The odd outputs of one block of eight: pairs = out[2p ... 2p + 15] for the block's first p,
/// whose odd lanes hold the imaginary parts d of the spectrum; they become running - (d[first] +
/// ... + d[p]), summed as a tree within the block, and running becomes the block's last value.
[[gnu::always_inline]] inline void sumBlock (float* pairs, Block& running) noexcept
{
    Block low, high;
    std::memcpy (&low, pairs, sizeof (Block));
    std::memcpy (&high, pairs + lanes, sizeof (Block));

    typedef int Indices __attribute__ ((vector_size (8 * sizeof (int))));
    Block sums = __builtin_shuffle (low, high, Indices { 1, 3, 5, 7, 9, 11, 13, 15 });
    const Block evens = __builtin_shuffle (low, high, Indices { 0, 2, 4, 6, 8, 10, 12, 14 });

    addMovedUp<1> (sums);
    addMovedUp<2> (sums);
    addMovedUp<4> (sums);
    const Block odds = running - sums;

    low = __builtin_shuffle (evens, odds, Indices { 0, 8, 1, 9, 2, 10, 3, 11 });
    high = __builtin_shuffle (evens, odds, Indices { 4, 12, 5, 13, 6, 14, 7, 15 });
    std::memcpy (pairs, &low, sizeof (Block));
    std::memcpy (pairs + lanes, &high, sizeof (Block));

    // The block's last value again (the same subtraction), without waiting for the other lanes.
    running -= __builtin_shuffle (sums, Indices { 7, 7, 7, 7, 7, 7, 7, 7 });
}

/// out[2p + 1] = out[1] - (out[3] + out[5] + ... + out[2p + 1]) for p = 1 ... lastP, where the odd
/// slots hold the imaginary parts of the folded sequence's spectrum (out holds M + 2 floats, the
/// last of them 0). The sums run in blocks of eight from p = 1, so a value does not depend on how
/// many are wanted; a block may write odd slots beyond lastP with values nobody reads.
HALVEX_TARGET_CLONES void sumOddOutputs (float* out, int lastP, int length) noexcept
{
    Block running {};
    running += out[1];
    int first = 1;

    // Whole blocks while their sixteen floats lie inside the M + 2.
    for (; first <= lastP && 2 * first + 2 * lanes <= length + 2; first += lanes)
        sumBlock (out + 2 * first, running);

    if (first <= lastP)
    {
        // The rest of a short transform, through a padded copy; zeros add nothing to the sums.
        float pairs[2 * lanes] = {};
        const int available = length + 2 - 2 * first;
        std::memcpy (pairs, out + 2 * first, static_cast<std::size_t> (available) * sizeof (float));
        sumBlock (pairs, running);
        std::memcpy (out + 2 * first, pairs, static_cast<std::size_t> (available) * sizeof (float));
    }
}
} // namespace

CosineTransform::~CosineTransform()
{
    release();
}

void CosineTransform::release() noexcept
{
    if (fft != nullptr)
        vectorFunctionTable.fftDestroyInstance (&fft);

    fft = nullptr;
    halfLength = 0;
}

int CosineTransform::prepare (int evenLength)
{
    release();

    const int half = evenLength / 2;

    if (evenLength % 2 != 0 || half < 4)
        return fftErrorUnsupported;

    const int created = vectorFunctionTable.fftCreateInstance (&fft, half, 1, 0);

    if (created != 0)
    {
        fft = nullptr;
        return created;
    }

    try
    {
        folded.allocate (half);
        padded.allocate (half + 1);
        sines.allocate (half / 2 + 1);
        cosines.allocate (half / 2 + 1);
    }
    catch (...)
    {
        release();
        throw;
    }

    for (int k = 0; k <= half / 2; ++k)
    {
        const double angle = 3.141592653589793 * static_cast<double> (k) / static_cast<double> (half);
        sines.data[k] = static_cast<float> (2.0 * std::sin (angle));
        cosines.data[k] = static_cast<float> (2.0 * std::cos (angle));
    }

    halfLength = half;
    return 0;
}

float CosineTransform::fold (const float* in, int numInputs) noexcept
{
    const int half = halfLength;

    if (numInputs <= half / 2)
        return foldLeading (folded.data, in, sines.data, cosines.data, half, numInputs);

    if (numInputs > half)
        return foldWhole (folded.data, in, sines.data, cosines.data, half);

    std::memcpy (padded.data, in, static_cast<std::size_t> (numInputs) * sizeof (float));
    std::memset (padded.data + numInputs, 0, static_cast<std::size_t> (half + 1 - numInputs) * sizeof (float));
    return foldWhole (folded.data, padded.data, sines.data, cosines.data, half);
}

void CosineTransform::transform (float* out, const float* in, int numInputs, int numOutputs) noexcept
{
    const float firstOdd = fold (in, numInputs);
    fft->forwardInterleaved (out, folded.data);

    // The even outputs are the spectrum's real parts, already in place.
    out[1] = firstOdd;
    sumOddOutputs (out, (numOutputs - 2) / 2, halfLength);
}
