#include "AllocationCounter.h"
#include "SpectrumAnalyser.h"

#include "../support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr auto fftSize = SpectrumAnalyser::fftSize;
constexpr auto frameSize = SpectrumAnalyser::frameSize;
constexpr auto historySize = SpectrumAnalyser::historySize;

using Frame = std::vector<float>;

/// Channels of samples owned by the test, viewed as the analyser takes them.
class Block
{
public:
    Block (std::size_t numChannels, std::size_t numSamples)
        : samples (numChannels, std::vector<float> (numSamples)), length (numSamples)
    {
        for (auto& channel : samples)
            pointers.push_back (channel.data());
    }

    std::vector<float>& channel (std::size_t index) { return samples[index]; }

    [[nodiscard]] halvex::AudioBlockView<float> view() const { return view (0, length); }

    [[nodiscard]] halvex::AudioBlockView<float> view (std::size_t start, std::size_t numSamples) const
    {
        return { { pointers.data(), pointers.size() }, numSamples, start };
    }

private:
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    std::size_t length;
};

Block monoBlock (const std::vector<float>& signal, std::size_t start, std::size_t numSamples)
{
    Block block (1, numSamples);
    std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), numSamples, block.channel (0).begin());
    return block;
}

Block constantBlock (float value, std::size_t numSamples)
{
    Block block (1, numSamples);
    std::fill (block.channel (0).begin(), block.channel (0).end(), value);
    return block;
}

std::optional<Frame> popFrame (SpectrumAnalyser& analyser)
{
    halvex::Vector<float> frame;

    if (! analyser.pop (frame))
        return std::nullopt;

    return Frame (frame.data, frame.data + frame.size);
}

/// |DFT| / 4096 of 4096 samples in double precision, laid out as a frame: bins 0 to 2048, their
/// mirror images up to 4095, and 0 at 4096.
std::vector<double> referenceMagnitudes (const float* samples)
{
    std::vector<double> cosines (fftSize), sines (fftSize);

    for (std::size_t m = 0; m < fftSize; ++m)
    {
        const auto angle = 2.0 * std::numbers::pi * static_cast<double> (m) / static_cast<double> (fftSize);
        cosines[m] = std::cos (angle);
        sines[m] = std::sin (angle);
    }

    std::vector<double> values (frameSize, 0.0);

    for (std::size_t k = 0; k <= fftSize / 2; ++k)
    {
        double re = 0.0, im = 0.0;

        for (std::size_t t = 0; t < fftSize; ++t)
        {
            const auto m = (k * t) % fftSize;
            re += static_cast<double> (samples[t]) * cosines[m];
            im -= static_cast<double> (samples[t]) * sines[m];
        }

        values[k] = std::hypot (re, im) / static_cast<double> (fftSize);

        if (k > 0 && k < fftSize / 2)
            values[fftSize - k] = values[k];
    }

    return values;
}

double largestDifference (const Frame& frame, const std::vector<double>& expected, double scale)
{
    double largest = 0.0;

    for (std::size_t i = 0; i < frameSize; ++i)
        largest = std::max (largest, std::abs (static_cast<double> (frame[i]) - scale * expected[i]));

    return largest;
}

/// The averaging weight 1 / (N + 1) for N whole 2048-sample periods in half a second.
float newFrameWeight (int framesInHalfSecond)
{
    return 1.0f / static_cast<float> (framesInHalfSecond + 1);
}

constexpr float rate44k = 44100.0f;
constexpr int weight44k = 10;

class SpectrumAnalyserTest : public ::testing::Test
{
protected:
    SpectrumAnalyser analyser;
};

} // namespace

