#pragma once

#include "Algorithms/ComplexSplitLayout.h"

#include <cstddef>
#include <type_traits>

namespace halvex
{
/// A non-owning vector of complex values in split layout. Value k has its real part at element
/// `offset + k` of `data` and its imaginary part at element `offset + imagOffset + k`.
///
/// Ownership: never allocates or frees. Copying is cheap and views are passed by value; a view of
/// `float` converts to a view of `float const` with the same fields.
/// Threads and real-time: no state of its own; safe on the audio thread.
template <typename T, typename Layout>
class ComplexVectorView
{
    static_assert (std::is_same_v<Layout, ComplexSplitLayout>, "only the split layout exists");

public:
    ComplexVectorView() noexcept = default;

    ComplexVectorView (T* elements, std::size_t imagOffsetInElements, std::size_t firstValueOffset, std::size_t numValues) noexcept
        : data (elements), imagOffset (imagOffsetInElements), offset (firstValueOffset), size (numValues)
    {
    }

    template <typename Other>
        requires (! std::is_same_v<Other, T> && std::is_convertible_v<Other (*)[], T (*)[]>)
    ComplexVectorView (const ComplexVectorView<Other, Layout>& other) noexcept
        : data (other.data), imagOffset (other.imagOffset), offset (other.offset), size (other.size)
    {
    }

    ComplexVectorView (const ComplexVectorView&) noexcept = default;
    ComplexVectorView& operator= (const ComplexVectorView&) noexcept = default;
    virtual ~ComplexVectorView() = default;

    /// The run of real parts (value 0 first).
    [[nodiscard]] T* getReal() const noexcept { return data + offset; }

    /// The run of imaginary parts (value 0 first).
    [[nodiscard]] T* getImag() const noexcept { return data + offset + imagOffset; }

    /// The element array; null when empty.
    T* data = nullptr;

    /// Distance, in elements, from a value's real part to its imaginary part.
    std::size_t imagOffset = 0;

    /// Index of the first value's real part.
    std::size_t offset = 0;

    /// Number of complex values.
    std::size_t size = 0;
};
} // namespace halvex
