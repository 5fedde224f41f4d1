#pragma once

#include <cstddef>
#include <type_traits>

namespace halvex
{
/// A non-owning one-dimensional array: a pointer to the first element and an element count.
///
/// Ownership: never allocates and never frees; the memory belongs to whoever made it (often a
/// `halvex::Vector`, which derives from this view and converts to it by slicing).
/// Copying is cheap and views are passed by value. A view of `T` converts to a view of
/// `T const` (and of `float* const` to `float const* const`) with the same fields.
/// Threads and real-time: no state of its own; safe on the audio thread.
template <typename T>
class VectorView
{
public:
    VectorView() noexcept = default;

    VectorView (T* dataToView, std::size_t numElements) noexcept
        : data (dataToView), size (numElements)
    {
    }

    /// Adds const to the elements (or to what the elements point to); never removes it.
    template <typename Other>
        requires (! std::is_same_v<Other, T> && std::is_convertible_v<Other (*)[], T (*)[]>)
    VectorView (const VectorView<Other>& other) noexcept
        : data (other.data), size (other.size)
    {
    }

    VectorView (const VectorView&) noexcept = default;
    VectorView& operator= (const VectorView&) noexcept = default;
    virtual ~VectorView() = default;

    /// First element; null when the view is empty.
    T* data = nullptr;

    /// Number of elements.
    std::size_t size = 0;
};
} // namespace halvex
