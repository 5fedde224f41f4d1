/*
 * Queues multichannel audio in one ring per channel, so blocks pushed in one size can be popped in
 * another. `resize` sets the ring length and must come before `reset`. `reset` clears the first
 * initialLatency samples of each channel and starts writing after them, so the first pops return
 * that many zeros. `push` writes at writeIndex and `pop` reads at readIndex; each splits its copy
 * into at most two runs with ringRuns and advances its index modulo bufferLength. One slot always
 * stays empty, so equal indices mean an empty ring.
 */
#include "Algorithms/BlockSizeAdapter.h"

#include "Algorithms/VectorOperations.h"

#include <stdexcept>

namespace
{
using halvex::VectorView;

// The ring positions [start, start + count) of one channel as at most two contiguous runs: up to
// the end of the ring, then from its start. Pre: start < ring.size, count < ring.size.
struct RingRuns
{
    VectorView<float> first;
    VectorView<float> second;
};

RingRuns ringRuns (VectorView<float> ring, std::uint64_t start, std::uint64_t count) noexcept
{
    // Example: ring of 8, start 6, count 4 gives untilEnd 2, so the first run covers positions 6
    // and 7 and the second covers 0 and 1.
    const std::uint64_t untilEnd = ring.size - start;

    if (count <= untilEnd)
        return { { ring.data + start, count }, {} };

    return { { ring.data + start, untilEnd }, { ring.data, count - untilEnd } };
}

void throwIfChannelsDiffer (std::size_t blockChannels, std::size_t ringChannels)
{
    if (blockChannels != ringChannels)
        throw std::runtime_error ("Block has incorrect number of channels.");
}
} // namespace

void BlockSizeAdapter::resize (std::size_t numChannels, std::uint64_t newBufferLength)
{
    // These are zeroed before buffer.resize, so if it throws the adapter reads as uninitialised:
    // the queued and free counts are 0 and reset throws.
    bufferLength = 0;
    readIndex = 0;
    writeIndex = 0;

    buffer.resize (numChannels, newBufferLength);
    bufferLength = newBufferLength;
}

void BlockSizeAdapter::reset (std::uint64_t initialLatency)
{
    if (bufferLength == 0)
        throw std::runtime_error ("instance is not initialized");

    // An initialLatency equal to the length would put writeIndex outside the ring.
    if (bufferLength <= initialLatency)
        throw std::runtime_error ("initialLatency must be less than bufferLength");

    readIndex = 0;
    writeIndex = initialLatency;

    for (std::size_t channel = 0; channel < getNumChannels(); ++channel)
        halvex::clear ({ buffer.getChannel (channel).data, initialLatency });
}

void BlockSizeAdapter::push (halvex::AudioBlockView<float const> block)
{
    throwIfChannelsDiffer (block.getNumChannels(), getNumChannels());

    const std::uint64_t count = block.getNumSamples();

    // The check throws before anything is copied, so the ring and the indices are unchanged on
    // failure.
    if (count > getFreeSpace())
        throw std::runtime_error ("Block is too big to copy it to the buffer.");

    // A released ring has length 0: an empty block must not reach the modulo below.
    if (count == 0)
        return;

    for (std::size_t channel = 0; channel < getNumChannels(); ++channel)
    {
        const auto source = block.getChannel (channel);
        const auto runs = ringRuns (buffer.getChannel (channel), writeIndex, count);

        // The source is cut to match the ring runs; the second run is empty when nothing wraps.
        halvex::copy (runs.first, { source.data, runs.first.size });
        halvex::copy (runs.second, { source.data + runs.first.size, runs.second.size });
    }

    writeIndex = (writeIndex + count) % bufferLength;
}

void BlockSizeAdapter::pop (halvex::AudioBlockView<float> block)
{
    throwIfChannelsDiffer (block.getNumChannels(), getNumChannels());

    const std::uint64_t count = block.getNumSamples();

    if (count > getNumQueued())
        throw std::runtime_error ("Not enough samples to fill the block.");

    // A released ring has length 0: an empty block must not reach the modulo below.
    if (count == 0)
        return;

    for (std::size_t channel = 0; channel < getNumChannels(); ++channel)
    {
        const auto destination = block.getChannel (channel);
        const auto runs = ringRuns (buffer.getChannel (channel), readIndex, count);

        halvex::copy (destination, runs.first);
        halvex::copy ({ destination.data + runs.first.size, runs.second.size }, runs.second);
    }

    readIndex = (readIndex + count) % bufferLength;
}

void BlockSizeAdapter::release() noexcept
{
    bufferLength = 0;
    readIndex = 0;
    writeIndex = 0;
    // After release, reset throws and any non-empty push or pop throws, until resize runs again.
    halvex::clear (buffer.storage);
}

std::uint64_t BlockSizeAdapter::getNumQueued() const noexcept
{
    if (bufferLength == 0)
        return 0;

    // Example: length 8, readIndex 6, writeIndex 2 gives 2 + 8 - 6 = 4 queued samples.
    return writeIndex >= readIndex ? writeIndex - readIndex : writeIndex + bufferLength - readIndex;
}

std::uint64_t BlockSizeAdapter::getFreeSpace() const noexcept
{
    if (bufferLength == 0)
        return 0;

    // Keeping one slot free stops a full ring from looking empty; a ring of 8 holds at most 7
    // samples.
    return bufferLength - 1 - getNumQueued();
}
