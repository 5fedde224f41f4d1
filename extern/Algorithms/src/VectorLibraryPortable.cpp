// The portable flavour of the vector library: plain loops over the standard maths functions.

#include "ChvxfFFTGen.h"
#include "VectorLibraryFlavours.h"

#include <cmath>

namespace
{
// Float values of π, 2π and 1/(2π), used by wrapPhase and spectrumPhase.
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;

// Blocks of this flavour ask allocateFloatBlock for 8-byte alignment.
float* allocate (int count)
{
    return allocateFloatBlock (count, 8);
}

// Only a strictly greater value replaces the maximum, so ties keep the first index. For n <= 0 the
// outputs stay -1e37 and 0.
void maxValueIndex (const float* p, float* maxOut, unsigned* indexOut, int n)
{
    *maxOut = -1e37f;
    *indexOut = 0;

    for (int i = 0; i < n; ++i)
    {
        if (p[i] > *maxOut)
        {
            *maxOut = p[i];
            *indexOut = static_cast<unsigned> (i);
        }
    }
}

// Same as maxValueIndex with the comparison reversed: ties keep the first index, and n <= 0 leaves
// 1e37 and 0.
void minValueIndex (const float* p, float* minOut, unsigned* indexOut, int n)
{
    *minOut = 1e37f;
    *indexOut = 0;

    for (int i = 0; i < n; ++i)
    {
        if (p[i] < *minOut)
        {
            *minOut = p[i];
            *indexOut = static_cast<unsigned> (i);
        }
    }
}

void maximum (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = a[i] > b[i] ? a[i] : b[i];
}

float sumOf (const float* p, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

void mean (const float* p, float* out, int n)
{
    *out = sumOf (p, n) / static_cast<float> (n);
}

void standardDeviation (const float* p, float* out, int n)
{
    // The squared deviations are divided by n - 1, the sample form. The mean comes from the same
    // plain sum as mean.
    const float m = sumOf (p, n) / static_cast<float> (n);
    float squares = 0.0f;

    for (int i = 0; i < n; ++i)
        squares += (p[i] - m) * (p[i] - m);

    *out = std::sqrt (squares / static_cast<float> (n - 1));
}

void rms (const float* p, float* out, int n)
{
    float squares = 0.0f;
    // fma adds each square to the total without rounding the square first.
    for (int i = 0; i < n; ++i)
        squares = std::fma (p[i], p[i], squares);

    *out = std::sqrt (squares / static_cast<float> (n));
}

void add (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] += b[i];
}

void addScalar (float* a, int n, float s)
{
    for (int i = 0; i < n; ++i)
        a[i] += s;
}

void subtract (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] -= b[i];
}

void multiply (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] *= b[i];
}

void scale (float* a, int n, float s)
{
    for (int i = 0; i < n; ++i)
        a[i] *= s;
}

void divide (float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] /= b[i];
}

void multiplyAdd (float* d, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = std::fma (a[i], b[i], d[i]);
}

void absolute (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = a[i] > 0.0f ? a[i] : -a[i];
}

void exponential (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = std::exp (a[i]);
}

void squareRoot (float* a, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = std::sqrt (a[i]);
}

void logarithm (float* a, int n, float floor, float floorValue)
{
    // Values below floor are replaced before the log. With floor and floorValue both 1e-6, a zero
    // gives log(1e-6), about -13.8, instead of -inf.
    for (int i = 0; i < n; ++i)
        a[i] = std::log (a[i] < floor ? floorValue : a[i]);
}

void replaceBelow (float* a, int n, float threshold, float value)
{
    for (int i = 0; i < n; ++i)
        if (a[i] < threshold)
            a[i] = value;
}

void replaceAbove (float* a, int n, float threshold, float value)
{
    for (int i = 0; i < n; ++i)
        if (a[i] > threshold)
            a[i] = value;
}

void dotProduct (const float* a, const float* b, float* out, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];

    *out = sum;
}

void wrapPhase (float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // y = x + π is moved by whole turns into (-2π, 0], then π is added back, so the output
        // lies in (-π, π]. For x = 4: y ≈ 7.142, floor(-y/2π) = -2, and the result is 4 - 2π ≈
        // -2.283. For x = π the result is π.
        const float y = in[i] + pi;
        out[i] = y + twoPi * std::floor (-y * inverseTwoPi) + pi;
    }
}

