// The accelerated flavour of the vector library: the same operations as the portable flavour,
// written as plain loops that the compiler vectorises (this file is built with -O3, -fno-math-errno,
// -fno-trapping-math and -ffp-contract=off, never with fast-math), and FFTW behind the FFT slots.
//
// Element-wise slots give the portable results exactly, with three exceptions: exp and log are
// polynomials within one unit in the last place of the exact value (the C library's are correctly
// rounded nearly everywhere), multiplyAdd rounds the product before adding (the portable flavour
// fuses the two), and absolute clears the sign bit (the portable form turns +0 into -0).
// Reductions add in eight interleaved lanes so that they vectorise without reassociation flags,
// which changes only the rounding of the sum. Pointers are not declared restrict: callers may pass
// overlapping arrays, and the compiler's overlap check then keeps the portable element-by-element
// result.
//
// On x86-64 every slot is also compiled for the x86-64-v3 level (AVX2) and picked when the process
// starts, by what the processor supports. Without contraction each element is computed by the same
// operations on both levels, so the results do not depend on the machine.

#include "ChvxfFFTAltiVec.h"
#include "TargetClones.h"
#include "VectorLibraryFlavours.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#define VECTOR_SLOT HALVEX_TARGET_CLONES

// Helpers are inlined into every clone of their slots, so they are compiled for each level too.
#define VECTOR_HELPER [[gnu::always_inline]] inline

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr int lanes = 8;

void* identity (void* value)
{
    return value;
}

float* allocate (int count)
{
    return allocateFloatBlock (count, 16);
}

/// Sum of term (i) for i < n in `lanes` interleaved partial sums, added pairwise at the end.
template <typename Term>
VECTOR_HELPER float laneSum (int n, Term term)
{
    float partial[lanes] = {};
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += term (i + lane);

    for (int lane = 0; i < n; ++i, ++lane)
        partial[lane] += term (i);

    for (int width = lanes / 2; width > 0; width /= 2)
        for (int lane = 0; lane < width; ++lane)
            partial[lane] += partial[lane + width];

    return partial[0];
}

/// The extreme value and the first index holding it, as the portable scan finds them: a value wins
/// only when it is strictly beyond the best so far (so NaNs never win), starting from `start` at
/// index 0. Each of `chunk` interleaved columns keeps its own first winner in memory, which makes
/// the scan an element-wise loop rather than a reduction the vectoriser refuses; ties between
/// columns go to the lower index. The element itself is reported, so that a signed zero comes out
/// as the portable scan reports it.
template <bool findMaximum>
VECTOR_HELPER void extremeValueIndex (const float* p, float* valueOut, unsigned* indexOut, int n, float start)
{
    constexpr int chunk = 64;
    const auto beats = [] (float candidate, float current) { return findMaximum ? candidate > current : candidate < current; };

    float columns[chunk];
    unsigned columnIndices[chunk];

    for (int j = 0; j < chunk; ++j)
    {
        columns[j] = start;
        columnIndices[j] = 0;
    }

    for (int i = 0; i < n; i += chunk)
    {
        const int count = n - i < chunk ? n - i : chunk;
        const float* block = p + i;

        for (int j = 0; j < count; ++j)
        {
            const float candidate = block[j];
            const float current = columns[j];

            // The index is blended through a mask: a select here would be left as a branch.
            const unsigned wins = 0u - static_cast<unsigned> (beats (candidate, current));
            columns[j] = beats (candidate, current) ? candidate : current;
            columnIndices[j] = (wins & static_cast<unsigned> (i + j)) | (~wins & columnIndices[j]);
        }
    }

    float extreme = start;
    unsigned index = 0;
    bool found = false;

    for (int j = 0; j < chunk; ++j)
    {
        if (! beats (columns[j], start))
            continue;

        if (! found || beats (columns[j], extreme) || (columns[j] == extreme && columnIndices[j] < index))
        {
            extreme = columns[j];
            index = columnIndices[j];
            found = true;
        }
    }

    *valueOut = found ? p[index] : start;
    *indexOut = index;
}