TEST (SpectrumAnalyserFft, FrameworkTransformRunsOnFftw)
{
    // The framework chooses its transform engine silently and, without FFTW, runs its own
    // transform, many times slower and with a lock inside. The plug-in links FFTW into the
    // framework (no run-time lookup by file name, which would need the development package on a
    // user's machine). FFTW planned the way the framework plans it gives bit-identical bins; the
    // fallback's different arithmetic does not.
    constexpr auto n = static_cast<int> (fftSize);
    juce::dsp::FFT transform (SpectrumAnalyser::fftOrder);

    std::vector<float> direct (2 * fftSize);
    auto* plan = fftwf_plan_dft_r2c_1d (n, direct.data(), reinterpret_cast<fftwf_complex*> (direct.data()), FFTW_ESTIMATE | FFTW_UNALIGNED);
    ASSERT_NE (plan, nullptr);

    const auto input = testsignals::noise (fftSize, 7u, 1.0f);
    std::vector<float> viaFramework (2 * fftSize);
    std::copy (input.begin(), input.end(), viaFramework.begin());
    std::copy (input.begin(), input.end(), direct.begin());

    transform.performRealOnlyForwardTransform (viaFramework.data(), true);
    fftwf_execute_dft_r2c (plan, direct.data(), reinterpret_cast<fftwf_complex*> (direct.data()));
    fftwf_destroy_plan (plan);

    const auto numBinValues = fftSize + 2;
    EXPECT_TRUE (std::equal (viaFramework.begin(), viaFramework.begin() + numBinValues, direct.begin()));
}

TEST_F (SpectrumAnalyserTest, PopOnAnEmptyQueueReturnsFalseAndSizesTheFrame)
{
    halvex::Vector<float> wrongSize;
    wrongSize.resize (10);
    halvex::fill (wrongSize, 3.0f);

    EXPECT_FALSE (analyser.pop (wrongSize));
    ASSERT_EQ (wrongSize.size, frameSize);
    EXPECT_TRUE (std::all_of (wrongSize.data, wrongSize.data + wrongSize.size, [] (float v) { return v == 0.0f; }));

    halvex::Vector<float> rightSize;
    rightSize.resize (frameSize);
    halvex::fill (rightSize, 3.0f);

    EXPECT_FALSE (analyser.pop (rightSize));
    EXPECT_TRUE (std::all_of (rightSize.data, rightSize.data + rightSize.size, [] (float v) { return v == 3.0f; }));
}

TEST_F (SpectrumAnalyserTest, BlocksBeforeThePreparationAreIgnored)
{
    analyser.process (constantBlock (1.0f, 1000).view());
    EXPECT_FALSE (popFrame (analyser).has_value());

    analyser.prepare (rate44k, 2048, 1);
    EXPECT_FALSE (popFrame (analyser).has_value());

    // Had the first 1000 samples been counted, these 1048 would complete a frame.
    analyser.process (constantBlock (1.0f, 1048).view());
    EXPECT_FALSE (popFrame (analyser).has_value());

    analyser.process (constantBlock (1.0f, 1000).view());
    EXPECT_TRUE (popFrame (analyser).has_value());
}

//==============================================================================
namespace
{

/// Channel c of the block is weights[c].first × x + weights[c].second × y, for two independent
/// noise signals x and y; the frame must be that of expectedScale × x alone.
struct MixCase
{
    const char* name;
    std::vector<std::pair<float, float>> weights;
    double expectedScale;
};

const MixCase mixCases[] = {
    { "Mono", { { 1.0f, 0.0f } }, 1.0 },
    { "StereoMeanCancelsTheDifference", { { 1.0f, 1.0f }, { 1.0f, -1.0f } }, 1.0 },
    { "StereoLeftOnly", { { 2.0f, 0.0f }, { 0.0f, 0.0f } }, 1.0 },
    { "StereoRightOnly", { { 0.0f, 0.0f }, { 2.0f, 0.0f } }, 1.0 },
    { "StereoOpposite", { { 1.0f, 0.0f }, { -1.0f, 0.0f } }, 0.0 },
    { "ThreeChannels", { { 3.0f, 0.0f }, { 0.0f, 1.0f }, { 0.0f, -1.0f } }, 1.0 },
};

class SpectrumAnalyserMixTest : public ::testing::TestWithParam<MixCase>
{
};

} // namespace

