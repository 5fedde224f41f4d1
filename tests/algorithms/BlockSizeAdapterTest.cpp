/*
 * Tests the block-size rules, the push-latency calculation and the ring buffer that carries
 * samples between blocks of different lengths. The helpers give every sample a value that tells
 * its channel and position, so a misplaced, repeated or lost sample is caught by value, not only
 * by count. The ring tests follow one order: resize, then reset to queue the initial zeros, then
 * push and pop. They check the limits, that a refused call changes nothing, and what a released
 * ring still accepts.
 */
#include "ConditionFailure.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/BlockSize.h"
#include "Algorithms/BlockSizeAdapter.h"
#include "Algorithms/CalculatePushLatency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
using halvex::AudioBlock;
using halvex::AudioBlockView;

// The exact texts the adapter throws; expectRuntimeError compares against them, so any change to
// the adapter's wording must be made here too.
constexpr auto incorrectChannels = "Block has incorrect number of channels.";
constexpr auto tooBig = "Block is too big to copy it to the buffer.";
constexpr auto notEnough = "Not enough samples to fill the block.";

// Sample i of channel c is 1000 c + first + i, so every sample says where it came from.
AudioBlock<float> makeRamp (std::size_t numChannels, std::size_t numSamples, float first)
{
    AudioBlock<float> block;
    block.resize (numChannels, numSamples);
    for (std::size_t channel = 0; channel < numChannels; ++channel)
        for (std::size_t i = 0; i < numSamples; ++i)
            block.getChannel (channel).data[i] = 1000.0f * static_cast<float> (channel) + first + static_cast<float> (i);
    return block;
}

AudioBlock<float> makeBlock (std::size_t numChannels, std::size_t numSamples)
{
    // Starting at -1e6 keeps these values apart from every ramp the tests push. A destination
    // sample that pop failed to overwrite therefore shows up as a mismatch.
    return makeRamp (numChannels, numSamples, -1.0e6f);
}

// Pops everything queued and returns one channel with the channel's offset of 1000 c removed.
std::vector<float> drainChannel (BlockSizeAdapter& adapter, std::size_t channel)
{
    // Sizing the block to the queued count makes pop take everything at once; a count other than
    // getNumQueued would be refused or leave samples behind.
    auto block = makeBlock (adapter.getNumChannels(), adapter.getNumQueued());
    adapter.pop (block);
    std::vector<float> samples;
    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
        samples.push_back (block.getChannel (channel).data[i] - 1000.0f * static_cast<float> (channel));
    return samples;
}

BlockSizeAdapter makeAdapter (std::size_t numChannels, std::uint64_t bufferLength, std::uint64_t initialLatency)
{
    BlockSizeAdapter adapter;
    adapter.resize (numChannels, bufferLength);
    // reset must follow resize, because an adapter that was never resized throws "instance is not
    // initialized". reset queues initialLatency zeros.
    adapter.reset (initialLatency);
    return adapter;
}

TEST (BlockSizeTest, MatchesWithinBoundsAndMergesOnlyEqualFixedSizes)
{
    // BlockSize is { min, max }; a max of nullopt means there is no upper bound.
    const BlockSize upTo512 { 0, 512 };
    const BlockSize unbounded { 16, std::nullopt };
    const BlockSize fixed256 { 256, 256 };

    EXPECT_TRUE (upTo512.matches (0));
    EXPECT_TRUE (upTo512.matches (512));
    EXPECT_FALSE (upTo512.matches (513));
    EXPECT_FALSE (unbounded.matches (15));
    EXPECT_TRUE (unbounded.matches (std::numeric_limits<std::uint64_t>::max()));

    EXPECT_TRUE (fixed256.isFixed());
    EXPECT_FALSE (upTo512.isFixed());
    EXPECT_FALSE (unbounded.isFixed());

    EXPECT_TRUE (fixed256.canBeMergedWith (BlockSize { 256, 256 }));
    EXPECT_FALSE (fixed256.canBeMergedWith (BlockSize { 128, 128 }));
    EXPECT_FALSE (fixed256.canBeMergedWith (BlockSize { 256, 512 }));
    EXPECT_FALSE ((BlockSize { 256, 512 }).canBeMergedWith (fixed256));
    // Merging needs both sizes fixed and equal. An unbounded size is not fixed, so it cannot merge
    // even with itself.
    EXPECT_FALSE (unbounded.canBeMergedWith (unbounded));
}