VECTOR_SLOT void maxValueIndex (const float* p, float* maxOut, unsigned* indexOut, int n)
{
    extremeValueIndex<true> (p, maxOut, indexOut, n, -1e37f);
}

VECTOR_SLOT void minValueIndex (const float* p, float* minOut, unsigned* indexOut, int n)
{
    extremeValueIndex<false> (p, minOut, indexOut, n, 1e37f);
}

VECTOR_SLOT void maximum (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = a[i] > b[i] ? a[i] : b[i];
}

VECTOR_SLOT void mean (const float* p, float* out, int n)
{
    *out = laneSum (n, [p] (int i) { return p[i]; }) / static_cast<float> (n);
}

VECTOR_SLOT void standardDeviation (const float* p, float* out, int n)
{
    float m = 0.0f;
    mean (p, &m, n);
    const float squares = laneSum (n, [p, m] (int i) { return (p[i] - m) * (p[i] - m); });
    *out = std::sqrt (squares / static_cast<float> (n - 1));
}

VECTOR_SLOT void rms (const float* p, float* out, int n)
{
    const float squares = laneSum (n, [p] (int i) { return p[i] * p[i]; });
    *out = std::sqrt (squares / static_cast<float> (n));
}

VECTOR_SLOT void dotProduct (const float* a, const float* b, float* out, int n)
{
    *out = laneSum (n, [a, b] (int i) { return a[i] * b[i]; });
}

VECTOR_SLOT void add (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] += b[i];
}

VECTOR_SLOT void subtract (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] -= b[i];
}

VECTOR_SLOT void multiply (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] *= b[i];
}

VECTOR_SLOT void scale (float* a, int n, float s)
{
    for (int i = 0; i < n; ++i)
        a[i] *= s;
}

VECTOR_SLOT void divide (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] /= b[i];
}

VECTOR_SLOT void multiplyAdd (float* d, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] += a[i] * b[i];
}

VECTOR_SLOT void absolute (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = std::fabs (a[i]);
}

/// e^x for one float: x = k ln 2 + r with |r| <= ln 2 / 2 (k rounded by the 1.5 * 2^23 shifter, ln 2
/// split in two so that k ln 2 is exact), a degree-7 Taylor polynomial for e^r, and 2^k applied as
/// two powers of two, so that results down to the subnormals and up to infinity come out of the
/// last multiplication. NaN propagates through the arithmetic.
VECTOR_HELPER float exponentialOf (float x)
{
    // Beyond these every float result is infinity or zero. Comparisons are false for NaN.
    const float clamped = x > 89.0f ? 89.0f : (x < -104.0f ? -104.0f : x);

    constexpr float shifter = 12582912.0f;
    const float shifted = clamped * 1.44269504f + shifter;
    const float k = shifted - shifter;
    const float r = (clamped - k * 0.693359375f) - k * -2.12194440e-4f;

    float poly = 1.0f / 5040.0f;
    poly = poly * r + 1.0f / 720.0f;
    poly = poly * r + 1.0f / 120.0f;
    poly = poly * r + 1.0f / 24.0f;
    poly = poly * r + 1.0f / 6.0f;
    poly = poly * r + 0.5f;
    poly = poly * r + 1.0f;
    poly = poly * r + 1.0f;

    // The shifter's low bits hold k; 2^k = 2^(k/2) 2^(k - k/2) keeps both factors normal.
    const std::int32_t wholeK = std::bit_cast<std::int32_t> (shifted) - 0x4b400000;
    const std::int32_t halfK = wholeK >> 1;
    const float firstPower = std::bit_cast<float> ((halfK + 127) << 23);
    const float secondPower = std::bit_cast<float> ((wholeK - halfK + 127) << 23);
    return poly * firstPower * secondPower;
}

