#pragma once

#include "Algorithms/VectorLibrary.h"

/// Installs a vector-library flavour for one scope (a test case, a benchmark) and puts the
/// accelerated flavour, which the product runs, back at its end, also when a failed assertion
/// leaves the scope early. Made without a flavour, it changes nothing until its end.
/// Objects that hold FFT instances must die inside the scope: only the flavour that made an
/// instance can destroy it. Same threading rule as `selectVectorLibraryFlavour`.
class ScopedVectorLibraryFlavour
{
public:
    ScopedVectorLibraryFlavour() = default;
    explicit ScopedVectorLibraryFlavour (VectorLibraryLevel flavour) { selectVectorLibraryFlavour (flavour); }
    ~ScopedVectorLibraryFlavour() { selectVectorLibraryFlavour (vectorLibraryAccelerated); }

    ScopedVectorLibraryFlavour (const ScopedVectorLibraryFlavour&) = delete;
    ScopedVectorLibraryFlavour& operator= (const ScopedVectorLibraryFlavour&) = delete;
};
