#pragma once

#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/ComplexVector.h"
#include "Algorithms/Vector.h"

#include <cstddef>
#include <utility>

namespace halvex
{
template <typename T, typename Layout>
class ComplexAudioBlock;

/// An owning block of channels of complex float spectra in split layout. Unlike
/// `halvex::AudioBlock`, each channel is its own `halvex::ComplexVector` (one allocation of
/// 2 x numBins floats: the real run, then the imaginary run), so `imagOffset` equals `numBins`
/// and `offset` is 0.
///
/// Ownership: move-only; a move hands every allocation over and leaves the source empty.
/// Threads: one thread at a time. Real-time: `resize` to the current dimensions costs nothing;
/// any other resize allocates.
template <>
class ComplexAudioBlock<float, ComplexSplitLayout> : public ComplexAudioBlockView<float, ComplexSplitLayout>
{
public:
    ComplexAudioBlock() noexcept = default;

    ComplexAudioBlock (ComplexAudioBlock&& other) noexcept
        : ComplexAudioBlockView (other),
          channelVectors (std::move (other.channelVectors)),
          channelPointers (std::move (other.channelPointers))
    {
        other.describeNothing();
    }

    ComplexAudioBlock& operator= (ComplexAudioBlock&& other) noexcept
    {
        if (this != &other)
        {
            ComplexAudioBlockView::operator= (other);
            channelVectors = std::move (other.channelVectors);
            channelPointers = std::move (other.channelPointers);
            other.describeNothing();
        }

        return *this;
    }

    ComplexAudioBlock (const ComplexAudioBlock&) = delete;
    ComplexAudioBlock& operator= (const ComplexAudioBlock&) = delete;
    ~ComplexAudioBlock() override = default;

    /// Gives the block `channelCount` channels of `binsPerChannel` bins. When the channel count
    /// changes every channel is recreated; each channel's storage is kept when it already has
    /// exactly 2 x binsPerChannel floats. Bins are never cleared. With 0 bins every channel's
    /// storage is released and its pointer is null.
    /// Throws std::bad_alloc; the block then describes no channels and stays safe to destroy.
    void resize (std::size_t channelCount, std::size_t binsPerChannel)
    {
        // Until the new layout stands, the view must not describe memory that may be released.
        describeNothing();

        channelVectors.resize (channelCount);
        channelPointers.resize (channelCount);

        for (std::size_t channel = 0; channel < channelCount; ++channel)
        {
            auto& channelVector = channelVectors.data[channel];
            channelVector.resize (binsPerChannel);
            channelPointers.data[channel] = channelVector.data;
        }

        channels = { channelPointers.data, channelCount };
        numBins = binsPerChannel;
        imagOffset = binsPerChannel;
    }

    /// One complex vector per channel, each owning its own storage.
    Vector<ComplexVector<float, ComplexSplitLayout>> channelVectors;

    /// Pointer c is the start of channel c's storage; the view's `channels` describes this array.
    Vector<float*> channelPointers;

private:
    void describeNothing() noexcept
    {
        channels = {};
        numBins = 0;
        imagOffset = 0;
        offset = 0;
    }
};
} // namespace halvex
