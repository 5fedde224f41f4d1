#pragma once

#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/Vector.h"

#include <cstddef>
#include <utility>

namespace halvex
{
template <typename T, typename Layout>
class ComplexVector;

/// An owning vector of complex floats in split layout: one allocation of 2 x size floats, the real
/// run first and the imaginary run directly after it (`offset` 0, `imagOffset` equal to `size`).
///
/// Ownership: move-only, like `halvex::Vector`; a move leaves the source empty. The view part
/// always describes `storage`. Threads: one thread at a time. Real-time: `resize` allocates unless
/// the size is unchanged.
template <>
class ComplexVector<float, ComplexSplitLayout> : public ComplexVectorView<float, ComplexSplitLayout>
{
public:
    ComplexVector() noexcept = default;

    ComplexVector (ComplexVector&& other) noexcept
        : ComplexVectorView (other), storage (std::move (other.storage))
    {
        other.describeStorage();
    }

    ComplexVector& operator= (ComplexVector&& other) noexcept
    {
        if (this != &other)
        {
            storage = std::move (other.storage);
            describeStorage();
            other.describeStorage();
        }

        return *this;
    }

    ComplexVector (const ComplexVector&) = delete;
    ComplexVector& operator= (const ComplexVector&) = delete;
    ~ComplexVector() override = default;

    /// Makes the vector hold `numValues` complex values. The storage (2 x numValues floats) is kept
    /// when it already has exactly that size, otherwise reallocated uninitialised; 0 releases it.
    /// Throws std::bad_alloc, leaving the vector empty.
    void resize (std::size_t numValues)
    {
        // Until the new storage stands, the view must not describe memory that may be released.
        data = nullptr;
        size = 0;
        imagOffset = 0;
        storage.resize (2 * numValues);
        describeStorage();
    }

    /// The owned floats: the real run, then the imaginary run.
    Vector<float> storage;

private:
    void describeStorage() noexcept
    {
        data = storage.data;
        size = storage.size / 2;
        imagOffset = size;
        offset = 0;
    }
};
} // namespace halvex
