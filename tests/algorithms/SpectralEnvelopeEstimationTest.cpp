#include "FlavourTestSupport.h"
#include "ScopedMemoryHooks.h"
#include "TestSignals.h"

#include "Algorithms/CosineTransform.h"
#include "Algorithms/SpectralEnvelopeEstimation.h"
#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int frameSize = 1024;
constexpr std::size_t numBins = frameSize / 2 + 1;
constexpr float sampleRate = 44100.0f;

// Below this a magnitude counts as this, so the envelope can never be smaller.
constexpr float magnitudeFloor = 1e-24f;

// Log and exp of a value move it by a few float epsilons; ten times that is still far below any
// wrong envelope.
constexpr float roundingTolerance = 1e-5f;

std::vector<float> envelopeOf (SpectralEnvelopeEstimation& estimation, const std::vector<float>& magnitudes)
{
    std::vector<float> envelope (magnitudes.size(), -1.0f);
    estimation.estimate (magnitudes.data(), envelope.data());
    return envelope;
}

// Magnitudes spread over about six decades, some exactly 0: a spectrum with deep valleys.
std::vector<float> randomMagnitudes (std::uint32_t seed)
{
    auto values = testsignals::noise (numBins, seed, 1.0f);

    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = (k % 37 == 5) ? 0.0f : std::pow (10.0f, 3.0f * values[k]);

    return values;
}

// Harmonics every `spacing` bins under a formant bump centred on `formantBin`; 1e-3 between them.
std::vector<float> harmonicMagnitudes (std::size_t spacing, float formantBin)
{
    std::vector<float> values (numBins, 1e-3f);

    for (std::size_t k = spacing; k < numBins; k += spacing)
    {
        const float distance = (static_cast<float> (k) - formantBin) / 40.0f;
        values[k] = 0.05f + std::exp (-distance * distance);
    }

    return values;
}

// The smoothing passes written out step by step, as the algorithm is usually stated, for
// comparison with the estimator's passes: each pass transforms every log value and hands every
// liftered coefficient back (the estimator leaves out what the lifter zeroes). Any optimisation of
// the estimator must leave its envelopes and pass counts exactly as they are here.
struct LiteralEstimate
{
    std::vector<float> envelope;
    int passes = 0;
};

LiteralEstimate estimateLiterally (const std::vector<float>& magnitudes, int lifterLength)
{
    const int half = frameSize / 2;
    const int bins = half + 1;

    CosineTransform transform;
    EXPECT_EQ (transform.prepare (frameSize), 0);

    std::vector<float> lifter (bins, 0.0f);

    for (int i = 0; i < lifterLength; ++i)
    {
        const float weight = std::cos (3.1415927f * static_cast<float> (i) / static_cast<float> (2 * lifterLength - 1));
        lifter[static_cast<std::size_t> (i)] = weight * weight;
    }

    std::vector<float> logValues (bins), cepstrum (bins + 1), previous (bins, 0.0f), smooth (bins + 1);

    // The flavour's own logarithm and exponential, so that only the passes are compared.
    std::copy (magnitudes.begin(), magnitudes.begin() + half, logValues.begin());
    vectorFunctionTable.logarithm (logValues.data(), half, magnitudeFloor, magnitudeFloor);
    logValues[half] = logValues[half - 1];

    LiteralEstimate result;

    for (;;)
    {
        ++result.passes;
        transform.transform (cepstrum.data(), logValues.data(), bins, bins);

        for (std::size_t q = 0; q < numBins; ++q)
        {
            cepstrum[q] = (cepstrum[q] - previous[q]) * lifter[q] + previous[q];
            previous[q] = cepstrum[q];
        }

        transform.transform (smooth.data(), cepstrum.data(), bins, bins);

        float largestGap = -1e37f;

        for (std::size_t k = 0; k < numBins; ++k)
        {
            smooth[k] *= 1.0f / static_cast<float> (frameSize);
            logValues[k] = std::max (logValues[k], smooth[k]);
            largestGap = std::max (largestGap, logValues[k] - smooth[k]);
        }

        if (! (largestGap > 1.0f))
            break;
    }

    result.envelope.assign (smooth.begin(), smooth.begin() + numBins);
    vectorFunctionTable.exponential (result.envelope.data(), static_cast<int> (numBins));
    return result;
}

class SpectralEnvelopeEstimationTest : public FlavourTest
{
protected:
    // Prepared under the case's flavour and destroyed before the flavour is switched back, since
    // only the flavour that made an FFT instance can destroy it.
    std::unique_ptr<SpectralEnvelopeEstimation> estimationStorage { new SpectralEnvelopeEstimation() };
    SpectralEnvelopeEstimation& estimation = *estimationStorage;

