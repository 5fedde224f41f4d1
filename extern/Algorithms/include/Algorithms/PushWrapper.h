#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/BlockSize.h"
#include "Algorithms/BlockSizeAdapter.h"
#include "Algorithms/CalculatePushLatency.h"
#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorOperations.h"

#include <cstddef>
#include <cstdint>
#include <optional>

/// Turns host blocks of any length up to a maximum into the fixed hops that a wrapped hop
/// processor consumes, and the hops it produces back into blocks of the host's lengths, one
/// constant latency later. Hosts may vary the block length from call to call.
///
/// The wrapped processor is any type with these members (they may be private when it befriends
/// `PushWrapper<ItsType>`); they are called directly, so nothing on the audio path is virtual:
///     BlockSize wrappedInputBlockSize() const;   // what processHop consumes: fixed, the hop H
///     BlockSize wrappedOutputBlockSize() const;  // what processHop produces: fixed, the same H
///     std::size_t wrappedNumChannels() const;
///     std::uint64_t wrappedLatency() const;      // its own delay, in samples
///     void processHop (halvex::AudioBlockView<float const> inputHop,  // channels x H
///                      halvex::AudioBlockView<float> outputHop);      // channels x H, to fill
///
/// Units: lengths and latencies in samples per channel.
/// Ownership: owns its two adapters and two hop blocks; refers to the wrapped processor, which
/// must outlive it. Neither copyable nor movable, so that reference cannot go stale when the
/// wrapper is a member of the processor it wraps.
/// Threads: one thread at a time; prepare, process and release must not overlap.
/// Real-time: `process` allocates nothing and takes no lock (beyond what processHop does);
/// `prepare` allocates.
/// Failures: std::runtime_error, "Cannot prepare, condition violated: ..." or "Cannot process,
/// condition violated: ..." for a broken precondition, before anything changes; the adapters'
/// plain texts (see BlockSizeAdapter) pass through.
template <typename WrappedProcessor>
class PushWrapper
{
public:
    explicit PushWrapper (WrappedProcessor& processorToWrap) noexcept
        : wrapped (processorToWrap)
    {
    }

    PushWrapper (const PushWrapper&) = delete;
    PushWrapper& operator= (const PushWrapper&) = delete;
    PushWrapper (PushWrapper&&) = delete;
    PushWrapper& operator= (PushWrapper&&) = delete;
    ~PushWrapper() = default;

    /// Call after the wrapped processor is prepared. Accepts blocks of 0 to maximumBlockSize
    /// samples from now on, empties the input queue and fills the output queue with the push
    /// latency's worth of zeros, so output restarts from silence.
    /// Throws (changing nothing) unless the wrapped input and output sizes are fixed and equal;
    /// throws std::bad_alloc.
    void prepare (std::uint64_t maximumBlockSize)
    {
        const BlockSize wrappedInputBlockSize = wrapped.wrappedInputBlockSize();
        const BlockSize wrappedOutputBlockSize = wrapped.wrappedOutputBlockSize();

        HALVEX_CHECK_CONDITION ("Cannot prepare", wrappedInputBlockSize.canBeMergedWith (wrappedOutputBlockSize), 45);

        inputBlockSize = { 0, maximumBlockSize };
        wrappedBlockSize = wrappedInputBlockSize.min;

        const std::uint64_t hopSize = *wrappedBlockSize;
        const std::uint64_t pushLatency = getPushLatency();
        const std::size_t numChannels = wrapped.wrappedNumChannels();

        // After every call fewer than one hop stays queued, so a push needs at most
        // hop - 1 + maximumBlockSize free slots.
        inputBlockSizeAdapter.resize (numChannels, maximumBlockSize + hopSize);
        inputBlockSizeAdapter.reset (0);

        // Holding back the push latency up front keeps a whole block ready for every pop, whatever
        // the mix of block lengths; at most pushLatency + maximumBlockSize samples are ever queued.
        outputBlockSizeAdapter.resize (numChannels, pushLatency + maximumBlockSize + 1);
        outputBlockSizeAdapter.reset (pushLatency);

        inputHop.resize (numChannels, hopSize);
        outputHop.resize (numChannels, hopSize);
        halvex::clear (inputHop.storage);
        halvex::clear (outputHop.storage);
    }