// Spectrum slots, on the portable packed order: X0, X(N/2), then (Re Xk, Im Xk) pairs.

void packSpectrum (float* packed, const float* re, const float* im, int n)
{
    // n is the transform length. For n = 8 the block is re0, re4, re1, im[0], re2, im[1], re3,
    // im[2], so im holds bins 1 to n/2 - 1 starting at im[0].
    const int half = n / 2;
    packed[0] = re[0];
    packed[1] = re[half];

    for (int k = 1; k < half; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void unpackSpectrum (float* re, float* im, const float* packed, int n)
{
    // Reverses packSpectrum and writes only re[0..n/2] and im[0..n/2 - 2].
    const int half = n / 2;
    re[0] = packed[0];
    re[half] = packed[1];

    for (int k = 1; k < half; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
}

void spectrumAdd (float* a, const float* b, int n)
{
    // Here n counts packed pairs, so 2n floats are added. The sum is the same for the two real
    // slots and for each complex pair.
    add (a, b, 2 * n);
}

void spectrumMultiply (float* a, const float* b, int n)
{
    // Slots 0 and 1 hold the purely real X0 and X(N/2), so they multiply as reals. The loop then
    // multiplies the complex pairs for k = 1 to n - 1.
    a[0] *= b[0];
    a[1] *= b[1];

    for (int k = 1; k < n; ++k)
    {
        // Both parts are computed before either is stored, because the imaginary part still needs
        // the old a[2k].
        const float re = a[2 * k] * b[2 * k] - a[2 * k + 1] * b[2 * k + 1];
        const float im = a[2 * k] * b[2 * k + 1] + a[2 * k + 1] * b[2 * k];
        a[2 * k] = re;
        a[2 * k + 1] = im;
    }
}

void spectrumPhase (float* out, const float* packed, int n)
{
    // Output 0 is set to π without reading the input. Outputs 1 to n - 1 are the pair angles, and
    // X(N/2) gets no entry.
    out[0] = pi;

    for (int k = 1; k < n; ++k)
        out[k] = std::atan2 (packed[2 * k + 1], packed[2 * k]);
}

void spectrumMultiplyAdd (float* acc, const float* a, const float* b, int n)
{
    // The same products as spectrumMultiply, accumulated into acc rather than stored in place.
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];

    for (int k = 1; k < n; ++k)
    {
        acc[2 * k] += a[2 * k] * b[2 * k] - a[2 * k + 1] * b[2 * k + 1];
        acc[2 * k + 1] += a[2 * k] * b[2 * k + 1] + a[2 * k + 1] * b[2 * k];
    }
}

void spectrumMagnitude (float* out, const float* packed, int n)
{
    // Output 0 is |X0|; X(N/2) in slot 1 gets no magnitude.
    out[0] = std::fabs (packed[0]);

    for (int k = 1; k < n; ++k)
        out[k] = std::sqrt (packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]);
}

void spectrumConjugate (float* packed, int n)
{
    // Here the loop bound is n / 2, and only imaginary parts are negated. Slots 0 and 1 are real
    // and are left unchanged.
    for (int k = 1; k < n / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
}
} // namespace

void installPortableVectorFunctions (VectorFunctionTable& table)
{
    table.allocate = allocate;
    table.free = freeFloatBlock;
    table.clear = clearFloatBlock;
    table.maxValueIndex = maxValueIndex;
    table.maximum = maximum;
    table.standardDeviation = standardDeviation;
    table.mean = mean;
    table.rms = rms;
    table.add = add;
    table.addScalar = addScalar;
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
    // The FFT slots come from ChvxfFFTGen.
    table.fftCreateInstance = ChvxfFFTGen::createInstance;
    table.fftDestroyInstance = ChvxfFFTGen::destroyInstance;
    table.minValueIndex = minValueIndex;
    // These match the packed order: bin k has its real part at 2k and its imaginary part at 2k +
    // 1, and for k = 0 these are X0 and X(N/2). The second argument of imagIndex is ignored.
    table.realIndex = [] (int k) { return 2 * k; };
    table.imagIndex = [] (int k, int) { return 2 * k + 1; };
}
