/*
 * Manages one complex vector whose real and imaginary halves share a single aligned block from the
 * vector library: re points at its start and im n floats later. allocate always releases first and
 * zero-fills, so a throwing or zero-length allocation leaves the vector empty with null pointers.
 * Element-wise operations run over the shorter of the two lengths, so mismatched vectors are read
 * only within both. copyToPacked and copyFromPacked convert to and from the installed flavour's
 * packed order through its pack and unpack slots.
 */
#include "Algorithms/FftLibrary/ComplexVector.h"

#include "Algorithms/VectorLibrary.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <new>

namespace
{
// 2L floats must stay countable in 32 bits with room to spare, as the vector library counts them.
constexpr unsigned firstLengthTooLarge = 268435454u;
} // namespace

ComplexVector::~ComplexVector()
{
    release();
}

void* ComplexVector::operator new (std::size_t bytes)
{
    return allocateMemory (bytes, 16);
}

void ComplexVector::operator delete (void* pointer) noexcept
{
    freeMemory (pointer);
}

void ComplexVector::release() noexcept
{
    if (storage != nullptr)
        freeMemory (storage);

    length = 0;
    re = nullptr;
    im = nullptr;
    storage = nullptr;
}

void ComplexVector::allocate (int n)
{
    release();

    // The unsigned cast turns negative n into a huge value, so it throws too: n = -1 becomes
    // 4294967295. Because release ran first, a throwing call still leaves the vector empty.
    if (static_cast<unsigned> (n) >= firstLengthTooLarge)
        throw std::bad_alloc();

    if (n <= 0)
        return;

    storage = vectorFunctionTable.allocate (2 * n);
    vectorFunctionTable.clear (storage, 2 * n);
    length = n;
    re = storage;
    im = storage + n;
}

void ComplexVector::clear() noexcept
{
    vectorFunctionTable.clear (storage, 2 * length);
}

void ComplexVector::copyFrom (const ComplexVector& other) noexcept
{
    // A shorter source would be read beyond its storage; only its values are copied.
    const int values = std::min (length, other.length);

    if (values <= 0)
        return;

    const auto bytes = static_cast<std::size_t> (values) * sizeof (float);
    // memmove is used so that other may be this same vector.
    std::memmove (re, other.re, bytes);
    std::memmove (im, other.im, bytes);
}

void ComplexVector::copyToPacked (float* packed) const noexcept
{
    // Below three values there are no imaginary parts to place, and both orders agree.
    if (length < 3)
    {
        if (length > 0)
            std::memcpy (packed, re, static_cast<std::size_t> (length) * sizeof (float));
        return;
    }

    // im + 1 skips DC's imaginary part. The count 2L - 2 covers L real parts and the L - 2
    // imaginary parts between DC and Nyquist: for L = 5 (N = 8) it is 8, which equals N.
    vectorFunctionTable.packSpectrum (packed, re, im + 1, 2 * length - 2);
}

void ComplexVector::copyFromPacked (const float* packed) noexcept
{
    if (length < 3)
    {
        if (length > 0)
        {
            std::memcpy (re, packed, static_cast<std::size_t> (length) * sizeof (float));
            vectorFunctionTable.clear (im, length);
        }
        return;
    }

    vectorFunctionTable.unpackSpectrum (re, im + 1, packed, 2 * length - 2);
    // DC and Nyquist carry no imaginary part in the packed form, so both are zeroed here.
    im[0] = 0.0f;
    im[length - 1] = 0.0f;
}

void ComplexVector::setReal (int count, const float* data) noexcept
{
    const int values = std::min (count, length);

    if (values > 0)
        std::memmove (re, data, static_cast<std::size_t> (values) * sizeof (float));
}

void ComplexVector::multiply (const ComplexVector& other) noexcept
{
    const int values = std::min (length, other.length);

    for (int i = 0; i < values; ++i)
    {
        // Both parts of (a + bi)(c + di) = (ac - bd) + (ad + bc)i are formed before either is
        // stored, so overwriting re[i] cannot corrupt the imaginary result.
        const auto product = std::complex<float> (re[i], im[i]) * std::complex<float> (other.re[i], other.im[i]);
        re[i] = product.real();
        im[i] = product.imag();
    }
}

void ComplexVector::add (const ComplexVector& other) noexcept
{
    const int values = std::min (length, other.length);

    for (int i = 0; i < values; ++i)
    {
        re[i] += other.re[i];
        im[i] += other.im[i];
    }
}

void ComplexVector::subtract (const ComplexVector& other) noexcept
{
    const int values = std::min (length, other.length);

    for (int i = 0; i < values; ++i)
    {
        re[i] -= other.re[i];
        im[i] -= other.im[i];
    }
}
