#pragma once

#include "Algorithms/VectorLibrary.h"

#include <cmath>
#include <cstddef>
#include <cstring>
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

/// The `clear` slot of both flavours: n floats set to 0, nothing for n <= 0.
inline void clearFloatBlock (float* p, int n)
{
    if (n > 0)
        std::memset (p, 0, static_cast<std::size_t> (n) * sizeof (float));
}

/// The `sinCos` slot of both flavours. The C library's sin and cos have no vector form without
/// fast-math, and nothing on the audio path calls this slot, so both flavours make plain calls.
inline void sinCosFloatBlock (float* sinOut, float* cosOut, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        sinOut[i] = std::sin (in[i]);
        cosOut[i] = std::cos (in[i]);
    }
}

/// The reserved slot of both flavours.
inline void reservedSlot() {}
