/*
 * Tests the owning containers Vector, split-layout ComplexVector, AudioBlock and
 * ComplexAudioBlock, their non-owning views, and copyAudioBlock. Compile-time assertions fix which
 * types may be copied, which may be moved without throwing, and which view conversions exist.
 * Runtime tests check when resize keeps, replaces or releases storage, how channels are laid out,
 * and that a move leaves a single owner. A parameterised table states which source channel
 * copyAudioBlock puts into each destination channel. The helpers read and write through views, so
 * any owning block that converts to a view can be passed to them.
 */
#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/CopyAudioBlock.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorView.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
using halvex::AudioBlock;
using halvex::AudioBlockView;
using halvex::ComplexAudioBlock;
using halvex::ComplexAudioBlockView;
using halvex::ComplexSplitLayout;
using halvex::ComplexVector;
using halvex::Vector;
using halvex::VectorView;

using SplitVector = ComplexVector<float, ComplexSplitLayout>;
using SplitBlock = ComplexAudioBlock<float, ComplexSplitLayout>;

// Owning containers free their memory in their destructors, so a shallow copy would free it twice.
static_assert (! std::is_copy_constructible_v<Vector<float>> && ! std::is_copy_assignable_v<Vector<float>>);
// Copying stays disallowed even when the element is itself a pointer, such as a channel table.
static_assert (! std::is_copy_constructible_v<Vector<float*>>);
static_assert (! std::is_copy_constructible_v<SplitVector> && ! std::is_copy_assignable_v<SplitVector>);
static_assert (! std::is_copy_constructible_v<AudioBlock<float>> && ! std::is_copy_assignable_v<AudioBlock<float>>);
static_assert (! std::is_copy_constructible_v<SplitBlock> && ! std::is_copy_assignable_v<SplitBlock>);
// Moves are declared noexcept, so standard containers move these objects rather than copy them
// when they grow.
static_assert (std::is_nothrow_move_constructible_v<Vector<float>> && std::is_nothrow_move_assignable_v<Vector<float>>);
static_assert (std::is_nothrow_move_constructible_v<AudioBlock<float>> && std::is_nothrow_move_assignable_v<AudioBlock<float>>);
static_assert (std::is_nothrow_move_constructible_v<SplitBlock> && std::is_nothrow_move_assignable_v<SplitBlock>);

// Views stay copyable values, and const is only ever added by a conversion.
static_assert (std::is_copy_constructible_v<VectorView<float>> && std::is_copy_assignable_v<AudioBlockView<float>>);
// Adding const to the element converts implicitly, and removing it must fail to compile.
static_assert (std::is_convertible_v<VectorView<float>, VectorView<float const>>);
static_assert (! std::is_convertible_v<VectorView<float const>, VectorView<float>>);
// With pointer elements const is added at both levels, so the samples cannot be written and the
// pointers cannot be reseated.
static_assert (std::is_convertible_v<VectorView<float* const>, VectorView<float const* const>>);
// An owning vector of pointers converts directly to a view whose pointers cannot be reseated.
static_assert (std::is_convertible_v<Vector<float*>, VectorView<float* const>>);
// This conversion is what lets the helpers below take an AudioBlock directly.
static_assert (std::is_convertible_v<AudioBlock<float>, AudioBlockView<float const>>);
static_assert (! std::is_convertible_v<AudioBlockView<float const>, AudioBlockView<float>>);
static_assert (std::is_convertible_v<SplitBlock, ComplexAudioBlockView<float const, ComplexSplitLayout>>);

// Copies one channel into a std::vector so it can still be compared after the block is resized or
// moved; getChannel already adds the view's offset.
std::vector<float> channelSamples (AudioBlockView<float const> block, std::size_t channel)
{
    const auto samples = block.getChannel (channel);
    return { samples.data, samples.data + samples.size };
}

