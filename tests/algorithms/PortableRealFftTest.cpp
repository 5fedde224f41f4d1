/*
 * Checks the portable real FFT kernel against a direct DFT sum for power-of-two sizes, with
 * forward and inverse calls sharing one work area and table per size. The forward result is packed
 * in place: bin 0's real part, then bin N/2's real part, then real and imaginary pairs for bins 1
 * to N/2 - 1. An inverse after a forward returns the frame scaled by N/2. The first two work-area
 * entries record how many twiddles were built, so the tests can see tables rebuilt for a larger
 * size and kept for a smaller one.
 */
#include "DftReference.h"
#include "PortableRealFft.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>
#include <vector>

namespace
{
/// The caller's arrays of the kernel, sized for `size`, with a fresh work area.
struct KernelArrays
{
    // The table starts as not-a-number so a test can tell which entries the kernel wrote; the work
    // area starts at zero.
    explicit KernelArrays (int size)
        : workArea (static_cast<std::size_t> (portableRealFftWorkAreaSize (size)), 0),
          table (static_cast<std::size_t> (portableRealFftTableSize (size)), std::numeric_limits<float>::quiet_NaN())
    {
    }

    void transform (std::vector<float>& a, int direction)
    {
        // The length comes from the vector itself; direction 1 is forward and -1 is inverse.
        portableRealFft (static_cast<int> (a.size()), direction, a.data(), workArea.data(), table.data());
    }

    std::vector<int> workArea;
    std::vector<float> table;
};

class PortableRealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (PortableRealFftSizes, ForwardMatchesTheDirectSumInInterleavedOrder)
{
    const int size = GetParam();
    // The seed depends on the size, so each size gets a different frame.
    const auto frame = testsignals::noise (static_cast<std::size_t> (size), 17u + static_cast<unsigned> (size), 1.0f);
    const auto expected = dft::forward (frame);

    KernelArrays arrays (size);
    auto packed = frame;
    arrays.transform (packed, 1);

    const double tolerance = dft::roundingBound (frame.size(), dft::norm (frame));
    EXPECT_NEAR (packed[0], expected[0].real(), tolerance);
    // Bin N/2 of a real frame is purely real, so its real part takes slot 1, where bin 0's zero
    // imaginary part would otherwise go.
    EXPECT_NEAR (packed[1], expected[static_cast<std::size_t> (size / 2)].real(), tolerance);

    for (int k = 1; k < size / 2; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (packed[static_cast<std::size_t> (2 * k)], expected[static_cast<std::size_t> (k)].real(), tolerance);
        EXPECT_NEAR (packed[static_cast<std::size_t> (2 * k + 1)], expected[static_cast<std::size_t> (k)].imag(), tolerance);
    }
}

TEST_P (PortableRealFftSizes, InverseOfForwardGivesHalfTheLengthTimesTheFrame)
{
    const int size = GetParam();
    const auto frame = testsignals::noise (static_cast<std::size_t> (size), 99u, 1.0f);

    KernelArrays arrays (size);
    auto values = frame;
    arrays.transform (values, 1);
    arrays.transform (values, -1);

    // Two transforms' rounding, on a spectrum whose norm is sqrt (N) times the frame's.
    const double half = size / 2;
    // For N = 8, the round trip should give 4 times each sample.
    const double tolerance = 2.0 * dft::roundingBound (frame.size(), dft::norm (frame) * std::sqrt (static_cast<double> (size)));

    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_NEAR (values[i], half * frame[i], tolerance) << "sample " << i;
}

// Each case is named after its size, from 4 to 4096.
INSTANTIATE_TEST_SUITE_P (PowersOfTwo, PortableRealFftSizes, ::testing::Values (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096),
                          [] (const ::testing::TestParamInfo<int>& size) { return std::to_string (size.param); });

TEST (PortableRealFft, FourPointsGiveTheExactPackedSumsAndBack)
{
    const std::vector<float> frame { 1.0f, 2.0f, 4.0f, 8.0f };
    KernelArrays arrays (4);
    auto values = frame;

    arrays.transform (values, 1);
    // Worked: X0 = 1+2+4+8 = 15, X2 = 1-2+4-8 = -5, X1 = (1-4) + (8-2)i = -3+6i.
    EXPECT_EQ (values, (std::vector<float> { 15.0f, -5.0f, -3.0f, 6.0f }));

    arrays.transform (values, -1);
    // The inverse gives N/2 = 2 times each input sample.
    EXPECT_EQ (values, (std::vector<float> { 2.0f, 4.0f, 8.0f, 16.0f }));
}

TEST (PortableRealFft, EightPointsBuildOnlyTheSplitTableAndStayExact)
{
    KernelArrays arrays (8);
    std::vector<float> values { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    arrays.transform (values, 1);

    // For N = 8 both counts are 2, and slots 0 and 1 of the table stay unwritten.
    EXPECT_EQ (arrays.workArea[0], 2);
    EXPECT_EQ (arrays.workArea[1], 2);
    EXPECT_TRUE (std::isnan (arrays.table[0]) && std::isnan (arrays.table[1])) << "no twiddles are written";
    EXPECT_FLOAT_EQ (arrays.table[2], std::cos (0.7853982f));
    EXPECT_FLOAT_EQ (arrays.table[3], 0.5f * std::cos (0.7853982f));

    // A unit impulse has every real part 1 and every imaginary part 0; the split step's only
    // twiddle is cos (pi / 4), whose rounding must cancel.
    const std::vector<float> expected { 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f };

    // A small tolerance covers the rounding of cos(pi/4).
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1e-6f) << "entry " << i;
}

TEST (PortableRealFft, ALargerSizeRebuildsTheTablesAndSmallerSizesReuseThem)
{
    KernelArrays arrays (2048);

    struct Call
    {
        int size;
        int twiddlesBuilt;
    };

    // The third call, 1024 after 2048, still reads 512: the larger tables are reused rather than
    // rebuilt.
    for (const auto [size, twiddlesBuilt] : { Call { 1024, 256 }, Call { 2048, 512 }, Call { 1024, 512 } })
    {
        SCOPED_TRACE (size);
        const auto frame = testsignals::noise (static_cast<std::size_t> (size), 5u, 1.0f);
        const auto expected = dft::forward (frame);
        auto packed = frame;
        arrays.transform (packed, 1);

        EXPECT_EQ (arrays.workArea[0], twiddlesBuilt);
        EXPECT_EQ (arrays.workArea[1], twiddlesBuilt);

        const double tolerance = dft::roundingBound (frame.size(), dft::norm (frame));
        double worst = 0.0;

        for (int k = 1; k < size / 2; ++k)
        {
            worst = std::max (worst, std::abs (packed[static_cast<std::size_t> (2 * k)] - expected[static_cast<std::size_t> (k)].real()));
            worst = std::max (worst, std::abs (packed[static_cast<std::size_t> (2 * k + 1)] - expected[static_cast<std::size_t> (k)].imag()));
        }

        EXPECT_LE (worst, tolerance);
    }
}
} // namespace
