#pragma once

#include "ScopedVectorLibraryFlavour.h"

#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <string>

/// Base of a test suite that runs every case once per vector-library flavour. The flavour is
/// installed before each case and the accelerated one, which the product runs, is put back after
/// it. Objects that hold FFT instances must die inside the case: an instance can only be destroyed
/// by the flavour that created it.
class FlavourTest : public ::testing::TestWithParam<VectorLibraryLevel>
{
protected:
    void SetUp() override { selectVectorLibraryFlavour (GetParam()); }
    void TearDown() override { selectVectorLibraryFlavour (vectorLibraryAccelerated); }
};

inline std::string flavourName (VectorLibraryLevel flavour)
{
    return flavour == vectorLibraryPortable ? "portable" : "accelerated";
}

inline std::string flavourCaseName (const ::testing::TestParamInfo<VectorLibraryLevel>& flavourCase)
{
    return flavourName (flavourCase.param);
}

#define INSTANTIATE_FOR_EVERY_FLAVOUR(suite) \
    INSTANTIATE_TEST_SUITE_P (Flavours, suite, ::testing::Values (vectorLibraryPortable, vectorLibraryAccelerated), flavourCaseName)