// Sample i of channel c gets start + 100 c + i, so channel 1, sample 3 with start 1.0 holds 104;
// channels stay distinct while blocks have fewer than 100 samples.
void fillWithRamp (AudioBlockView<float> block, float start)
{
    for (std::size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (std::size_t i = 0; i < block.getNumSamples(); ++i)
            block.getChannel (channel).data[i] = start + static_cast<float> (100 * channel + i);
}

TEST (VectorTest, ResizeKeepsStorageOnlyForTheSameSize)
{
    Vector<float> vector;
    EXPECT_EQ (vector.data, nullptr);
    EXPECT_EQ (vector.size, 0u);
    EXPECT_FALSE (vector.owns);

    // The first resize allocates, and the vector then owns the memory.
    vector.resize (8);
    ASSERT_NE (vector.data, nullptr);
    EXPECT_EQ (vector.size, 8u);
    EXPECT_TRUE (vector.owns);

    vector.data[7] = 42.0f;
    float* const storage = vector.data;
    // Resizing to the current size keeps both the pointer and the contents.
    vector.resize (8);
    EXPECT_EQ (vector.data, storage);
    EXPECT_EQ (vector.data[7], 42.0f);

    // Only the size and ownership are checked on shrinking, not whether the pointer stays the
    // same.
    vector.resize (3);
    EXPECT_EQ (vector.size, 3u);
    EXPECT_TRUE (vector.owns);

    // Size zero frees the memory and returns to the default state: null data, not owning.
    vector.resize (0);
    EXPECT_EQ (vector.data, nullptr);
    EXPECT_EQ (vector.size, 0u);
    EXPECT_FALSE (vector.owns);
}

TEST (VectorTest, ResizingAVectorOfComplexVectorsRecreatesThemEmpty)
{
    Vector<SplitVector> vectors;
    vectors.resize (2);
    vectors.data[0].resize (5);
    vectors.data[1].resize (7);

    // The same element count keeps the elements, so the inner size of 7 survives.
    vectors.resize (2);
    EXPECT_EQ (vectors.data[1].size, 7u);

    // A different count recreates every element empty, including the two that existed before.
    vectors.resize (3);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (vectors.data[i].data, nullptr);
        EXPECT_EQ (vectors.data[i].size, 0u);
    }
}

TEST (ComplexVectorTest, StorageHoldsTheRealRunThenTheImaginaryRun)
{
    SplitVector vector;
    // The split layout uses one allocation of twice the size: for 5 values, storage holds 10
    // floats and the imaginary run starts at imagOffset 5.
    vector.resize (5);

    EXPECT_EQ (vector.size, 5u);
    EXPECT_EQ (vector.storage.size, 10u);
    EXPECT_EQ (vector.data, vector.storage.data);
    EXPECT_EQ (vector.offset, 0u);
    EXPECT_EQ (vector.imagOffset, 5u);
    EXPECT_EQ (vector.getImag(), vector.storage.data + 5);

    // Size zero releases the shared storage as well.
    vector.resize (0);
    EXPECT_EQ (vector.data, nullptr);
    EXPECT_EQ (vector.size, 0u);
    EXPECT_FALSE (vector.storage.owns);
}

