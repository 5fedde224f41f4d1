#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"

#include <cstddef>
#include <cstdint>

/// A first-in first-out ring of multichannel float samples that lets a producer and a consumer use
/// different block lengths, and that can start with a number of zero samples already queued (a
/// delay).
///
/// Units: every length and count is in samples per channel. A ring of bufferLength L holds at most
/// L - 1 samples per channel (one slot always stays empty, so full and empty differ).
/// Ownership: owns its numChannels x L buffer.
/// Threads: one thread at a time; no locks, atomics or threads.
/// Real-time: `resize` allocates (unless the dimensions are unchanged); `reset`, `push`, `pop`,
/// `release` and the queries allocate nothing. Every failure throws std::runtime_error with a
/// plain text, before anything is copied or any index moves: a failed call changes nothing.
/// Life cycle: resize, reset, then pushes and pops; `release` makes the ring unusable (length 0,
/// nothing fits) until the next resize.
class BlockSizeAdapter
{
public:
    BlockSizeAdapter() = default;

    /// Gives the ring `numChannels` channels of `bufferLength` samples and empties it. Allocates;
    /// throws std::bad_alloc, after which the ring has length 0. The samples are not cleared:
    /// only pushed samples, and the zeros that `reset` queues, are ever read.
    void resize (std::size_t numChannels, std::uint64_t bufferLength);

    /// Empties the ring and then queues `initialLatency` zero samples per channel.
    /// Throws "instance is not initialized" while the length is 0 (never resized, or released),
    /// and "initialLatency must be less than bufferLength" unless initialLatency < bufferLength.
    void reset (std::uint64_t initialLatency);

    /// Appends the block's samples to every channel's queue, in order.
    /// Throws "Block has incorrect number of channels." unless the block has getNumChannels()
    /// channels, and "Block is too big to copy it to the buffer." when it has more samples than
    /// getFreeSpace().
    void push (halvex::AudioBlockView<float const> block);

    /// Moves the oldest block.getNumSamples() queued samples of every channel into the block.
    /// Throws "Block has incorrect number of channels." unless the block has getNumChannels()
    /// channels, and "Not enough samples to fill the block." when it asks for more than
    /// getNumQueued().
    void pop (halvex::AudioBlockView<float> block);

    /// Sets the length and both positions to 0 and zeroes the buffer, keeping its storage and its
    /// channel count. Afterwards nothing can be pushed or popped except empty blocks, and `reset`
    /// fails until the next `resize`.
    void release() noexcept;

    [[nodiscard]] std::size_t getNumChannels() const noexcept { return buffer.getNumChannels(); }

    /// Ring length in samples; 0 means not initialised.
    [[nodiscard]] std::uint64_t getBufferLength() const noexcept { return bufferLength; }

    /// Samples queued per channel: (writeIndex - readIndex) modulo bufferLength.
    [[nodiscard]] std::uint64_t getNumQueued() const noexcept;

    /// Samples that can still be pushed per channel: bufferLength - 1 - getNumQueued(), 0 when
    /// the length is 0.
    [[nodiscard]] std::uint64_t getFreeSpace() const noexcept;

private:
    std::uint64_t bufferLength = 0;

    /// Position of the oldest queued sample; below bufferLength (or 0 when it is 0).
    std::uint64_t readIndex = 0;

    /// Position where the next pushed sample goes; below bufferLength (or 0 when it is 0).
    std::uint64_t writeIndex = 0;

    halvex::AudioBlock<float> buffer;
};