TEST (CalculatePushLatencyTest, KnownCases)
{
    struct Case
    {
        std::uint64_t pushed;
        std::uint64_t hop;
        std::uint64_t expected;
    };

    constexpr std::uint64_t huge = std::uint64_t { 1 } << 62;

    // Apart from a hop of 0, each expected value equals hop minus gcd (pushed, hop). For example,
    // 100 and 256 have gcd 4, which gives 252, and 37 and 256 have gcd 1, which gives 255.
    const Case cases[] = {
        { 256, 256, 0 },
        { 512, 256, 0 },
        { 384, 256, 128 },
        { 100, 256, 252 },
        { 1, 256, 255 },
        { 3, 4, 3 },
        { 0, 256, 0 },
        { 0, 1, 0 },
        { 1, 1, 0 },
        { 4096, 1024, 0 },
        { 1, 1024, 1023 },
        { 37, 256, 255 },
        // Too large for a product or a floating-point quotient to stay exact.
        { 3, huge, huge - 1 },
        { huge + 2, huge, huge - 2 },
        // A hop of 0 has nothing to keep in reserve.
        { 256, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (calculatePushLatency (c.pushed, c.hop), c.expected) << c.pushed << ", " << c.hop;
}

// The reserve is the largest remainder of k x pushed modulo hop over k = 0 .. lcm / pushed.
TEST (CalculatePushLatencyTest, IsTheLargestRemainderOfThePushedMultiples)
{
    for (std::uint64_t pushed = 1; pushed <= 48; ++pushed)
    {
        for (std::uint64_t hop = 1; hop <= 48; ++hop)
        {
            std::uint64_t largest = 0;
            // Going up to k = hop is enough. The remainders repeat with period hop / gcd, and that
            // period is never larger than hop.
            for (std::uint64_t k = 0; k <= hop; ++k)
                largest = std::max (largest, (k * pushed) % hop);

            EXPECT_EQ (calculatePushLatency (pushed, hop), largest) << pushed << ", " << hop;
        }
    }
}

TEST (BlockSizeAdapterTest, ResetQueuesZerosBelowTheLengthOnly)
{
    BlockSizeAdapter neverResized;
    expectRuntimeError ([&] { neverResized.reset (0); }, "instance is not initialized");

    BlockSizeAdapter adapter;
    adapter.resize (2, 8);

    // Fill the ring with non-zero samples first, so the zeros have to come from reset.
    adapter.reset (0);
    adapter.push (makeRamp (2, 7, 1.0f));

    // Both refusals must keep the 7 queued samples, which the next check confirms.
    expectRuntimeError ([&] { adapter.reset (8); }, "initialLatency must be less than bufferLength");
    expectRuntimeError ([&] { adapter.reset (9); }, "initialLatency must be less than bufferLength");
    EXPECT_EQ (adapter.getNumQueued(), 7u);

    // reset (7) replaces the seven ramp samples with seven zeros. The count stays the same, but
    // the pop below shows that the contents changed. Seven is the most an 8-slot ring can hold, so
    // the free space drops to 0.
    adapter.reset (7);
    EXPECT_EQ (adapter.getNumQueued(), 7u);
    EXPECT_EQ (adapter.getFreeSpace(), 0u);
    expectRuntimeError ([&] { adapter.push (makeBlock (2, 1)); }, tooBig);

    auto popped = makeBlock (2, 7);
    adapter.pop (popped);
    for (std::size_t channel = 0; channel < 2; ++channel)
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ (popped.getChannel (channel).data[i], 0.0f) << channel << ", " << i;
}

TEST (BlockSizeAdapterTest, HoldsOneLessThanItsLengthAndRefusesMoreUnchanged)
{
    auto adapter = makeAdapter (2, 8, 0);

    adapter.push (makeRamp (2, 3, 0.0f));
    adapter.push (makeRamp (2, 4, 3.0f));
    EXPECT_EQ (adapter.getNumQueued(), 7u);
    EXPECT_EQ (adapter.getFreeSpace(), 0u);

    expectRuntimeError ([&] { adapter.push (makeBlock (2, 1)); }, tooBig);
    // The channel check applies even to an empty block.
    expectRuntimeError ([&] { adapter.push (makeBlock (1, 0)); }, incorrectChannels);
    expectRuntimeError ([&] { auto tooMany = makeBlock (2, 8); adapter.pop (tooMany); }, notEnough);
    expectRuntimeError ([&] { auto mono = makeBlock (1, 1); adapter.pop (mono); }, incorrectChannels);

    // After the four refusals the seven pushed samples come back complete and in order, so none of
    // the refusals touched the ring.
    EXPECT_EQ (drainChannel (adapter, 1), (std::vector<float> { 0, 1, 2, 3, 4, 5, 6 }));
}

// Random pushes and pops against a plain queue: every transfer that crosses the end of the ring
// must come back in order, the limits must hold exactly, and a refused transfer must change
// nothing. Source and destination views start at an offset inside their channels, as a host's do.
TEST (BlockSizeAdapterTest, MatchesAQueueThroughRandomTransfersAcrossTheEnd)
{
    constexpr std::uint64_t length = 8;
    constexpr std::size_t numChannels = 2;
    constexpr std::size_t offset = 3;

    auto adapter = makeAdapter (numChannels, length, 2);
    // The model starts with the two zeros that reset (2) queued.
    std::deque<float> model { 0.0f, 0.0f };

    std::mt19937 random (1234);
    // Counts run up to the full length of 8, which is always more than the ring can hold or have
    // queued. This makes sure the refusal branches get hit.
    std::uniform_int_distribution<std::size_t> sizes (0, length);
    float next = 1.0f;

    for (int step = 0; step < 2000; ++step)
    {
        const std::size_t count = sizes (random);
        const bool pushing = random() % 2 == 0;

        auto storage = makeBlock (numChannels, offset + count);
        // The view covers `count` samples starting 3 into each channel of storage, so the adapter
        // must respect the view's start offset.
        const AudioBlockView<float> view (storage.channels, count, offset);

        if (pushing)
        {
            for (std::size_t channel = 0; channel < numChannels; ++channel)
                for (std::size_t i = 0; i < count; ++i)
                    view.getChannel (channel).data[i] = 1000.0f * static_cast<float> (channel) + next + static_cast<float> (i);

            // The ring's capacity is length - 1, so a push fits only when it stays within the free
            // space the model predicts.
            if (count > length - 1 - model.size())
            {
                expectRuntimeError ([&] { adapter.push (view); }, tooBig);
            }
            else
            {
                adapter.push (view);
                for (std::size_t i = 0; i < count; ++i)
                    model.push_back (next + static_cast<float> (i));
                next += static_cast<float> (count);
            }
        }
        else
        {
            if (count > model.size())
            {
                expectRuntimeError ([&] { adapter.pop (view); }, notEnough);
            }
            else
            {
                adapter.pop (view);
                for (std::size_t i = 0; i < count; ++i)
                {
                    for (std::size_t channel = 0; channel < numChannels; ++channel)
                    {
                        // The queued zeros stand for silence in every channel, so they carry no
                        // 1000 c offset. Pushed values start at 1 and can never be mistaken for
                        // them.
                        const float expected = model[i] == 0.0f ? 0.0f : 1000.0f * static_cast<float> (channel) + model[i];
                        ASSERT_EQ (view.getChannel (channel).data[i], expected) << "step " << step << ", sample " << i;
                    }
                }
                model.erase (model.begin(), model.begin() + static_cast<std::ptrdiff_t> (count));
            }
        }

        ASSERT_EQ (adapter.getNumQueued(), model.size()) << "step " << step;
        ASSERT_EQ (adapter.getFreeSpace(), length - 1 - model.size()) << "step " << step;
    }

    // next is one more than the total number of samples pushed. Passing 1000 therefore means more
    // than 999 samples went through an 8-slot ring.
    EXPECT_GT (next, 1000.0f) << "too few transfers to cross the end of the ring many times";
}

// A released ring has length 0. Empty transfers must not divide by it; anything else is refused.
TEST (BlockSizeAdapterTest, ReleasedRingRefusesSamplesButAcceptsEmptyBlocks)
{
    // Five samples are queued when release is called: three zeros and the two-sample ramp.
    auto adapter = makeAdapter (2, 8, 3);
    adapter.push (makeRamp (2, 2, 1.0f));
    adapter.release();

    EXPECT_EQ (adapter.getBufferLength(), 0u);
    EXPECT_EQ (adapter.getNumQueued(), 0u);
    EXPECT_EQ (adapter.getFreeSpace(), 0u);
    // release drops the ring's length and contents but keeps its channel count.
    EXPECT_EQ (adapter.getNumChannels(), 2u);

    auto empty = makeBlock (2, 0);
    EXPECT_NO_THROW (adapter.push (empty));
    EXPECT_NO_THROW (adapter.pop (empty));

    expectRuntimeError ([&] { adapter.push (makeBlock (2, 1)); }, tooBig);
    expectRuntimeError ([&] { auto one = makeBlock (2, 1); adapter.pop (one); }, notEnough);
    expectRuntimeError ([&] { adapter.reset (0); }, "instance is not initialized");

    // Resized again, it works from a clean state.
    adapter.resize (2, 8);
    adapter.reset (1);
    adapter.push (makeRamp (2, 2, 5.0f));
    // After resize and reset (1) the drain holds only the new zero and 5, 6. None of the samples
    // queued before release survive.
    EXPECT_EQ (drainChannel (adapter, 0), (std::vector<float> { 0, 5, 6 }));
}
} // namespace
