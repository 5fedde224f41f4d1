#include "FlavourTestSupport.h"
#include "TestSignals.h"

#include "Algorithms/CosineTransform.h"
#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
/// The cosine transform of type I in double precision, straight from its definition.
std::vector<double> referenceTransform (const std::vector<float>& values)
{
    const std::size_t half = values.size() - 1;
    std::vector<double> result (half + 1);

    for (std::size_t q = 0; q <= half; ++q)
    {
        double sum = static_cast<double> (values[0]) + (q % 2 == 0 ? 1.0 : -1.0) * static_cast<double> (values[half]);

        for (std::size_t k = 1; k < half; ++k)
            sum += 2.0 * static_cast<double> (values[k]) * std::cos (std::numbers::pi * static_cast<double> (k * q % (2 * half)) / static_cast<double> (half));

        result[q] = sum;
    }

    return result;
}

/// Root of the sum of squares of the full even sequence the values are one half of.
double evenSequenceNorm (const std::vector<float>& values)
{
    const std::size_t half = values.size() - 1;
    double sum = 0.0;

    for (std::size_t k = 0; k <= half; ++k)
    {
        const double square = static_cast<double> (values[k]) * static_cast<double> (values[k]);
        sum += (k == 0 || k == half) ? square : 2.0 * square;
    }

    return std::sqrt (sum);
}

std::vector<float> transformed (CosineTransform& transform, const std::vector<float>& values, int numInputs, int numOutputs)
{
    std::vector<float> result (values.size() + 1, -7.0f);
    transform.transform (result.data(), values.data(), numInputs, numOutputs);
    result.resize (static_cast<std::size_t> (numOutputs));
    return result;
}

class CosineTransformTest : public FlavourTest
{
};

INSTANTIATE_FOR_EVERY_FLAVOUR (CosineTransformTest);
} // namespace

TEST_P (CosineTransformTest, MatchesTheDefinitionAtEveryLength)
{
    for (const int evenLength : { 8, 16, 32, 64, 1024, 4096 })
    {
        SCOPED_TRACE (evenLength);
        CosineTransform transform;
        ASSERT_EQ (transform.prepare (evenLength), 0);
        ASSERT_EQ (transform.getHalfLength(), evenLength / 2);

        const int numValues = evenLength / 2 + 1;
        const auto values = testsignals::noise (static_cast<std::size_t> (numValues), 31, 1.0f);
        const auto result = transformed (transform, values, numValues, numValues);
        const auto reference = referenceTransform (values);

        // Each odd output is a running sum of up to N / 4 of the FFT's outputs, so its rounding
        // grows like the root of that count times the FFT's own, eps log2 N of the norm; the
        // outputs stay within a quarter of this bound, while a wrong fold, twiddle or sign is off
        // by the size of the values themselves.
        const double lengthFactor = std::log2 (static_cast<double> (evenLength)) * (1.0 + std::sqrt (static_cast<double> (evenLength) / 4.0));
        const double bound = 1.1920929e-7 * lengthFactor * evenSequenceNorm (values);

        for (std::size_t q = 0; q < reference.size(); ++q)
            ASSERT_NEAR (result[q], reference[q], bound) << "output " << q;
    }
}

TEST_P (CosineTransformTest, TwiceGivesTheInputTimesTheEvenLength)
{
    constexpr int evenLength = 1024;
    CosineTransform transform;
    ASSERT_EQ (transform.prepare (evenLength), 0);

    // A smooth curve over six decades, as the envelope estimation hands its log spectra over.
    std::vector<float> values (evenLength / 2 + 1);

    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = -20.0f + 6.0f * std::sin (0.02f * static_cast<float> (k)) + 0.5f * std::cos (0.31f * static_cast<float> (k));

    auto twice = transformed (transform, values, static_cast<int> (values.size()), static_cast<int> (values.size()));
    twice.push_back (0.0f);
    twice = transformed (transform, twice, static_cast<int> (values.size()), static_cast<int> (values.size()));

    for (std::size_t k = 0; k < values.size(); ++k)
        ASSERT_NEAR (twice[k] / static_cast<float> (evenLength), values[k], 2e-4f) << "value " << k;
}

TEST_P (CosineTransformTest, PruningChangesNoBitOfWhatIsComputed)
{
    struct Case
    {
        int evenLength;
        int numInputs;
        int numOutputs;
    };

    // Inputs up to M / 2 fold without their zero mirror, those up to M through a padded copy;
    // outputs end inside, at the edge of and after the first blocks of running sums.
    const Case cases[] = {
        { 1024, 513, 114 }, { 1024, 513, 17 }, { 1024, 513, 18 }, { 1024, 513, 1 }, { 1024, 513, 2 },
        { 1024, 114, 513 }, { 1024, 1, 513 },  { 1024, 256, 513 }, { 1024, 257, 513 }, { 1024, 512, 513 },
        { 1024, 30, 30 },   { 4096, 999, 999 }, { 16, 3, 9 },      { 16, 9, 5 },       { 8, 2, 5 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << "N " << testCase.evenLength << ", " << testCase.numInputs << " in, " << testCase.numOutputs << " out");
        CosineTransform transform;
        ASSERT_EQ (transform.prepare (testCase.evenLength), 0);

        const auto numValues = static_cast<std::size_t> (testCase.evenLength / 2 + 1);
        auto values = testsignals::noise (numValues, 47, 3.0f);

        // What the pruned call must not read holds NaNs for it, and zeros for the full call.
        std::fill (values.begin() + testCase.numInputs, values.end(), std::nanf (""));
        const auto pruned = transformed (transform, values, testCase.numInputs, testCase.numOutputs);

        std::fill (values.begin() + testCase.numInputs, values.end(), 0.0f);
        auto full = transformed (transform, values, static_cast<int> (numValues), static_cast<int> (numValues));
        full.resize (static_cast<std::size_t> (testCase.numOutputs));

        EXPECT_EQ (std::memcmp (pruned.data(), full.data(), pruned.size() * sizeof (float)), 0);
    }
}

TEST_P (CosineTransformTest, RefusesLengthsItCannotTake)
{
    CosineTransform transform;

    for (const int evenLength : { 0, 4, 6, 1000, -1024 })
    {
        SCOPED_TRACE (evenLength);
        EXPECT_EQ (transform.prepare (evenLength), fftErrorUnsupported);
        EXPECT_EQ (transform.getHalfLength(), 0);
    }

    EXPECT_EQ (transform.prepare (8), 0);
    EXPECT_EQ (transform.getHalfLength(), 4);
}