// Every owning container is checked the same way: after a move exactly one object owns the
// memory (the sanitizer build would report a double free or a leak otherwise).
TEST (OwningContainerTest, MoveLeavesExactlyOneOwner)
{
    {
        Vector<float> source;
        source.resize (16);
        float* const storage = source.data;

        Vector<float> moved (std::move (source));
        EXPECT_EQ (moved.data, storage);
        EXPECT_TRUE (moved.owns);
        // The source is left empty and not owning, so its destructor frees nothing.
        EXPECT_EQ (source.data, nullptr);
        EXPECT_EQ (source.size, 0u);
        EXPECT_FALSE (source.owns);

        Vector<float> assigned;
        assigned.resize (4); // released by the assignment
        // The target's earlier 4-element storage is replaced by the moved 16-element storage, and
        // the source ends up empty.
        assigned = std::move (moved);
        EXPECT_EQ (assigned.data, storage);
        EXPECT_EQ (assigned.size, 16u);
        EXPECT_EQ (moved.data, nullptr);
        EXPECT_FALSE (moved.owns);
    }
    {
        SplitVector source;
        source.resize (9);
        float* const storage = source.data;

        SplitVector moved (std::move (source));
        EXPECT_EQ (moved.data, storage);
        // The imaginary run moves together with the real run and still starts 9 floats after it.
        EXPECT_EQ (moved.getImag(), storage + 9);
        EXPECT_EQ (source.data, nullptr);
        EXPECT_EQ (source.size, 0u);
        EXPECT_EQ (source.storage.data, nullptr);

        SplitVector assigned;
        assigned.resize (2);
        assigned = std::move (moved);
        EXPECT_EQ (assigned.data, storage);
        EXPECT_EQ (assigned.size, 9u);
        EXPECT_EQ (moved.size, 0u);
    }
    {
        AudioBlock<float> source;
        source.resize (2, 32);
        fillWithRamp (source, 1.0f);
        // Channel contents are copied out before the move so they can be compared by value
        // afterwards.
        const auto expected = channelSamples (source, 1);

        AudioBlock<float> moved (std::move (source));
        EXPECT_TRUE (moved.hasDimensions (2, 32));
        EXPECT_EQ (channelSamples (moved, 1), expected);
        EXPECT_EQ (source.getNumChannels(), 0u);
        EXPECT_EQ (source.getNumSamples(), 0u);
        // Both the sample storage and the channel-pointer table are taken from the source.
        EXPECT_EQ (source.storage.data, nullptr);
        EXPECT_EQ (source.channelPointers.data, nullptr);

        AudioBlock<float> assigned;
        assigned.resize (3, 8);
        assigned = std::move (moved);
        EXPECT_TRUE (assigned.hasDimensions (2, 32));
        EXPECT_EQ (channelSamples (assigned, 1), expected);
        EXPECT_EQ (moved.getNumChannels(), 0u);
    }
    {
        SplitBlock source;
        source.resize (2, 5);
        // Each channel of a complex block has its own storage, so one channel's address identifies
        // which allocation moved.
        float* const channel1 = source.channels.data[1];

        SplitBlock moved (std::move (source));
        EXPECT_EQ (moved.getNumChannels(), 2u);
        EXPECT_EQ (moved.channels.data[1], channel1);
        EXPECT_EQ (source.getNumChannels(), 0u);
        EXPECT_EQ (source.getNumBins(), 0u);
        // The per-channel vectors leave the source along with the channel pointers.
        EXPECT_EQ (source.channelVectors.data, nullptr);

        SplitBlock assigned;
        assigned.resize (1, 3);
        assigned = std::move (moved);
        EXPECT_EQ (assigned.channels.data[1], channel1);
        EXPECT_EQ (assigned.getNumBins(), 5u);
        EXPECT_EQ (moved.getNumChannels(), 0u);
    }
}

TEST (AudioBlockTest, ChannelsLieOneAfterAnotherInOneAllocation)
{
    AudioBlock<float> block;
    // Channel c starts at storage + c * numSamples: 3 × 10 gives 30 floats, with channel 2 at
    // offset 20.
    block.resize (3, 10);

    EXPECT_TRUE (block.hasDimensions (3, 10));
    // hasDimensions needs both the channel count and the sample count to match.
    EXPECT_FALSE (block.hasDimensions (3, 11));
    EXPECT_EQ (block.offset, 0u);
    EXPECT_EQ (block.storage.size, 30u);
    // The block's channel view points into its own pointer table.
    EXPECT_EQ (block.channels.data, block.channelPointers.data);

    for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_EQ (block.channels.data[channel], block.storage.data + channel * 10);
}

TEST (AudioBlockTest, ResizeToTheCurrentDimensionsKeepsEverySample)
{
    AudioBlock<float> block;
    block.resize (2, 64);
    fillWithRamp (block, 0.5f);
    const auto channel0 = channelSamples (block, 0);
    const auto channel1 = channelSamples (block, 1);
    float* const storage = block.storage.data;

    // Resizing to the same dimensions must neither reallocate nor clear.
    block.resize (2, 64);

    EXPECT_EQ (block.storage.data, storage);
    EXPECT_EQ (channelSamples (block, 0), channel0);
    EXPECT_EQ (channelSamples (block, 1), channel1);
}