TEST_P (SpectrumAnalyserMixTest, FirstFrameIsTheWeightedSpectrumOfTheChannelMean)
{
    const auto& mix = GetParam();
    const auto x = testsignals::noise (historySize, 11u, 1.0f);
    const auto y = testsignals::noise (historySize, 23u, 1.0f);

    Block block (mix.weights.size(), historySize);

    for (std::size_t c = 0; c < mix.weights.size(); ++c)
        for (std::size_t t = 0; t < historySize; ++t)
            block.channel (c)[t] = mix.weights[c].first * x[t] + mix.weights[c].second * y[t];

    SpectrumAnalyser analyser;
    analyser.prepare (rate44k, static_cast<int> (historySize), static_cast<int> (mix.weights.size()));
    analyser.process (block.view());

    const auto frame = popFrame (analyser);
    ASSERT_TRUE (frame.has_value());
    ASSERT_EQ (frame->size(), frameSize);

    // A block of 8192 samples fills the whole history; its frame covers the older half, the
    // block's first 4096 samples. Values are near 1e-3; float transforms err near 1e-8.
    const auto expected = referenceMagnitudes (x.data());
    EXPECT_LT (largestDifference (*frame, expected, mix.expectedScale * newFrameWeight (weight44k)), 1.0e-6);
    EXPECT_EQ ((*frame)[fftSize], 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Channels,
                          SpectrumAnalyserMixTest,
                          ::testing::ValuesIn (mixCases),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST_F (SpectrumAnalyserTest, SettledFrameShowsHalfTheSineAmplitudeAndTheConstant)
{
    constexpr std::size_t sineBin = 100;
    constexpr double amplitude = 0.5;
    constexpr double constant = 0.25;

    analyser.prepare (rate44k, static_cast<int> (historySize), 1);

    Block block (1, historySize);
    std::optional<Frame> frame;

    // About 7 s of frames: the average's memory, (10/11)^300, is below 1e-12.
    for (std::size_t blockIndex = 0; blockIndex < 300; ++blockIndex)
    {
        for (std::size_t t = 0; t < historySize; ++t)
        {
            const auto phase = static_cast<double> ((t * sineBin) % fftSize) / static_cast<double> (fftSize);
            block.channel (0)[t] = static_cast<float> (constant + amplitude * std::sin (2.0 * std::numbers::pi * phase));
        }

        analyser.process (block.view());
        frame = popFrame (analyser);
        ASSERT_TRUE (frame.has_value()) << "block " << blockIndex;
    }

    const auto& values = *frame;
    EXPECT_NEAR (values[0], constant, 1.0e-5);
    EXPECT_NEAR (values[sineBin], amplitude / 2.0, 1.0e-5);
    EXPECT_NEAR (values[fftSize - sineBin], amplitude / 2.0, 1.0e-5);
    EXPECT_EQ (values[fftSize], 0.0f);

    for (std::size_t i = 1; i < fftSize; ++i)
        if (i != sineBin && i != fftSize - sineBin)
        {
            ASSERT_LT (values[i], 1.0e-5) << "value " << i;
        }

    for (std::size_t i = 1; i < fftSize / 2; ++i)
        ASSERT_EQ (values[fftSize - i], values[i]) << "value " << i;
}

//==============================================================================
namespace
{

struct RateCase
{
    float sampleRate;
    int framesInHalfSecond;
};

const RateCase rateCases[] = { { 11025.0f, 2 }, { 44100.0f, 10 }, { 48000.0f, 11 }, { 88200.0f, 21 }, { 96000.0f, 23 } };

class SpectrumAnalyserRateTest : public ::testing::TestWithParam<RateCase>
{
};

} // namespace

TEST_P (SpectrumAnalyserRateTest, NewFrameWeightIsOneOverNPlusOneAndPrepareForgetsTheAverage)
{
    const auto [sampleRate, n] = GetParam();
    const auto weight = newFrameWeight (n);

    // A constant 1 has the magnitude 1 in value 0, so value 0 shows the average itself.
    const auto ones = constantBlock (1.0f, historySize);
    SpectrumAnalyser analyser;
    analyser.prepare (sampleRate, 512, 1);

    analyser.process (ones.view());
    EXPECT_FLOAT_EQ (popFrame (analyser).value()[0], weight);

    analyser.process (ones.view());
    EXPECT_FLOAT_EQ (popFrame (analyser).value()[0], (static_cast<float> (n) * weight + 1.0f) * weight);

    analyser.prepare (sampleRate, 512, 1);
    analyser.process (ones.view());
    EXPECT_FLOAT_EQ (popFrame (analyser).value()[0], weight);
}

INSTANTIATE_TEST_SUITE_P (SampleRates,
                          SpectrumAnalyserRateTest,
                          ::testing::ValuesIn (rateCases),
                          [] (const auto& paramInfo) { return std::to_string (static_cast<int> (paramInfo.param.sampleRate)) + "Hz"; });

//==============================================================================
namespace
{

struct CadenceCase
{
    std::size_t blockSize;
    std::size_t blocksPerFrame;
};

// The count restarts at 0 after each frame: blocks of 1000 give a frame every 3000 samples.
const CadenceCase cadenceCases[] = { { 100, 21 }, { 512, 4 }, { 1000, 3 }, { 2047, 2 }, { 2048, 1 }, { 3000, 1 }, { 8192, 1 } };

class SpectrumAnalyserCadenceTest : public ::testing::TestWithParam<CadenceCase>
{
};

} // namespace

TEST_P (SpectrumAnalyserCadenceTest, OneFrameEachTimeTheBlocksBring2048Samples)
{
    const auto [blockSize, blocksPerFrame] = GetParam();
    const auto numBlocks = 3 * blocksPerFrame;
    const auto signal = testsignals::noise (blockSize * numBlocks, 5u, 1.0f);

    SpectrumAnalyser analyser;
    analyser.prepare (48000.0f, static_cast<int> (blockSize), 1);

    std::vector<std::size_t> blocksWithAFrame, expected;

    for (std::size_t b = 0; b < numBlocks; ++b)
    {
        analyser.process (monoBlock (signal, b * blockSize, blockSize).view());

        if (popFrame (analyser).has_value())
            blocksWithAFrame.push_back (b);

        if ((b + 1) % blocksPerFrame == 0)
            expected.push_back (b);
    }

    EXPECT_EQ (blocksWithAFrame, expected);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes,
                          SpectrumAnalyserCadenceTest,
                          ::testing::ValuesIn (cadenceCases),
                          [] (const auto& paramInfo) { return std::to_string (paramInfo.param.blockSize) + "Samples"; });

//==============================================================================
TEST_F (SpectrumAnalyserTest, TransformSeesTheOlderHalfOfTheHistory)
{
    analyser.prepare (rate44k, 2048, 1);
    const auto ones = constantBlock (1.0f, 2048);
    const auto weight = newFrameWeight (weight44k);

    std::vector<float> firstValues;

    for (int b = 0; b < 4; ++b)
    {
        analyser.process (ones.view());
        firstValues.push_back (popFrame (analyser).value()[0]);
    }

    // The history was cleared by the preparation; the signal reaches the transformed half after
    // 4096 samples and fills it after 8192, so the display trails the input by 4096 samples.
    EXPECT_EQ (firstValues[0], 0.0f);
    EXPECT_EQ (firstValues[1], 0.0f);
    EXPECT_FLOAT_EQ (firstValues[2], 0.5f * weight);
    EXPECT_FLOAT_EQ (firstValues[3], (static_cast<float> (weight44k) * 0.5f * weight + 1.0f) * weight);
}

TEST_F (SpectrumAnalyserTest, LongBlockIsTakenInChunksOf8192Samples)
{
    // 10000 samples: a chunk of 8192 (a frame) and one of 1808 (no frame; the count is then 1808).
    const auto signal = testsignals::noise (10240, 3u, 1.0f);
    SpectrumAnalyser split;
    analyser.prepare (48000.0f, 10000, 1);
    split.prepare (48000.0f, 10000, 1);

    analyser.process (monoBlock (signal, 0, 10000).view());
    split.process (monoBlock (signal, 0, 8192).view());
    split.process (monoBlock (signal, 8192, 1808).view());

    const auto whole = popFrame (analyser);
    ASSERT_TRUE (whole.has_value());
    EXPECT_EQ (whole, popFrame (split));
    EXPECT_FALSE (popFrame (analyser).has_value());

    analyser.process (monoBlock (signal, 10000, 239).view());
    split.process (monoBlock (signal, 10000, 239).view());
    EXPECT_FALSE (popFrame (analyser).has_value());

    analyser.process (monoBlock (signal, 10239, 1).view());
    split.process (monoBlock (signal, 10239, 1).view());
    const auto next = popFrame (analyser);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next, popFrame (split));
}

TEST_F (SpectrumAnalyserTest, EmptyBlocksAndBlocksWithoutChannelsChangeNothing)
{
    const auto signal = testsignals::noise (20 * 1000, 9u, 1.0f);
    SpectrumAnalyser reference;
    analyser.prepare (rate44k, 1000, 2);
    reference.prepare (rate44k, 1000, 2);

    const Block noSamples (2, 0);
    const Block noChannels (0, 1000);

    for (std::size_t b = 0; b < 20; ++b)
    {
        const auto block = monoBlock (signal, b * 1000, 1000);
        analyser.process (block.view());
        reference.process (block.view());
        ASSERT_EQ (popFrame (analyser), popFrame (reference)) << "block " << b;

        analyser.process (noSamples.view());
        analyser.process (noChannels.view());
        ASSERT_FALSE (popFrame (analyser).has_value()) << "block " << b;
    }
}

TEST_F (SpectrumAnalyserTest, WaitingFrameKeepsTheNewerOneOutAndSurvivesAPreparation)
{
    analyser.prepare (rate44k, 8192, 1);
    const auto weight = newFrameWeight (weight44k);
    const auto n = static_cast<float> (weight44k);

    analyser.process (constantBlock (1.0f, historySize).view());
    analyser.process (constantBlock (3.0f, historySize).view());

    EXPECT_FLOAT_EQ (popFrame (analyser).value()[0], weight);
    EXPECT_FALSE (popFrame (analyser).has_value());

    analyser.process (constantBlock (3.0f, historySize).view());
    const auto dropped = (n * weight + 3.0f) * weight;
    const auto third = (n * dropped + 3.0f) * weight;

    // A preparation forgets the average but not the frame that waits for the reader.
    analyser.prepare (rate44k, 8192, 1);
    EXPECT_FLOAT_EQ (popFrame (analyser).value()[0], third);
    EXPECT_FALSE (popFrame (analyser).has_value());
}

TEST_F (SpectrumAnalyserTest, ProcessAndPopIntoASizedFrameAllocateNothing)
{
    analyser.prepare (rate44k, 10000, 2);
    const auto noise = testsignals::noise (10000, 1u, 1.0f);

    Block stereo (2, 10000);
    const auto other = testsignals::noise (10000, 2u, 1.0f);
    std::copy (noise.begin(), noise.end(), stereo.channel (0).begin());
    std::copy (other.begin(), other.end(), stereo.channel (1).begin());
    const Block silent (2, 0);

    halvex::Vector<float> frame;
    frame.resize (frameSize);

    const ScopedAllocationCounter allocations;

    // Frames computed, queued, dropped while one waits, and taken; an empty block in between.
    for (const auto length : { std::size_t { 1 }, std::size_t { 512 }, std::size_t { 2048 }, std::size_t { 10000 } })
    {
        analyser.process (stereo.view (0, length));
        analyser.process (silent.view());
        analyser.process (stereo.view (0, length));
        (void) analyser.pop (frame);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (SpectrumAnalyserTest, ReaderThreadAlwaysReceivesWholeFrames)
{
    // Impulses 4096 samples apart: every transformed half of the history holds exactly one, whose
    // spectrum is flat, and averages of flat spectra stay flat. A frame mixed from two different
    // averages would not be flat. ThreadSanitizer watches the hand-over itself.
    constexpr std::size_t blockSize = 480;
    constexpr std::size_t streamLength = 15 * fftSize; // a whole number of blocks and of impulse periods
    constexpr int framesWanted = 100;
    constexpr std::size_t maximumBlocks = 1000000;

    Block stream (1, streamLength);

    for (std::size_t t = 0; t < streamLength; t += fftSize)
        stream.channel (0)[t] = 1.0f + static_cast<float> ((t / fftSize) % 7);

    analyser.prepare (48000.0f, static_cast<int> (blockSize), 1);

    std::atomic<bool> writerDone { false };
    std::atomic<int> framesReceived { 0 };
    int framesNotFlat = 0;

    std::thread reader ([&]
    {
        halvex::Vector<float> frame;

        const auto check = [&]
        {
            const auto [lowest, highest] = std::minmax_element (frame.data, frame.data + fftSize);

            if (*highest - *lowest > 1.0e-4f * *highest || frame.data[fftSize] != 0.0f)
                ++framesNotFlat;

            ++framesReceived;
        };

        // Like the display, the reader comes back only now and then, so the writer finds the
        // queue both empty and full.
        while (! writerDone.load())
        {
            if (analyser.pop (frame))
                check();

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        if (analyser.pop (frame))
            check();
    });

    // The writer keeps going until the reader has taken a good number of frames, so the two
    // really overlap however the threads are scheduled.
    for (std::size_t b = 0; b < maximumBlocks && framesReceived.load() < framesWanted; ++b)
        analyser.process (stream.view ((b * blockSize) % streamLength, blockSize));

    writerDone.store (true);
    reader.join();

    EXPECT_GE (framesReceived.load(), framesWanted);
    EXPECT_EQ (framesNotFlat, 0);
}