    void SetUp() override
    {
        FlavourTest::SetUp();
        estimation.prepare (frameSize, sampleRate);
    }

    void TearDown() override
    {
        estimationStorage.reset();
        FlavourTest::TearDown();
    }
};

INSTANTIATE_FOR_EVERY_FLAVOUR (SpectralEnvelopeEstimationTest);

TEST_P (SpectralEnvelopeEstimationTest, FlatSpectraGiveTheirLevelAfterOnePass)
{
    struct Case
    {
        float magnitude;
        float expected;
    };

    const Case cases[] = {
        { 1.0f, 1.0f },
        { 1e-3f, 1e-3f },
        { 2500.0f, 2500.0f },
        { 0.0f, magnitudeFloor }, // silence: the floor, not zero or not-a-number
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.magnitude);
        const auto envelope = envelopeOf (estimation, std::vector<float> (numBins, testCase.magnitude));

        EXPECT_EQ (estimation.getLastPassCount(), 1);

        for (std::size_t k = 0; k < numBins; ++k)
            ASSERT_NEAR (envelope[k], testCase.expected, testCase.expected * roundingTolerance) << "bin " << k;
    }
}

TEST_P (SpectralEnvelopeEstimationTest, NyquistMagnitudeIsNotRead)
{
    auto magnitudes = randomMagnitudes (7);
    const auto reference = envelopeOf (estimation, magnitudes);

    for (const float nyquist : { 0.0f, 1e6f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (nyquist);
        magnitudes.back() = nyquist;
        EXPECT_EQ (envelopeOf (estimation, magnitudes), reference);
    }
}

TEST_P (SpectralEnvelopeEstimationTest, EnvelopeStaysWithinOneNeperOfEveryMagnitude)
{
    const float smallestRatio = std::exp (-1.0f) * (1.0f - roundingTolerance);

    // From the finest lifter (N / 2 coefficients) to the coarsest (one), on several spectra.
    for (const float resolution : { 0.0f, 160.0f, 350.0f, 1200.0f, 1e9f })
    {
        estimation.setResolution (resolution);

        for (const std::uint32_t seed : { 1u, 2u, 3u })
        {
            SCOPED_TRACE (testing::Message() << "resolution " << resolution << " Hz, seed " << seed);
            const auto magnitudes = randomMagnitudes (seed);
            const auto envelope = envelopeOf (estimation, magnitudes);

            // The guarantee is the threshold's: it holds for every estimate that ends by it.
            EXPECT_LT (estimation.getLastPassCount(), estimation.getMaxPasses());

            for (std::size_t k = 0; k + 1 < numBins; ++k)
            {
                ASSERT_TRUE (std::isfinite (envelope[k]) && envelope[k] > 0.0f) << "bin " << k;
                ASSERT_GE (envelope[k], smallestRatio * std::max (magnitudes[k], magnitudeFloor)) << "bin " << k;
            }

            EXPECT_TRUE (std::isfinite (envelope.back()) && envelope.back() > 0.0f);
        }
    }
}

TEST_P (SpectralEnvelopeEstimationTest, EnvelopeRunsAlongHarmonicPeaksNotThroughThem)
{
    // Harmonics 4 bins (172 Hz) apart are finer than the 350 Hz resolution: the envelope bridges
    // the valleys between them, which are 30 dB and more below the harmonics.
    const auto magnitudes = harmonicMagnitudes (4, 100.0f);
    const auto envelope = envelopeOf (estimation, magnitudes);

    for (std::size_t k = 80; k < 120; ++k)
    {
        const auto harmonic = std::min ((k + 2) / 4 * 4, numBins - 1);
        EXPECT_GT (envelope[k], 0.3f * magnitudes[harmonic]) << "bin " << k;
        EXPECT_LT (envelope[k], 3.0f * magnitudes[harmonic]) << "bin " << k;
    }

    // ... and follows the formant: larger at its centre than far away from it.
    EXPECT_GT (envelope[100], 5.0f * envelope[300]);
}

TEST_P (SpectralEnvelopeEstimationTest, SingleCoefficientLifterGivesFlatEnvelopeAndEnds)
{
    // A resolution far above the rate would give no coefficient at all, and with it a smoothing
    // loop that never ends; the lifter keeps its mean.
    for (const float resolution : { 1e9f, std::numeric_limits<float>::infinity(), -100.0f })
    {
        SCOPED_TRACE (resolution);
        estimation.setResolution (resolution);
        ASSERT_EQ (estimation.getLifterLength(), 1);

        const auto magnitudes = harmonicMagnitudes (8, 200.0f);
        const auto envelope = envelopeOf (estimation, magnitudes);

        // The mean rises pass by pass until it comes within 1.0 of the largest log magnitude.
        EXPECT_GT (estimation.getLastPassCount(), 1);
        const float peak = *std::max_element (magnitudes.begin(), magnitudes.end() - 1);
        EXPECT_GE (envelope.front(), std::exp (-1.0f) * peak * (1.0f - roundingTolerance));

        for (std::size_t k = 0; k < numBins; ++k)
            ASSERT_NEAR (envelope[k], envelope.front(), envelope.front() * roundingTolerance) << "bin " << k;
    }
}

TEST_P (SpectralEnvelopeEstimationTest, UndefinedMagnitudesStillEndTheLoop)
{
    // Not-a-number and infinity make the stop test's difference undefined: the loop must end.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (const bool everyBin : { false, true })
        {
            SCOPED_TRACE (testing::Message() << bad << (everyBin ? " in every bin" : " in one bin"));
            auto magnitudes = randomMagnitudes (4);

            if (everyBin)
                std::fill (magnitudes.begin(), magnitudes.end(), bad);
            else
                magnitudes[17] = bad;

            // The transforms spread the undefined value over the whole curve at once.
            const auto envelope = envelopeOf (estimation, magnitudes);
            EXPECT_EQ (estimation.getLastPassCount(), 1);
            EXPECT_EQ (envelope.size(), numBins);
        }
    }
}

