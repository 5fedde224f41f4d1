/*
 * Keeps a zero-filled float buffer from the vector library; release, which the destructor and each
 * allocate call first, frees it only when owned.
 */
#include "Algorithms/FloatArray.h"

#include "Algorithms/VectorLibrary.h"

#include <cstddef>
#include <cstring>

FloatArray::~FloatArray()
{
    release();
}

void FloatArray::allocate (int newCount)
{
    release();

    // A count below 1 leaves the array empty.
    if (newCount < 1)
        return;

    data = vectorFunctionTable.allocate (newCount);
    std::memset (data, 0, static_cast<std::size_t> (newCount) * sizeof (float));
    count = newCount;
    owns = true;
}

void FloatArray::release() noexcept
{
    if (owns && data != nullptr)
        freeMemory (data);

    count = 0;
    data = nullptr;
    owns = false;
}
