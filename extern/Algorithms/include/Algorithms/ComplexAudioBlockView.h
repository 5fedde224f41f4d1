#pragma once

#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/ComplexVectorView.h"
#include "Algorithms/VectorView.h"

#include <cstddef>
#include <type_traits>

namespace halvex
{
/// A non-owning block of several channels of complex spectra in split layout. Bin k of channel c
/// has its real part at element `offset + k` of channel pointer c and its imaginary part at
/// element `offset + imagOffset + k`.
///
/// Ownership: never allocates or frees. Copying is cheap and views are passed by value; a block of
/// `float` converts to a block of `float const` with the same fields.
/// Threads and real-time: no state of its own; safe on the audio thread.
template <typename T, typename Layout>
class ComplexAudioBlockView
{
    static_assert (std::is_same_v<Layout, ComplexSplitLayout>, "only the split layout exists");

public:
    ComplexAudioBlockView() noexcept = default;

    ComplexAudioBlockView (VectorView<T* const> channelPointers,
                           std::size_t binsPerChannel,
                           std::size_t imagOffsetInElements,
                           std::size_t firstBinOffset = 0) noexcept
        : channels (channelPointers), numBins (binsPerChannel), imagOffset (imagOffsetInElements), offset (firstBinOffset)
    {
    }

    template <typename Other>
        requires (! std::is_same_v<Other, T> && std::is_convertible_v<Other (*)[], T (*)[]>)
    ComplexAudioBlockView (const ComplexAudioBlockView<Other, Layout>& other) noexcept
        : channels (other.channels), numBins (other.numBins), imagOffset (other.imagOffset), offset (other.offset)
    {
    }

    ComplexAudioBlockView (const ComplexAudioBlockView&) noexcept = default;
    ComplexAudioBlockView& operator= (const ComplexAudioBlockView&) noexcept = default;
    virtual ~ComplexAudioBlockView() = default;

    [[nodiscard]] std::size_t getNumChannels() const noexcept { return channels.size; }
    [[nodiscard]] std::size_t getNumBins() const noexcept { return numBins; }

    /// The `numBins` bins of one channel. Pre: channel < getNumChannels().
    [[nodiscard]] ComplexVectorView<T, Layout> getChannel (std::size_t channel) const noexcept
    {
        return { channels.data[channel], imagOffset, offset, numBins };
    }

    /// One pointer per channel; its size is the channel count.
    VectorView<T* const> channels;

    /// Complex values (frequency bins) per channel.
    std::size_t numBins = 0;

    /// Distance, in elements, from a bin's real part to its imaginary part within a channel.
    std::size_t imagOffset = 0;

    /// Index of the first bin's real part within each channel's array.
    std::size_t offset = 0;
};
} // namespace halvex
