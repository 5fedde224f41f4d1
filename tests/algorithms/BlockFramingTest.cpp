#include "ConditionFailure.h"
#include "FlavourTestSupport.h"
#include "TestSignals.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/BlockSize.h"
#include "Algorithms/Fft.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/OverlapAddStep.h"
#include "Algorithms/PushWrapper.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using halvex::AudioBlock;
using halvex::AudioBlockView;

constexpr std::size_t frameSize = 1024;
constexpr std::size_t hopSize = frameSize / 4;

AudioBlock<float> makeBlock (std::size_t numChannels, std::size_t numSamples, float value = 0.0f)
{
    AudioBlock<float> block;
    block.resize (numChannels, numSamples);
    halvex::fill (block.storage, value);
    return block;
}

// The hop processor of a hop-based effect whose per-frame work changes nothing: the newest frame
// is analysis-windowed and handed straight to the overlap-add, so the wrapped chain as a whole
// must return its input delayed.
class PassThroughHops
{
public:
    void prepare (std::size_t numChannels)
    {
        hopping.prepare (frameSize, hopSize, numChannels);
        overlapAdd.prepare (frameSize, hopSize, numChannels, hannWindow, hannWindow);
        frame.resize (numChannels, frameSize);
        analysisWindow.resize (frameSize);
        hannWindow (analysisWindow);
    }

    void release()
    {
        hopping.release();
        overlapAdd.release();
    }

    BlockSize wrappedInputBlockSize() const { return { hopping.getHopSize(), hopping.getHopSize() }; }
    BlockSize wrappedOutputBlockSize() const { return { overlapAdd.getHopSize(), overlapAdd.getHopSize() }; }
    std::size_t wrappedNumChannels() const { return hopping.getNumChannels(); }

    // The output hop of a frame is its oldest hop.
    std::uint64_t wrappedLatency() const { return hopping.getBlockSize() - hopping.getHopSize(); }

    void processHop (AudioBlockView<float const> inputHop, AudioBlockView<float> outputHop)
    {
        hopping.process (inputHop, frame);
        for (std::size_t channel = 0; channel < frame.getNumChannels(); ++channel)
            halvex::multiply (frame.getChannel (channel), analysisWindow);
        overlapAdd.process (frame, outputHop);
    }

private:
    Hopping<float> hopping;
    OverlapAddStep<float> overlapAdd;
    AudioBlock<float> frame;
    halvex::Vector<float> analysisWindow;
};

// A hop processor that declares whatever sizes a test gives it.
struct DeclaredHops
{
    BlockSize input;
    BlockSize output;

    BlockSize wrappedInputBlockSize() const { return input; }
    BlockSize wrappedOutputBlockSize() const { return output; }
    std::size_t wrappedNumChannels() const { return 2; }
    std::uint64_t wrappedLatency() const { return 0; }
    void processHop (AudioBlockView<float const>, AudioBlockView<float>) {}
};

// Deterministic noise in [-0.5, 0.5), different in every channel.
std::vector<std::vector<float>> makeNoise (std::size_t numChannels, std::size_t numSamples, std::uint32_t seed)
{
    std::vector<std::vector<float>> signal (numChannels, std::vector<float> (numSamples));
    testsignals::SeededNoise noise (seed);

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = 0.5f * noise.next();

    return signal;
}

// Every sample of every channel the same, bit for bit.
void expectSameSamples (AudioBlockView<float const> actual, AudioBlockView<float const> expected)
{
    ASSERT_TRUE (actual.hasDimensions (expected.getNumChannels(), expected.getNumSamples()));

    for (std::size_t channel = 0; channel < expected.getNumChannels(); ++channel)
        for (std::size_t i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getChannel (channel).data[i], expected.getChannel (channel).data[i]) << "channel " << channel << ", sample " << i;
}

