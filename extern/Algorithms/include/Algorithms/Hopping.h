#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorOperations.h"

#include <cstddef>

/// The sliding analysis frame of a hop-based process: keeps the newest blockSize input samples of
/// every channel and advances them by one hop per call.
///
/// Units: blockSize (frame length N) and hopSize (H) in samples per channel.
/// Ownership: owns its numChannels x blockSize frame.
/// Threads: one thread at a time; prepare, process and release must not overlap.
/// Real-time: `process` allocates nothing and takes no lock; `prepare` allocates.
/// Failures: `process` throws std::runtime_error ("Cannot process, condition violated: ...")
/// for blocks of the wrong dimensions, before anything changes.
template <typename SampleType>
class Hopping
{
public:
    /// Sizes the frame to numChannels x blockSize and fills it with zeros, so processing starts
    /// from a silent history. Pre: hopSize <= blockSize. Throws std::bad_alloc, after which
    /// `process` refuses every block that has channels.
    void prepare (std::size_t newBlockSize, std::size_t newHopSize, std::size_t newNumChannels)
    {
        // Should the allocation fail, no channel is described that the frame does not hold.
        numChannels = 0;

        frame.resize (newNumChannels, newBlockSize);
        halvex::clear (frame.storage);

        blockSize = newBlockSize;
        hopSize = newHopSize;
        numChannels = newNumChannels;
    }

    /// Slides every channel's frame left by hopSize samples, appends the channel of `inputHop`
    /// and copies the whole frame, oldest sample first, into the channel of `outputBlock`.
    /// The frame itself stays unwindowed; callers window `outputBlock`.
    /// Pre: inputHop is numChannels x hopSize and outputBlock numChannels x blockSize, else this
    /// throws and changes nothing.
    void process (halvex::AudioBlockView<SampleType const> inputHop, halvex::AudioBlockView<SampleType> outputBlock)
    {
        HALVEX_CHECK_CONDITION ("Cannot process", inputHop.hasDimensions (numChannels, hopSize), 66);
        HALVEX_CHECK_CONDITION ("Cannot process", outputBlock.hasDimensions (numChannels, blockSize), 67);

        for (std::size_t channel = 0; channel < numChannels; ++channel)
        {
            halvex::shiftAndAppend (frame.getChannel (channel), inputHop.getChannel (channel));
            halvex::copy (outputBlock.getChannel (channel), frame.getChannel (channel));
        }
    }

    /// Fills the frame with zeros, as `prepare` leaves it, without allocating: processing restarts
    /// from a silent history. Does nothing to a released or never prepared frame.
    void reset() noexcept
    {
        halvex::clear (frame.storage);
    }

    /// Frees the frame. The frame length and hop stay (a latency derived from them does not
    /// change), but no channel is left, so `process` refuses every block that has channels until
    /// the next `prepare`.
    void release()
    {
        frame.resize (0, 0);
        numChannels = 0;
    }

    [[nodiscard]] std::size_t getBlockSize() const noexcept { return blockSize; }
    [[nodiscard]] std::size_t getHopSize() const noexcept { return hopSize; }
    [[nodiscard]] std::size_t getNumChannels() const noexcept { return numChannels; }

private:
    std::size_t blockSize = 0;
    std::size_t hopSize = 0;
    std::size_t numChannels = 0;

    /// The newest blockSize input samples of every channel, oldest first.
    halvex::AudioBlock<SampleType> frame;
};