/// ln x for one float: x = 2^e m with m in [sqrt(1/2), sqrt(2)) (subnormals scaled by 2^23 first),
/// f = m - 1, s = f / (2 + f) and ln (1 + f) = f - f^2/2 + s (f^2/2 + R (s^2)) with R from the series
/// of 2 atanh (s); e ln 2 is added in two parts. Zero, negative, infinite and NaN inputs give the
/// C library's results.
VECTOR_HELPER float logarithmOf (float x)
{
    const bool subnormal = x < 1.17549435e-38f;
    const float scaled = subnormal ? x * 8388608.0f : x;
    const auto bits = std::bit_cast<std::uint32_t> (scaled);
    const float mantissa = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f800000u);
    const auto biasedExponent = static_cast<std::int32_t> ((bits >> 23) & 0xffu);

    const bool aboveRootTwo = mantissa > 1.41421356f;
    const float m = aboveRootTwo ? mantissa * 0.5f : mantissa;
    const auto e = static_cast<float> (biasedExponent - (subnormal ? 150 : 127) + (aboveRootTwo ? 1 : 0));

    const float f = m - 1.0f;
    const float s = f / (2.0f + f);
    const float z = s * s;
    float series = 2.0f / 11.0f;
    series = series * z + 2.0f / 9.0f;
    series = series * z + 2.0f / 7.0f;
    series = series * z + 2.0f / 5.0f;
    series = series * z + 2.0f / 3.0f;
    const float tail = series * z;
    const float halfSquare = 0.5f * f * f;

    constexpr float ln2High = 6.9313812256e-01f; // few enough bits that e * ln2High is exact
    constexpr float ln2Low = 9.0580006145e-06f;
    const float result = e * ln2High - ((halfSquare - (s * (halfSquare + tail) + e * ln2Low)) - f);

    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    float special = x == 0.0f ? -infinity : result;
    special = x == infinity ? infinity : special;
    special = x < 0.0f ? notANumber : special;
    return x != x ? x : special;
}

VECTOR_SLOT void exponential (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = exponentialOf (a[i]);
}

VECTOR_SLOT void squareRoot (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = std::sqrt (a[i]);
}

VECTOR_SLOT void logarithm (float* a, int n, float floor, float)
{
    for (int i = 0; i < n; ++i)
        a[i] = logarithmOf (a[i] < floor ? floor : a[i]);
}

VECTOR_SLOT void replaceBelow (float* a, int n, float threshold, float value)
{
    for (int i = 0; i < n; ++i)
        a[i] = a[i] < threshold ? value : a[i];
}

VECTOR_SLOT void replaceAbove (float* a, int n, float threshold, float value)
{
    for (int i = 0; i < n; ++i)
        a[i] = a[i] > threshold ? value : a[i];
}

/// std::floor without SSE4.1: round to a whole number by adding and removing 2^23 with the value's
/// sign (the sum's unit in the last place is then 1), and step down where that rounded up. From
/// 2^23 on every float is already whole, and infinities and NaN stay as they are.
VECTOR_HELPER float floorOf (float v)
{
    const float shifter = std::copysign (8388608.0f, v);
    const float rounded = (v + shifter) - shifter;
    const float floored = rounded > v ? rounded - 1.0f : rounded;
    return std::fabs (v) < 8388608.0f ? floored : v;
}

VECTOR_SLOT void wrapPhase (float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float y = in[i] + pi;
        out[i] = y + twoPi * floorOf (-y * inverseTwoPi) + pi;
    }
}

// Spectrum slots, on the accelerated packed order: the real run of bins 0 to N/2 - 1, then the
// Nyquist value at N/2, then the imaginary parts of bins 1 to N/2 - 1.

void packSpectrum (float* packed, const float* re, const float* im, int n)
{
    const int half = n / 2;
    std::memcpy (packed, re, static_cast<std::size_t> (half + 1) * sizeof (float));
    std::memcpy (packed + half + 1, im, static_cast<std::size_t> (half - 1) * sizeof (float));
}

void unpackSpectrum (float* re, float* im, const float* packed, int n)
{
    const int half = n / 2;
    std::memcpy (re, packed, static_cast<std::size_t> (half + 1) * sizeof (float));
    std::memcpy (im, packed + half + 1, static_cast<std::size_t> (half - 1) * sizeof (float));
}

