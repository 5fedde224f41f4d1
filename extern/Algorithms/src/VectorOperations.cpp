/*
 * Puts the vector operations on halvex views, mostly by narrowing each std::size_t size to the
 * table's int count and calling the matching slot of vectorFunctionTable. Fill, sum, complex add,
 * replaceNonFinite, peakMagnitude and preciseMagnitude are plain loops instead. Copies and shifts
 * go through memmove, so source and destination may overlap. The table is set up by
 * initVectorLibrary (-1) from a namespace-scope constant of this file.
 */
#include "Algorithms/VectorOperations.h"

#include "TargetClones.h"

#include "Algorithms/VectorLibrary.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Static objects of other files may allocate through these operations while they are built.
const bool vectorLibraryReady = (initVectorLibrary (-1), true);

// The table takes 32-bit counts.
int toCount (std::size_t size) noexcept
{
    // Checked only when assertions are enabled.
    assert (size <= static_cast<std::size_t> (INT_MAX));
    return static_cast<int> (size);
}

void zeroFill (float* p, std::size_t n) noexcept
{
    if (n > 0)
        std::memset (p, 0, n * sizeof (float));
}

void moveFloats (float* dst, const float* src, std::size_t n) noexcept
{
    if (n > 0)
        std::memmove (dst, src, n * sizeof (float));
}
} // namespace

