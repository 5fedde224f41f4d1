#pragma once

#include "Algorithms/VectorLibrary.h"

#include <cstddef>
#include <limits>
#include <new>

/// Fill every slot of one flavour. The portable flavour fills all slots but `identity`; the
/// accelerated flavour fills all slots but `addScalar` (it keeps the portable one) and is only
/// ever installed over the portable flavour.
void installPortableVectorFunctions (VectorFunctionTable& table);
void installAcceleratedVectorFunctions (VectorFunctionTable& table);

/// The `allocate` slot of both flavours, which differ only in the alignment they ask for: a block
/// of count floats from `allocateMemory`. The byte count is formed in size_t, so a negative or
/// oversized count throws std::bad_alloc instead of wrapping round to a small block.
inline float* allocateFloatBlock (int count, std::size_t alignment)
{
    if (count < 0 || static_cast<std::size_t> (count) > std::numeric_limits<std::size_t>::max() / sizeof (float))
        throw std::bad_alloc();

    return static_cast<float*> (allocateMemory (static_cast<std::size_t> (count) * sizeof (float), alignment));
}

/// The `free` slot of both flavours: releases *pointer through `freeMemory` unless it is null, and
/// sets it to null.
inline void freeFloatBlock (float** pointer)
{
    if (*pointer != nullptr)
    {
        freeMemory (*pointer);
        *pointer = nullptr;
    }
}