// Pushes `signal` through `wrapper` in blocks of the given lengths (repeated until the signal is
// used up) and returns what comes out, sample for sample.
std::vector<std::vector<float>> streamThrough (PushWrapper<PassThroughHops>& wrapper,
                                               const std::vector<std::vector<float>>& signal,
                                               const std::vector<std::size_t>& blockLengths,
                                               const std::function<void (std::size_t blockIndex)>& betweenBlocks = {})
{
    const std::size_t numChannels = signal.size();
    const std::size_t total = signal.front().size();
    std::vector<std::vector<float>> output (numChannels, std::vector<float> (total));

    std::size_t position = 0;
    for (std::size_t blockIndex = 0; position < total; ++blockIndex)
    {
        if (betweenBlocks)
            betweenBlocks (blockIndex);

        const std::size_t length = std::min (blockLengths[blockIndex % blockLengths.size()], total - position);
        auto input = makeBlock (numChannels, length);
        auto result = makeBlock (numChannels, length, 99.0f);

        for (std::size_t channel = 0; channel < numChannels; ++channel)
            for (std::size_t i = 0; i < length; ++i)
                input.getChannel (channel).data[i] = signal[channel][position + i];

        wrapper.process (input, result);

        for (std::size_t channel = 0; channel < numChannels; ++channel)
            for (std::size_t i = 0; i < length; ++i)
                output[channel][position + i] = result.getChannel (channel).data[i];

        position += length;
    }

    return output;
}

// Every output sample equals the input sample `delay` earlier (silence before the input starts):
// a gap, a repeat or a misplaced hop shows up as a mismatch in noise.
void expectDelayedCopy (const std::vector<std::vector<float>>& output,
                        const std::vector<std::vector<float>>& input,
                        std::size_t delay)
{
    // Rounding of the window products and their sum; the signal stays within +-0.5.
    constexpr float tolerance = 2.0e-6f;

    for (std::size_t channel = 0; channel < input.size(); ++channel)
    {
        for (std::size_t i = 0; i < input[channel].size(); ++i)
        {
            const float expected = i < delay ? 0.0f : input[channel][i - delay];
            ASSERT_NEAR (output[channel][i], expected, tolerance) << "channel " << channel << ", sample " << i;
        }
    }
}

class BlockFramingTest : public FlavourTest
{
};

INSTANTIATE_FOR_EVERY_FLAVOUR (BlockFramingTest);

// Frames that were analysis-windowed with Hann and hold the constant v_k in call k come back as
// the window-product-weighted mean of the v's that overlap there, so the divisor must be exactly
// the sum of the window products overlapped so far: one for the first hop, two and three for the
// next, then four.
TEST_P (BlockFramingTest, OverlapAddNormalisesByTheWindowProductsSummedSoFar)
{
    constexpr std::size_t numChannels = 2;
    constexpr int numCalls = 7;

    OverlapAddStep<float> overlapAdd;
    overlapAdd.prepare (frameSize, hopSize, numChannels, hannWindow, hannWindow);

    halvex::Vector<float> hann;
    hann.resize (frameSize);
    hannWindow (hann);

    auto frame = makeBlock (numChannels, frameSize);
    auto outputHop = makeBlock (numChannels, hopSize);

    const auto valueOf = [] (int call, std::size_t channel) { return static_cast<double> ((call + 1) * (call % 3 + 2)) * (channel == 0 ? 1.0 : -0.5); };
    const auto windowProduct = [&] (std::size_t i) { return static_cast<double> (hann.data[i]) * static_cast<double> (hann.data[i]); };

    for (int call = 0; call < numCalls; ++call)
    {
        for (std::size_t channel = 0; channel < numChannels; ++channel)
        {
            halvex::copy (frame.getChannel (channel), hann);
            halvex::multiply (frame.getChannel (channel), static_cast<float> (valueOf (call, channel)));
        }

        overlapAdd.process (frame, outputHop);

        const int overlapped = std::min (call + 1, 4);
        for (std::size_t channel = 0; channel < numChannels; ++channel)
        {
            for (std::size_t i = 0; i < hopSize; ++i)
            {
                double weighted = 0.0;
                double sum = 0.0;
                for (int j = 0; j < overlapped; ++j)
                {
                    const auto position = i + static_cast<std::size_t> (j) * hopSize;
                    weighted += valueOf (call - j, channel) * windowProduct (position);
                    sum += windowProduct (position);
                }

                const double expected = weighted / sum;
                ASSERT_NEAR (outputHop.getChannel (channel).data[i], expected, 1.0e-5 * std::abs (expected))
                    << "call " << call << ", channel " << channel << ", sample " << i;
            }
        }
    }
}