TEST (AudioBlockTest, ZeroSamplesGiveNullChannelPointers)
{
    AudioBlock<float> block;
    block.resize (2, 16);
    // Zero samples keep the channel count but release the storage and null every channel pointer.
    block.resize (2, 0);

    ASSERT_EQ (block.getNumChannels(), 2u);
    EXPECT_EQ (block.getNumSamples(), 0u);
    EXPECT_EQ (block.channels.data[0], nullptr);
    EXPECT_EQ (block.channels.data[1], nullptr);
    EXPECT_EQ (block.storage.data, nullptr);
}

TEST (ComplexAudioBlockTest, EachChannelHasItsOwnSplitStorage)
{
    SplitBlock block;
    // Each channel owns a ComplexVector of 2 × bins floats, 1026 for 513 bins, and the block's
    // imagOffset equals the bin count.
    block.resize (4, 513);

    ASSERT_EQ (block.getNumChannels(), 4u);
    EXPECT_EQ (block.getNumBins(), 513u);
    EXPECT_EQ (block.imagOffset, 513u);
    EXPECT_EQ (block.offset, 0u);

    for (std::size_t channel = 0; channel < 4; ++channel)
    {
        const auto& channelVector = block.channelVectors.data[channel];
        EXPECT_EQ (channelVector.storage.size, 1026u);
        EXPECT_EQ (block.channels.data[channel], channelVector.storage.data);
        EXPECT_EQ (block.getChannel (channel).getImag(), block.getChannel (channel).getReal() + 513);

        // Every channel pointer differs from those of the channels before it.
        for (std::size_t other = 0; other < channel; ++other)
            EXPECT_NE (block.channels.data[other], block.channels.data[channel]);
    }
}

TEST (ComplexAudioBlockTest, ResizeKeepsBinsForTheSameDimensionsAndReleasesThemForNone)
{
    SplitBlock block;
    block.resize (2, 9);
    block.getChannel (1).getImag()[8] = 3.5f;
    float* const channel1 = block.channels.data[1];

    block.resize (2, 9);
    EXPECT_EQ (block.channels.data[1], channel1);
    EXPECT_EQ (block.getChannel (1).getImag()[8], 3.5f);

    // A non-zero channel count with zero bins gives that many null channel pointers.
    block.resize (3, 0);
    ASSERT_EQ (block.getNumChannels(), 3u);
    EXPECT_EQ (block.getNumBins(), 0u);
    for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_EQ (block.channels.data[channel], nullptr);
}

TEST (ViewConversionTest, AddingConstKeepsEveryField)
{
    std::array<float, 12> samples {};
    std::array<float*, 2> pointers { samples.data(), samples.data() + 6 };

    // The arguments are the channel table and its count, the sample count, and the offset; channel
    // 1 starts at samples + 6, so with offset 2 it reads from samples + 8.
    const AudioBlockView<float> block ({ pointers.data(), 2 }, 4, 2);
    const AudioBlockView<float const> constBlock = block;
    EXPECT_EQ (constBlock.channels.data[1], samples.data() + 6);
    EXPECT_EQ (constBlock.getNumChannels(), 2u);
    EXPECT_EQ (constBlock.getNumSamples(), 4u);
    EXPECT_EQ (constBlock.offset, 2u);
    EXPECT_EQ (constBlock.getChannel (1).data, samples.data() + 8);

    // The arguments are the channel table, 2 bins, imagOffset 3 and offset 1, so channel 1's real
    // part is at samples + 6 + 1 = 7 and its imaginary part 3 floats further, at 10.
    const ComplexAudioBlockView<float, ComplexSplitLayout> spectra ({ pointers.data(), 2 }, 2, 3, 1);
    const ComplexAudioBlockView<float const, ComplexSplitLayout> constSpectra = spectra;
    EXPECT_EQ (constSpectra.getNumBins(), 2u);
    EXPECT_EQ (constSpectra.imagOffset, 3u);
    EXPECT_EQ (constSpectra.offset, 1u);
    EXPECT_EQ (constSpectra.getChannel (1).getReal(), samples.data() + 7);
    EXPECT_EQ (constSpectra.getChannel (1).getImag(), samples.data() + 10);
}