void spectrumAdd (float* a, const float* b, int n)
{
    add (a, b, 2 * n);
}

VECTOR_SLOT void spectrumMultiply (float* a, const float* b, int n)
{
    a[0] *= b[0];
    a[n] *= b[n];

    float* aRe = a;
    float* aIm = a + n;
    const float* bRe = b;
    const float* bIm = b + n;

    for (int k = 1; k < n; ++k)
    {
        const float re = aRe[k] * bRe[k] - aIm[k] * bIm[k];
        const float im = aRe[k] * bIm[k] + aIm[k] * bRe[k];
        aRe[k] = re;
        aIm[k] = im;
    }
}

// atan2 has no vector form without fast-math, and nothing on the audio path calls this slot.
// The DC bin is taken with an imaginary part of 0 in place of the Nyquist value that shares its
// slot, without writing into the caller's array.
void spectrumPhase (float* out, const float* packed, int n)
{
    out[0] = std::atan2 (0.0f, packed[0]);

    for (int k = 1; k < n; ++k)
        out[k] = std::atan2 (packed[n + k], packed[k]);
}

// Entry 0 is multiplied as one complex number (DC, Nyquist), as a split complex multiply-add over
// the two runs does.
VECTOR_SLOT void spectrumMultiplyAdd (float* acc, const float* a, const float* b, int n)
{
    float* accRe = acc;
    float* accIm = acc + n;
    const float* aRe = a;
    const float* aIm = a + n;
    const float* bRe = b;
    const float* bIm = b + n;

    for (int k = 0; k < n; ++k)
    {
        const float re = aRe[k] * bRe[k] - aIm[k] * bIm[k];
        const float im = aRe[k] * bIm[k] + aIm[k] * bRe[k];
        accRe[k] += re;
        accIm[k] += im;
    }
}

VECTOR_SLOT void spectrumMagnitude (float* out, const float* packed, int n)
{
    out[0] = std::sqrt (packed[0] * packed[0]);

    const float* re = packed;
    const float* im = packed + n;

    for (int k = 1; k < n; ++k)
        out[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
}

void spectrumConjugate (float* packed, int n)
{
    scale (packed + n / 2 + 1, n / 2 - 1, -1.0f);
}
} // namespace

void installAcceleratedVectorFunctions (VectorFunctionTable& table)
{
    ChvxfFFTAltiVec::makePlannerThreadSafe();

    table.identity = identity;
    table.allocate = allocate;
    table.free = freeFloatBlock;
    table.clear = clearFloatBlock;
    table.maxValueIndex = maxValueIndex;
    table.maximum = maximum;
    table.standardDeviation = standardDeviation;
    table.mean = mean;
    table.rms = rms;
    table.add = add;
    table.subtract = subtract;
    table.multiply = multiply;
    table.scale = scale;
    table.divide = divide;
    table.multiplyAdd = multiplyAdd;
    table.absolute = absolute;
    table.exponential = exponential;
    table.squareRoot = squareRoot;
    table.logarithm = logarithm;
    table.replaceBelow = replaceBelow;
    table.replaceAbove = replaceAbove;
    table.dotProduct = dotProduct;
    table.packSpectrum = packSpectrum;
    table.unpackSpectrum = unpackSpectrum;
    table.spectrumAdd = spectrumAdd;
    table.spectrumMultiply = spectrumMultiply;
    table.reserved = reservedSlot;
    table.spectrumPhase = spectrumPhase;
    table.spectrumMultiplyAdd = spectrumMultiplyAdd;
    table.spectrumMagnitude = spectrumMagnitude;
    table.spectrumConjugate = spectrumConjugate;
    table.wrapPhase = wrapPhase;
    table.sinCos = sinCosFloatBlock;
    table.fftCreateInstance = ChvxfFFTAltiVec::createInstance;
    table.fftDestroyInstance = ChvxfFFTAltiVec::destroyInstance;
    table.minValueIndex = minValueIndex;
    table.realIndex = [] (int k) { return k; };
    table.imagIndex = [] (int k, int n) { return k + n; };
}