    /// Queues `inputBlock`, runs the wrapped processor on every whole hop now queued, and fills
    /// `outputBlock` with the oldest processed samples.
    /// Pre: both blocks have wrappedNumChannels() channels and the same number of samples, at most
    /// the prepared maximum; otherwise this throws. Before the first prepare the blocks go to
    /// processHop unchanged. After `release` a non-empty block throws
    /// "Block is too big to copy it to the buffer."; an empty one does nothing.
    void process (halvex::AudioBlockView<float const> inputBlock, halvex::AudioBlockView<float> outputBlock)
    {
        HALVEX_CHECK_CONDITION ("Cannot process", getInputBlockSize().matches (inputBlock.getNumSamples()), 76);

        if (! wrappedBlockSize.has_value())
        {
            wrapped.processHop (inputBlock, outputBlock);
            return;
        }

        HALVEX_CHECK_CONDITION ("Cannot process", inputBlock.getNumChannels() == inputBlockSizeAdapter.getNumChannels(), 83);

        inputBlockSizeAdapter.push (inputBlock);

        const std::uint64_t hopSize = *wrappedBlockSize;

        // A hop of 0 samples would never drain the queue.
        while (hopSize > 0 && inputBlockSizeAdapter.getNumQueued() >= hopSize)
        {
            inputBlockSizeAdapter.pop (inputHop);
            wrapped.processHop (inputHop, outputHop);
            outputBlockSizeAdapter.push (outputHop);
        }

        outputBlockSizeAdapter.pop (outputBlock);
    }

    /// Empties the input queue and refills the output queue with the push latency's worth of
    /// zeros, as `prepare` leaves them, without allocating: output restarts from silence with the
    /// same latency. Resetting the wrapped processor is its owner's part. Does nothing before the
    /// first `prepare` or after `release`.
    void reset() noexcept
    {
        if (inputBlockSizeAdapter.getBufferLength() == 0 || outputBlockSizeAdapter.getBufferLength() == 0)
            return;

        // Neither throws: both rings are initialised, and `prepare` sized the output ring for
        // more than the push latency.
        inputBlockSizeAdapter.reset (0);
        outputBlockSizeAdapter.reset (getPushLatency());
        halvex::clear (inputHop.storage);
        halvex::clear (outputHop.storage);
    }

    /// The wrapped processor's latency plus the push latency, in samples: for a wrapper prepared
    /// with a maximum above 0 that is the wrapped latency + H, whatever the lengths later
    /// processed; with a maximum of 0 the push latency is 0.
    [[nodiscard]] std::uint64_t getLatency() const { return wrapped.wrappedLatency() + getPushLatency(); }

    /// The lengths `process` accepts: {0, maximumBlockSize} once prepared; unbounded before.
    [[nodiscard]] const BlockSize& getInputBlockSize() const noexcept { return inputBlockSize; }

    /// Empties and zeroes both queues (their storage stays) and frees the hop blocks. Accepted
    /// lengths, hop and latency stay as they were; prepare again before processing.
    void release()
    {
        inputBlockSizeAdapter.release();
        outputBlockSizeAdapter.release();
        inputHop.resize (0, 0);
        outputHop.resize (0, 0);
    }

private:
    /// Samples held back in the output queue so that every pop finds a whole block.
    [[nodiscard]] std::uint64_t getPushLatency() const noexcept
    {
        if (! wrappedBlockSize.has_value())
            return 0;

        const std::uint64_t hopSize = *wrappedBlockSize;

        if (! inputBlockSize.max.has_value())
            return hopSize;

        if (inputBlockSize.isFixed())
            return calculatePushLatency (inputBlockSize.min, hopSize);

        return hopSize;
    }

    WrappedProcessor& wrapped;

    BlockSize inputBlockSize;

    /// The hop H of the wrapped processor; absent until the first prepare.
    std::optional<std::uint64_t> wrappedBlockSize;

    BlockSizeAdapter inputBlockSizeAdapter;
    BlockSizeAdapter outputBlockSizeAdapter;

    halvex::AudioBlock<float> inputHop;
    halvex::AudioBlock<float> outputHop;
};