// Host blocks of 1, 37, 256 and 4096 samples in varied order come back as the input delayed by
// exactly the push latency H plus the frame's N - H. Refused blocks in between (too long, wrong
// channel count) must leave both queues as they were, or the stream would slip.
TEST_P (BlockFramingTest, PassThroughReturnsTheInputDelayedByTheLatency)
{
    constexpr std::size_t numChannels = 2;
    constexpr std::uint64_t maximumBlockSize = 4096;

    PassThroughHops hops;
    PushWrapper<PassThroughHops> wrapper (hops);
    hops.prepare (numChannels);
    wrapper.prepare (maximumBlockSize);

    ASSERT_EQ (wrapper.getLatency(), hopSize + (frameSize - hopSize));
    EXPECT_EQ (wrapper.getInputBlockSize().min, 0u);
    EXPECT_EQ (wrapper.getInputBlockSize().max, maximumBlockSize);

    const auto signal = makeNoise (numChannels, 40000, 7);
    const std::vector<std::size_t> lengths { 1, 37, 256, 4096, 37, 1, 1, 256, 4096, 4096, 37, 256, 1, 37 };

    auto tooLong = makeBlock (numChannels, maximumBlockSize + 1);
    auto threeChannels = makeBlock (3, 16);
    auto threeChannelsOut = makeBlock (3, 16);

    const auto refuseSomeBlocks = [&] (std::size_t blockIndex)
    {
        if (blockIndex % 5 != 3)
            return;

        expectConditionFailure ([&] { wrapper.process (tooLong, tooLong); },
                                { "Cannot process", "getInputBlockSize().matches (inputBlock.getNumSamples())", "include/Algorithms/PushWrapper.h", 76 });
        expectConditionFailure ([&] { wrapper.process (threeChannels, threeChannelsOut); },
                                { "Cannot process", "inputBlock.getNumChannels() == inputBlockSizeAdapter.getNumChannels()", "include/Algorithms/PushWrapper.h", 83 });
    };

    const auto output = streamThrough (wrapper, signal, lengths, refuseSomeBlocks);
    expectDelayedCopy (output, signal, frameSize);

    // Preparing again restarts from silence, with the same latency.
    hops.prepare (numChannels);
    wrapper.prepare (maximumBlockSize);
    const std::vector<std::size_t> otherLengths { 4096, 1, 256, 37 };
    expectDelayedCopy (streamThrough (wrapper, signal, otherLengths), signal, frameSize);
}

TEST_P (BlockFramingTest, LatencyDependsOnlyOnWhetherBlocksCanHoldSamples)
{
    PassThroughHops hops;
    PushWrapper<PassThroughHops> wrapper (hops);
    EXPECT_EQ (wrapper.getLatency(), 0u);

    hops.prepare (2);

    struct Case
    {
        std::uint64_t maximumBlockSize;
        std::uint64_t latency;
    };

    // Above 0 the whole hop is held back, so any mix of lengths up to the maximum fits.
    for (const auto& c : { Case { 4096, frameSize }, Case { 1, frameSize }, Case { 255, frameSize }, Case { 0, frameSize - hopSize } })
    {
        wrapper.prepare (c.maximumBlockSize);
        EXPECT_EQ (wrapper.getLatency(), c.latency) << c.maximumBlockSize;
    }

    // With a maximum of 0 only empty blocks pass, and they pass without effect.
    auto empty = makeBlock (2, 0);
    EXPECT_NO_THROW (wrapper.process (empty, empty));
}

TEST_P (BlockFramingTest, ReleasedWrapperRefusesSamplesButNotEmptyBlocks)
{
    constexpr std::size_t numChannels = 2;

    PassThroughHops hops;
    PushWrapper<PassThroughHops> wrapper (hops);
    hops.prepare (numChannels);
    wrapper.prepare (512);

    const auto signal = makeNoise (numChannels, 3000, 11);
    streamThrough (wrapper, signal, { 100, 512 });

    wrapper.release();
    hops.release();
    EXPECT_EQ (wrapper.getLatency(), frameSize);

    auto block = makeBlock (numChannels, 64);
    auto result = makeBlock (numChannels, 64);
    expectRuntimeError ([&] { wrapper.process (block, result); }, "Block is too big to copy it to the buffer.");

    auto empty = makeBlock (numChannels, 0);
    EXPECT_NO_THROW (wrapper.process (empty, empty));

    hops.prepare (numChannels);
    wrapper.prepare (512);
    expectDelayedCopy (streamThrough (wrapper, signal, { 512, 3 }), signal, frameSize);
}