TEST (SpectralEnvelopeEstimation, APeakOverSilenceStopsAtThePassCap)
{
    // One bin at the float limit over silence is the deepest spectrum there is: uncapped it takes
    // up to 800 passes. The cap is N / L where the lifter is short, and never below the least cap.
    struct Case
    {
        float sampleRate;
        int fftSize;
        float resolution;
        int expectedCap;
    };

    const Case cases[] = {
        { 11025.0f, 1024, 1200.0f, 146 }, // L = 7
        { 11025.0f, 1024, 574.43f, 68 },  // L = 15
        { 48000.0f, 1024, 1200.0f, SpectralEnvelopeEstimation::leastPassCap }, // L = 33
        { 192000.0f, 4096, 1200.0f, SpectralEnvelopeEstimation::leastPassCap }, // L = 133
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << testCase.sampleRate << " Hz, " << testCase.resolution << " Hz resolution");
        SpectralEnvelopeEstimation estimation;
        estimation.prepare (testCase.fftSize, testCase.sampleRate);
        estimation.setResolution (testCase.resolution);

        const auto bins = static_cast<std::size_t> (testCase.fftSize / 2 + 1);
        std::vector<float> magnitudes (bins, 0.0f);
        magnitudes[17] = std::numeric_limits<float>::max();
        std::vector<float> envelope (bins);
        estimation.estimate (magnitudes.data(), envelope.data());

        EXPECT_EQ (estimation.getMaxPasses(), testCase.expectedCap);
        EXPECT_EQ (estimation.getLastPassCount(), testCase.expectedCap);
        EXPECT_TRUE (std::all_of (envelope.begin(), envelope.end(), [] (float value) { return std::isfinite (value) && value > 0.0f; }));
    }
}

TEST_P (SpectralEnvelopeEstimationTest, PassCountsAddUpOverEstimates)
{
    estimation.resetPassCounts();
    int sum = 0;
    int most = 0;

    for (const std::uint32_t seed : { 11u, 12u, 13u })
    {
        envelopeOf (estimation, randomMagnitudes (seed));
        sum += estimation.getLastPassCount();
        most = std::max (most, estimation.getLastPassCount());
    }

    const auto counts = estimation.getPassCounts();
    EXPECT_EQ (counts.estimates, 3u);
    EXPECT_EQ (counts.passes, static_cast<std::uint64_t> (sum));
    EXPECT_EQ (counts.mostPasses, most);
}

TEST_P (SpectralEnvelopeEstimationTest, PassesMatchTheLiteralAlgorithmExactly)
{
    for (const float resolution : { 0.0f, 160.0f, 350.0f, 1200.0f, 1e9f })
    {
        estimation.setResolution (resolution);

        for (const std::uint32_t seed : { 21u, 22u })
        {
            SCOPED_TRACE (testing::Message() << "resolution " << resolution << " Hz, seed " << seed);
            const auto magnitudes = randomMagnitudes (seed);
            const auto envelope = envelopeOf (estimation, magnitudes);
            const auto literal = estimateLiterally (magnitudes, estimation.getLifterLength());

            EXPECT_EQ (estimation.getLastPassCount(), literal.passes);
            EXPECT_EQ (envelope, literal.envelope);
        }
    }
}