struct CopyCase
{
    // Also used as the test-name suffix by the lambda passed to the instantiation below.
    const char* name;
    std::size_t sourceChannels;
    std::size_t destinationChannels;
    // Per destination channel: the source channel it must hold afterwards, -1 for zeros, -2 for
    // untouched.
    std::array<int, 4> expected;
};

class CopyAudioBlockTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P (CopyAudioBlockTest, CopiesAtMostTwoChannelsAndDuplicatesMono)
{
    constexpr std::size_t numSamples = 7;
    // Every destination sample starts at this value so that channels the copy leaves alone can be
    // recognised.
    constexpr float untouched = -99.0f;
    const auto& testCase = GetParam();

    AudioBlock<float> source;
    source.resize (testCase.sourceChannels, numSamples);
    fillWithRamp (source, 1.0f);

    AudioBlock<float> destination;
    destination.resize (testCase.destinationChannels, numSamples);
    for (std::size_t channel = 0; channel < testCase.destinationChannels; ++channel)
        for (std::size_t i = 0; i < numSamples; ++i)
            destination.getChannel (channel).data[i] = untouched;

    // A source without channels still says how many samples it has: the destination's count rules.
    AudioBlockView<float const> sourceView = source;
    if (testCase.sourceChannels == 0)
        sourceView.numSamples = 1000;

    // The destination is passed first and the source second.
    halvex::copyAudioBlock (destination, sourceView);

    for (std::size_t channel = 0; channel < testCase.destinationChannels; ++channel)
    {
        SCOPED_TRACE (channel);
        const int from = testCase.expected[channel];
        const auto actual = channelSamples (destination, channel);

        // Both negative codes compare the whole channel against one constant: 0 for code -1 and
        // the fill value for code -2.
        if (from >= 0)
            EXPECT_EQ (actual, channelSamples (source, static_cast<std::size_t> (from)));
        else
            EXPECT_EQ (actual, std::vector<float> (numSamples, from == -1 ? 0.0f : untouched));
    }
}

// A mono source goes into both destination channels, and at most two channels are copied, so
// channels 2 and 3 keep the fill value. A two-channel source into a mono destination copies
// channel 0 only, a source without channels zeroes every destination channel, and an empty
// destination is left alone.
INSTANTIATE_TEST_SUITE_P (Cases,
                          CopyAudioBlockTest,
                          ::testing::Values (CopyCase { "monoIntoStereo", 1, 2, { 0, 0 } },
                                             CopyCase { "stereoIntoStereo", 2, 2, { 0, 1 } },
                                             CopyCase { "stereoIntoFour", 2, 4, { 0, 1, -2, -2 } },
                                             CopyCase { "fourIntoFour", 4, 4, { 0, 1, -2, -2 } },
                                             CopyCase { "stereoIntoMono", 2, 1, { 0 } },
                                             CopyCase { "noneIntoFour", 0, 4, { -1, -1, -1, -1 } },
                                             CopyCase { "stereoIntoNone", 2, 0, {} }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (CopyAudioBlockOffsetTest, CopiesOnlyTheSourceSamplesAndHonoursOffsets)
{
    std::array<float, 10> sourceSamples { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::array<float, 10> destinationSamples {};
    std::array<float const*, 1> sourcePointers { sourceSamples.data() };
    std::array<float*, 1> destinationPointers { destinationSamples.data() };

    // The destination view has 8 samples at offset 1, the source 3 samples at offset 5, so source
    // values 5, 6 and 7 land at destination indices 1 to 3 and the rest of the array reads zero.
    halvex::copyAudioBlock (AudioBlockView<float> ({ destinationPointers.data(), 1 }, 8, 1),
                            AudioBlockView<float const> ({ sourcePointers.data(), 1 }, 3, 5));

    EXPECT_EQ (destinationSamples, (std::array<float, 10> { 0, 5, 6, 7, 0, 0, 0, 0, 0, 0 }));
}
} // namespace