// The checks of the framing templates, with the exact texts and the header that holds each. After
// a refusal the stage must behave as if the call had not been made.
TEST_P (BlockFramingTest, RefusalsNameTheirConditionAndChangeNothing)
{
    constexpr std::size_t numChannels = 2;
    const std::string pushWrapperFile = "include/Algorithms/PushWrapper.h";
    const std::string hoppingFile = "include/Algorithms/Hopping.h";
    const std::string overlapAddFile = "include/Algorithms/OverlapAddStep.h";

    {
        DeclaredHops unequal { { 256, 256 }, { 128, 128 } };
        DeclaredHops unfixed { { 0, 256 }, { 0, 256 } };

        for (auto* declared : { &unequal, &unfixed })
        {
            PushWrapper<DeclaredHops> wrapper (*declared);
            expectConditionFailure ([&] { wrapper.prepare (512); },
                                    { "Cannot prepare", "wrappedInputBlockSize.canBeMergedWith (wrappedOutputBlockSize)", pushWrapperFile, 45 });
            EXPECT_FALSE (wrapper.getInputBlockSize().max.has_value());
            EXPECT_EQ (wrapper.getLatency(), 0u);
        }
    }

    const auto signal = makeNoise (numChannels, frameSize, 3);
    auto hop = makeBlock (numChannels, hopSize);
    for (std::size_t channel = 0; channel < numChannels; ++channel)
        halvex::copy (hop.getChannel (channel), { signal[channel].data(), hopSize });

    {
        Hopping<float> refused;
        Hopping<float> clean;
        refused.prepare (frameSize, hopSize, numChannels);
        clean.prepare (frameSize, hopSize, numChannels);

        auto frame = makeBlock (numChannels, frameSize);
        auto shortHop = makeBlock (numChannels, hopSize - 1);
        auto monoHop = makeBlock (1, hopSize);
        auto longFrame = makeBlock (numChannels, frameSize + 1);

        const ExpectedConditionFailure badHop { "Cannot process", "inputHop.hasDimensions (numChannels, hopSize)", hoppingFile, 66 };
        const ExpectedConditionFailure badFrame { "Cannot process", "outputBlock.hasDimensions (numChannels, blockSize)", hoppingFile, 67 };
        expectConditionFailure ([&] { refused.process (shortHop, frame); }, badHop);
        expectConditionFailure ([&] { refused.process (monoHop, frame); }, badHop);
        expectConditionFailure ([&] { refused.process (hop, longFrame); }, badFrame);

        auto refusedFrame = makeBlock (numChannels, frameSize);
        auto cleanFrame = makeBlock (numChannels, frameSize);
        refused.process (hop, refusedFrame);
        clean.process (hop, cleanFrame);
        ASSERT_NO_FATAL_FAILURE (expectSameSamples (refusedFrame, cleanFrame));

        // Released, the frame has no channels left to process.
        refused.release();
        expectConditionFailure ([&] { refused.process (hop, frame); }, badHop);
    }

    {
        OverlapAddStep<float> refused;
        OverlapAddStep<float> clean;
        refused.prepare (frameSize, hopSize, numChannels, hannWindow, hannWindow);
        clean.prepare (frameSize, hopSize, numChannels, hannWindow, hannWindow);

        auto frame = makeBlock (numChannels, frameSize);
        for (std::size_t channel = 0; channel < numChannels; ++channel)
            halvex::copy (frame.getChannel (channel), { signal[channel].data(), frameSize });

        auto shortFrame = makeBlock (numChannels, frameSize - 1);
        auto longHop = makeBlock (numChannels, hopSize + 1);
        auto monoHop = makeBlock (1, hopSize);

        const ExpectedConditionFailure badFrame { "Cannot process", "inputBlock.hasDimensions (numChannels, blockSize)", overlapAddFile, 65 };
        const ExpectedConditionFailure badHop { "Cannot process", "outputHop.hasDimensions (numChannels, hopSize)", overlapAddFile, 66 };
        expectConditionFailure ([&] { refused.process (shortFrame, hop); }, badFrame);
        expectConditionFailure ([&] { refused.process (frame, longHop); }, badHop);
        expectConditionFailure ([&] { refused.process (frame, monoHop); }, badHop);

        // The window sum, the accumulator and the output must be as after a clean start.
        auto refusedHop = makeBlock (numChannels, hopSize);
        auto cleanHop = makeBlock (numChannels, hopSize);
        for (int call = 0; call < 2; ++call)
        {
            refused.process (frame, refusedHop);
            clean.process (frame, cleanHop);
            ASSERT_NO_FATAL_FAILURE (expectSameSamples (refusedHop, cleanHop));
        }

        refused.release();
        expectConditionFailure ([&] { refused.process (frame, hop); }, badFrame);
    }
}
} // namespace