TEST (SpectralEnvelopeEstimation, BothFlavoursGiveTheSameEnvelope)
{
    const auto magnitudes = harmonicMagnitudes (6, 150.0f);
    std::vector<float> envelopes[2];
    int passes[2] {};

    for (const auto flavour : { vectorLibraryPortable, vectorLibraryAccelerated })
    {
        const ScopedVectorLibraryFlavour scope (flavour);
        SpectralEnvelopeEstimation estimation;
        estimation.prepare (frameSize, sampleRate);
        const auto index = flavour == vectorLibraryPortable ? 0 : 1;
        envelopes[index] = envelopeOf (estimation, magnitudes);
        passes[index] = estimation.getLastPassCount();
    }

    EXPECT_EQ (passes[0], passes[1]);

    for (std::size_t k = 0; k < numBins; ++k)
        EXPECT_NEAR (envelopes[0][k], envelopes[1][k], envelopes[1][k] * 1e-4f) << "bin " << k;
}

TEST (SpectralEnvelopeEstimation, LifterLengthFollowsRateAndResolution)
{
    struct Case
    {
        float sampleRate;
        int fftSize;
        float resolution; // Hz; negative: only prepared (350 Hz)
        int expectedLength;
    };

    const Case cases[] = {
        { 44100.0f, 1024, -1.0f, 104 },
        { 44100.0f, 1024, 280.0f, 131 },
        { 44100.0f, 1024, 160.0f, 229 },
        { 44100.0f, 1024, 1200.0f, 30 },
        { 44100.0f, 1024, 0.0f, 512 },
        { 48000.0f, 1024, 350.0f, 114 },
        { 192000.0f, 1024, 160.0f, 512 }, // 999 capped at N / 2
        { 192000.0f, 4096, 160.0f, 999 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << testCase.sampleRate << " Hz, N " << testCase.fftSize << ", " << testCase.resolution << " Hz");
        SpectralEnvelopeEstimation estimation;
        estimation.prepare (testCase.fftSize, testCase.sampleRate);

        if (testCase.resolution >= 0.0f)
            estimation.setResolution (testCase.resolution);

        EXPECT_EQ (estimation.getLifterLength(), testCase.expectedLength);
    }
}

TEST (SpectralEnvelopeEstimation, PrepareRefusesLengthsTheTransformCannotTake)
{
    SpectralEnvelopeEstimation estimation;
    estimation.setResolution (280.0f); // unprepared: nothing to set, nothing to break
    EXPECT_EQ (estimation.getLifterLength(), 0);

    for (const int badSize : { 0, 2, 4, 1000, -1024 })
    {
        SCOPED_TRACE (badSize);

        try
        {
            estimation.prepare (badSize, sampleRate);
            FAIL() << "prepare accepted a length the FFT library refuses";
        }
        catch (const std::runtime_error& error)
        {
            const std::string message = error.what();
            EXPECT_EQ (message.rfind ("Cannot prepare, condition violated: \"fftCreateInstanceResult == 0\" (in file ", 0), 0u) << message;
            EXPECT_NE (message.find ("SpectralEnvelopeEstimation.cpp, line 69)"), std::string::npos) << message;
        }

        EXPECT_EQ (estimation.getLifterLength(), 0);
        estimation.setResolution (280.0f);
        EXPECT_EQ (estimation.getLifterLength(), 0);
    }

    // A good length afterwards makes a working estimator again.
    estimation.prepare (frameSize, sampleRate);
    EXPECT_EQ (estimation.getLifterLength(), 104);
    const auto envelope = envelopeOf (estimation, std::vector<float> (numBins, 2.0f));
    EXPECT_NEAR (envelope[10], 2.0f, 2.0f * roundingTolerance);
}

TEST (SpectralEnvelopeEstimation, ObjectAndArraysComeFromTheLibrarysMemory)
{
    const std::vector<float> magnitudes (33, 1.0f);
    std::vector<float> envelope (33);

    const ScopedLibraryMemoryCounter counter;
    auto* estimation = new SpectralEnvelopeEstimation();
    estimation->prepare (64, sampleRate);
    const int allocationsAfterPrepare = counter.allocations();

    estimation->estimate (magnitudes.data(), envelope.data());
    const int allocationsInEstimate = counter.allocations() - allocationsAfterPrepare;

    delete estimation;

    EXPECT_EQ (allocationsInEstimate, 0);
    EXPECT_GT (allocationsAfterPrepare, 1);
    EXPECT_EQ (counter.releases(), counter.allocations()) << "everything prepare took is given back";
}
} // namespace