namespace halvex
{
void copy (VectorView<float> dst, VectorView<float const> src) noexcept
{
    // Copies src.size floats, so dst must hold at least that many.
    moveFloats (dst.data, src.data, src.size);
}

void copy (ComplexVectorView<float, ComplexSplitLayout> dst, ComplexVectorView<float const, ComplexSplitLayout> src) noexcept
{
    moveFloats (dst.getReal(), src.getReal(), src.size);
    moveFloats (dst.getImag(), src.getImag(), src.size);
}

VectorView<float> fill (VectorView<float> v, float value) noexcept
{
    for (std::size_t i = 0; i < v.size; ++i)
        v.data[i] = value;

    // Returned so a call can be chained.
    return v;
}

void clear (VectorView<float> v) noexcept
{
    zeroFill (v.data, v.size);
}

void clear (ComplexVectorView<float, ComplexSplitLayout> v) noexcept
{
    zeroFill (v.getReal(), v.size);
    zeroFill (v.getImag(), v.size);
}

void replaceNonFinite (VectorView<float> v) noexcept
{
    // A select rather than a branch, so the loop vectorises; plain C++, not a library slot.
    for (std::size_t i = 0; i < v.size; ++i)
        v.data[i] = std::isfinite (v.data[i]) ? v.data[i] : 0.0f;
}

float sum (VectorView<float const> v) noexcept
{
    float total = 0.0f;

    for (std::size_t i = 0; i < v.size; ++i)
        total += v.data[i];

    return total;
}

float rms (VectorView<float const> v) noexcept
{
    float result = 0.0f;
    // Result starts at 0 so it has a defined value whatever the slot writes.
    vectorFunctionTable.rms (v.data, &result, toCount (v.size));
    return result;
}

void add (VectorView<float> v, float s) noexcept
{
    vectorFunctionTable.addScalar (v.data, toCount (v.size), s);
}

void add (VectorView<float> a, VectorView<float const> b) noexcept
{
    // The count comes from a, so b must be at least as long.
    vectorFunctionTable.add (a.data, b.data, toCount (a.size));
}

void add (ComplexVectorView<float, ComplexSplitLayout> a, ComplexVectorView<float const, ComplexSplitLayout> b) noexcept
{
    float* const aReal = a.getReal();
    float* const aImag = a.getImag();
    const float* const bReal = b.getReal();
    const float* const bImag = b.getImag();

    for (std::size_t i = 0; i < a.size; ++i)
    {
        aReal[i] += bReal[i];
        aImag[i] += bImag[i];
    }
}

void multiply (VectorView<float> v, float s) noexcept
{
    vectorFunctionTable.scale (v.data, toCount (v.size), s);
}

void multiply (VectorView<float> a, VectorView<float const> b) noexcept
{
    vectorFunctionTable.multiply (a.data, b.data, toCount (a.size));
}

void multiply (ComplexVectorView<float, ComplexSplitLayout> a, float s) noexcept
{
    // A complex vector times a real scalar scales both halves the same way.
    vectorFunctionTable.scale (a.getReal(), toCount (a.size), s);
    vectorFunctionTable.scale (a.getImag(), toCount (a.size), s);
}

void multiply (ComplexVectorView<float, ComplexSplitLayout> a, VectorView<float const> b) noexcept
{
    // A real b multiplies both parts of each element, scaling it without turning its phase.
    vectorFunctionTable.multiply (a.getReal(), b.data, toCount (a.size));
    vectorFunctionTable.multiply (a.getImag(), b.data, toCount (a.size));
}

void divide (VectorView<float> a, VectorView<float const> b) noexcept
{
    vectorFunctionTable.divide (a.data, b.data, toCount (a.size));
}

void divide (ComplexVectorView<float, ComplexSplitLayout> a, VectorView<float const> b) noexcept
{
    // Likewise divides each complex element by a real value.
    vectorFunctionTable.divide (a.getReal(), b.data, toCount (a.size));
    vectorFunctionTable.divide (a.getImag(), b.data, toCount (a.size));
}

void shiftLeft (VectorView<float> v, std::size_t n) noexcept
{
    // Needs n <= v.size. For size 8 and n 3, elements 3 to 7 move to 0 to 4, then 5 to 7 are
    // zeroed.
    moveFloats (v.data, v.data + n, v.size - n);
    zeroFill (v.data + (v.size - n), n);
}

void shiftAndAppend (VectorView<float> dst, VectorView<float const> src) noexcept
{
    const std::size_t appended = src.size;
    // Needs src.size <= dst.size. For dst 8 and src 3, the oldest 3 are dropped, 3 to 7 move to 0
    // to 4, and src fills 5 to 7.
    moveFloats (dst.data, dst.data + appended, dst.size - appended);
    moveFloats (dst.data + (dst.size - appended), src.data, appended);
}

float maxValue (VectorView<float const> v) noexcept
{
    float largest = 0.0f;
    unsigned index = 0;
    // Only the value is kept; with the portable flavour an empty view gives -1e37.
    vectorFunctionTable.maxValueIndex (v.data, &largest, &index, toCount (v.size));
    return largest;
}

float peakMagnitude (VectorView<float const> v) noexcept
{
    if (v.size == 0)
        return 0.0f;

    float largest = v.data[0];
    float smallest = v.data[0];

    // The else is sound because a value below the smallest so far cannot also be above the
    // largest.
    for (std::size_t i = 1; i < v.size; ++i)
    {
        const float x = v.data[i];

        if (x < smallest)
            smallest = x;
        else if (x > largest)
            largest = x;
    }

    // The larger of the two absolute values: for {0.5, -2, 1}, largest 1 and smallest -2 give 2.
    // An empty view gives 0.
    return largest > -smallest ? largest : -smallest;
}

void magnitude (ComplexVectorView<float const, ComplexSplitLayout> in, VectorView<float> out) noexcept
{
    const float* const real = in.getReal();
    const float* const imag = in.getImag();

    // This pass leaves the squared magnitudes in out, and the slot then roots them in place.
    for (std::size_t i = 0; i < in.size; ++i)
        out.data[i] = real[i] * real[i] + imag[i] * imag[i];

    // The roots in a pass of their own: here each would be a library call that may set errno,
    // which keeps the loop from being vectorised. Square roots are exactly rounded everywhere,
    // so the table's slot gives the same values.
    vectorFunctionTable.squareRoot (out.data, toCount (in.size));
}

// Cloned for AVX2, whose double-precision roots are twice as wide; the square root is exactly
// rounded and the sum is not fused (-ffp-contract=off), so both levels give the same values.
HALVEX_TARGET_CLONES void preciseMagnitude (ComplexVectorView<float const, ComplexSplitLayout> in, VectorView<float> out) noexcept
{
    const float* const real = in.getReal();
    const float* const imag = in.getImag();

    for (std::size_t i = 0; i < in.size; ++i)
    {
        // Squaring in double keeps large parts from overflowing: 1e20 squared is 1e40, above
        // float's maximum of about 3.4e38, but fine in double.
        const auto realPart = static_cast<double> (real[i]);
        const auto imagPart = static_cast<double> (imag[i]);
        out.data[i] = static_cast<float> (std::sqrt (realPart * realPart + imagPart * imagPart));
    }
}

float* allocateFloats (std::size_t n)
{
    // The table's allocate takes an int count, so larger requests are refused as bad_alloc.
    if (n > static_cast<std::size_t> (INT_MAX))
        throw std::bad_alloc();

    return vectorFunctionTable.allocate (static_cast<int> (n));
}

void freeFloats (float* block) noexcept
{
    // The slot nulls only this local copy; the caller's pointer is not changed.
    vectorFunctionTable.free (&block);
}
} // namespace halvex
