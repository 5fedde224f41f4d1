#pragma once

#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/VectorView.h"

#include <cstddef>

/// Arithmetic on vector views: the free operations through which the DSP library and the plug-in
/// copy, fill, shift and combine float vectors and split-layout complex vectors.
///
/// Most operations hand the view's data and size to a slot of the vector library's dispatch table,
/// so they run on whichever flavour is installed.
/// Sizes: an operation on two views takes its count from the first; the second must hold at least
/// as many elements. Nothing is checked; counts handed to the table must fit in 32 bits.
/// Threads: no state; safe from any thread on views that no other thread writes at the same time.
/// Real-time: nothing allocates except `allocateFloats`; every operation works in place.
namespace halvex
{
/// Copies src.size floats to the start of dst; the two may overlap. Pre: dst.size >= src.size.
void copy (VectorView<float> dst, VectorView<float const> src) noexcept;

/// Copies both parts of src.size complex values to the start of dst. Pre: dst.size >= src.size.
void copy (ComplexVectorView<float, ComplexSplitLayout> dst, ComplexVectorView<float const, ComplexSplitLayout> src) noexcept;

/// Sets every element to `value`; returns the view.
VectorView<float> fill (VectorView<float> v, float value) noexcept;

/// Sets every element to 0.
void clear (VectorView<float> v) noexcept;

/// Sets both parts of every complex value to 0.
void clear (ComplexVectorView<float, ComplexSplitLayout> v) noexcept;

/// Sets every element that is not a number or infinite to 0; finite elements stay as they are.
void replaceNonFinite (VectorView<float> v) noexcept;

/// The elements added one after another in index order, starting from 0; 0 for an empty view.
[[nodiscard]] float sum (VectorView<float const> v) noexcept;

/// Root mean square: sqrt (sum of squares / size). Pre: v is not empty (else not a number).
[[nodiscard]] float rms (VectorView<float const> v) noexcept;

/// v[i] += s.
void add (VectorView<float> v, float s) noexcept;

/// a[i] += b[i] for i < a.size.
void add (VectorView<float> a, VectorView<float const> b) noexcept;

/// a[i] += b[i] as complex numbers, for i < a.size.
void add (ComplexVectorView<float, ComplexSplitLayout> a, ComplexVectorView<float const, ComplexSplitLayout> b) noexcept;

/// v[i] *= s.
void multiply (VectorView<float> v, float s) noexcept;

/// a[i] *= b[i].
void multiply (VectorView<float> a, VectorView<float const> b) noexcept;

/// Scales the real and the imaginary parts by s.
void multiply (ComplexVectorView<float, ComplexSplitLayout> a, float s) noexcept;

/// Complex values times real gains: the real and the imaginary part of a[i] both times b[i].
void multiply (ComplexVectorView<float, ComplexSplitLayout> a, VectorView<float const> b) noexcept;

/// a[i] /= b[i].
void divide (VectorView<float> a, VectorView<float const> b) noexcept;

/// Complex values divided by real values: both parts of a[i] divided by b[i].
void divide (ComplexVectorView<float, ComplexSplitLayout> a, VectorView<float const> b) noexcept;

/// Moves elements n .. size-1 to the front and sets the last n elements to 0. Pre: n <= v.size.
void shiftLeft (VectorView<float> v, std::size_t n) noexcept;

/// Slides dst left by src.size elements and copies src into its last src.size elements: one step
/// of a sliding window. Pre: src.size <= dst.size.
void shiftAndAppend (VectorView<float> dst, VectorView<float const> src) noexcept;

/// The largest element; -1e37 for an empty view.
[[nodiscard]] float maxValue (VectorView<float const> v) noexcept;

/// The largest magnitude: the larger of the largest element and the negated smallest element, found
/// in one pass; 0 for an empty view.
[[nodiscard]] float peakMagnitude (VectorView<float const> v) noexcept;

/// out[i] = |in[i]| = sqrt (re^2 + im^2) for i < in.size. Pre: out.size >= in.size.
void magnitude (ComplexVectorView<float const, ComplexSplitLayout> in, VectorView<float> out) noexcept;

/// out[i] = |in[i]| for i < in.size, its square summed in double precision and its root rounded
/// once: what std::hypot gives for float parts (no overflow, no underflow for any finite part).
/// Pre: out.size >= in.size.
void preciseMagnitude (ComplexVectorView<float const, ComplexSplitLayout> in, VectorView<float> out) noexcept;

/// A new block of n floats from the vector library, aligned for its vectorised operations and not
/// initialised. Belongs to the caller until `freeFloats`. Throws std::bad_alloc. Not for the audio
/// thread.
[[nodiscard]] float* allocateFloats (std::size_t n);

/// Releases a block from `allocateFloats`; null is allowed. The caller's pointer is not reset.
void freeFloats (float* block) noexcept;
} // namespace halvex
