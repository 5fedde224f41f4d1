#pragma once

#include <cstddef>

/// A vector of L complex values in split form: a real run and an imaginary run in one owned block
/// of 2L floats (the real run first). The FFT library's users keep spectra of N samples in it
/// (L = N / 2 + 1) and convert to and from packed spectra of the installed flavour.
///
/// Ownership: owns its storage (from the vector library's `allocate` slot, released through
/// `freeMemory`); not copyable. The object itself lives in the vector library's memory when
/// created with new.
/// Threads: no internal synchronisation; one thread at a time.
/// Real-time: only `allocate` allocates; every other operation is a plain loop or block copy.
class ComplexVector
{
public:
    ComplexVector() noexcept = default;
    virtual ~ComplexVector();

    ComplexVector (const ComplexVector&) = delete;
    ComplexVector& operator= (const ComplexVector&) = delete;

    /// Releases the old storage and, for n > 0, allocates n zeroed values. Throws std::bad_alloc
    /// for n >= 268435454 taken as unsigned (so for every negative n) or when memory runs out;
    /// the vector is then empty.
    void allocate (int n);

    [[nodiscard]] int getLength() const noexcept { return length; }
    [[nodiscard]] float* getReal() noexcept { return re; }
    [[nodiscard]] float* getImag() noexcept { return im; }
    [[nodiscard]] const float* getReal() const noexcept { return re; }
    [[nodiscard]] const float* getImag() const noexcept { return im; }

    /// Sets both runs to 0.
    void clear() noexcept;

    /// Copies length values of both runs from an equally long or longer vector; from a shorter one
    /// only its values, leaving the rest.
    void copyFrom (const ComplexVector& other) noexcept;

    /// Writes the spectrum as a packed spectrum of N = 2L - 2 floats in the order of the installed
    /// flavour (bins 0 to L - 1 real, imaginary parts of bins 1 to L - 2).
    void copyToPacked (float* packed) const noexcept;

    /// Reads a packed spectrum of N = 2L - 2 floats in the installed flavour's order; the
    /// imaginary parts of bins 0 and L - 1 become 0.
    void copyFromPacked (const float* packed) noexcept;

    /// Copies the first min (count, length) values of `data` into the real run; the imaginary run
    /// is unchanged.
    void setReal (int count, const float* data) noexcept;

    /// this[i] = this[i] * other[i] as std::complex<float> multiplies, for i below the shorter length.
    void multiply (const ComplexVector& other) noexcept;

    /// this[i] += other[i], for i below the shorter length.
    void add (const ComplexVector& other) noexcept;

    /// this[i] -= other[i], for i below the shorter length.
    void subtract (const ComplexVector& other) noexcept;

    static void* operator new (std::size_t bytes);
    static void operator delete (void* pointer) noexcept;

private:
    void release() noexcept;

    int length = 0;
    float* re = nullptr;
    float* im = nullptr;
    float* storage = nullptr;
};
