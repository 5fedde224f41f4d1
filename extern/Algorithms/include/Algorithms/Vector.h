#pragma once

#include "Algorithms/VectorOperations.h"
#include "Algorithms/VectorView.h"

#include <cstddef>
#include <type_traits>

namespace halvex
{
/// An owning one-dimensional array. The view part always describes the memory the vector owns,
/// so a vector can be handed to anything that takes a `halvex::VectorView`.
///
/// Storage: `float` elements come from the vector library (`halvex::allocateFloats`, aligned for
/// the vectorised operations) and go back through `halvex::freeFloats`; other element types
/// (channel pointers, complex vectors) come from array new and go back through array delete.
/// Ownership: move-only. A move hands the storage over and leaves the source empty, so exactly one
/// vector ever frees a block. Views taken from a vector dangle once it is resized, moved from or
/// destroyed. Treat the inherited `data` and `size` and the `owns` flag as read-only.
/// Threads: one thread at a time. Real-time: `resize` allocates unless the size is unchanged;
/// everything else is allocation-free.
template <typename T>
class Vector : public VectorView<T>
{
public:
    Vector() noexcept = default;

    Vector (Vector&& other) noexcept
        : VectorView<T> (other), owns (other.owns)
    {
        other.forget();
    }

    Vector& operator= (Vector&& other) noexcept
    {
        if (this != &other)
        {
            release();
            VectorView<T>::operator= (other);
            owns = other.owns;
            other.forget();
        }

        return *this;
    }

    Vector (const Vector&) = delete;
    Vector& operator= (const Vector&) = delete;

    ~Vector() override
    {
        release();
    }

    /// Makes the vector own exactly `numElements` elements. When it already does, nothing happens
    /// and the contents stay; otherwise the old storage is released and new, uninitialised storage
    /// is allocated (none for 0: the vector is then empty and owns nothing). Element vectors of a
    /// `Vector<ComplexVector<...>>` are recreated empty.
    /// Throws std::bad_alloc, leaving the vector empty.
    void resize (std::size_t numElements)
    {
        if (owns && this->size == numElements)
            return;

        release();

        if (numElements == 0)
            return;

        this->data = allocateElements (numElements);
        this->size = numElements;
        owns = true;
    }

    /// True when `data` was allocated by this vector and is released by it.
    bool owns = false;

private:
    static T* allocateElements (std::size_t numElements)
    {
        if constexpr (std::is_same_v<T, float>)
            return allocateFloats (numElements);
        else
            return new T[numElements];
    }

    void release() noexcept
    {
        if (owns)
        {
            if constexpr (std::is_same_v<T, float>)
                freeFloats (this->data);
            else
                delete[] this->data;
        }

        forget();
    }

    void forget() noexcept
    {
        this->data = nullptr;
        this->size = 0;
        owns = false;
    }
};
} // namespace halvex
