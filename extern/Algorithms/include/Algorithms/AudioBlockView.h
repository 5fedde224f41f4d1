#pragma once

#include "Algorithms/VectorView.h"

#include <cstddef>
#include <type_traits>

namespace halvex
{
/// A non-owning block of several channels of samples. Sample i of channel c is element
/// `offset + i` of channel pointer c; every channel holds at least `offset + numSamples` samples.
///
/// Ownership: never allocates or frees; neither the channel-pointer array nor the samples belong
/// to the view. Copying is cheap and views are passed by value; a block of `float` converts to a
/// block of `float const` with the same channels, sample count and offset.
/// Threads and real-time: no state of its own; safe on the audio thread.
template <typename T>
class AudioBlockView
{
public:
    AudioBlockView() noexcept = default;

    AudioBlockView (VectorView<T* const> channelPointers, std::size_t samplesPerChannel, std::size_t firstSampleOffset = 0) noexcept
        : channels (channelPointers), numSamples (samplesPerChannel), offset (firstSampleOffset)
    {
    }

    template <typename Other>
        requires (! std::is_same_v<Other, T> && std::is_convertible_v<Other (*)[], T (*)[]>)
    AudioBlockView (const AudioBlockView<Other>& other) noexcept
        : channels (other.channels), numSamples (other.numSamples), offset (other.offset)
    {
    }

    AudioBlockView (const AudioBlockView&) noexcept = default;
    AudioBlockView& operator= (const AudioBlockView&) noexcept = default;
    virtual ~AudioBlockView() = default;

    [[nodiscard]] std::size_t getNumChannels() const noexcept { return channels.size; }
    [[nodiscard]] std::size_t getNumSamples() const noexcept { return numSamples; }

    /// True when the block has exactly this many channels and samples.
    [[nodiscard]] bool hasDimensions (std::size_t numChannelsToMatch, std::size_t numSamplesToMatch) const noexcept
    {
        return getNumChannels() == numChannelsToMatch && numSamples == numSamplesToMatch;
    }

    /// The `numSamples` samples of one channel, from `offset` on. Pre: channel < getNumChannels().
    [[nodiscard]] VectorView<T> getChannel (std::size_t channel) const noexcept
    {
        return { channels.data[channel] + offset, numSamples };
    }

    /// One pointer per channel; its size is the channel count.
    VectorView<T* const> channels;

    /// Samples per channel.
    std::size_t numSamples = 0;

    /// Index of the first sample within each channel's array.
    std::size_t offset = 0;
};
} // namespace halvex
