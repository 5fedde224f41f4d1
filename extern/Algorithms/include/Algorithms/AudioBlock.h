#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/Vector.h"

#include <cstddef>
#include <utility>

namespace halvex
{
template <typename T>
class AudioBlock;

/// An owning block of channels of float samples: all samples in one allocation, channel after
/// channel (channel c starts at element c x numSamples), and an owned array of channel pointers
/// into it. The view part always describes that memory, with `offset` 0.
///
/// Ownership: move-only; a move hands both allocations over and leaves the source empty.
/// Threads: one thread at a time. Real-time: `resize` to the current dimensions costs nothing, so
/// preparation can run again without allocating; any other resize allocates.
template <>
class AudioBlock<float> : public AudioBlockView<float>
{
public:
    AudioBlock() noexcept = default;

    AudioBlock (AudioBlock&& other) noexcept
        : AudioBlockView (other), storage (std::move (other.storage)), channelPointers (std::move (other.channelPointers))
    {
        other.describeNothing();
    }

    AudioBlock& operator= (AudioBlock&& other) noexcept
    {
        if (this != &other)
        {
            AudioBlockView::operator= (other);
            storage = std::move (other.storage);
            channelPointers = std::move (other.channelPointers);
            other.describeNothing();
        }

        return *this;
    }

    AudioBlock (const AudioBlock&) = delete;
    AudioBlock& operator= (const AudioBlock&) = delete;
    ~AudioBlock() override = default;

    /// Gives the block `channelCount` channels of `samplesPerChannel` samples. Each allocation is kept when
    /// it already has exactly the size needed; samples are never cleared, neither new nor kept
    /// ones. With 0 samples every channel pointer is null.
    /// Throws std::bad_alloc; the block then describes no channels and stays safe to destroy.
    void resize (std::size_t channelCount, std::size_t samplesPerChannel)
    {
        // Until the new layout stands, the view must not describe memory that may be released.
        describeNothing();

        storage.resize (channelCount * samplesPerChannel);
        channelPointers.resize (channelCount);

        for (std::size_t channel = 0; channel < channelCount; ++channel)
            channelPointers.data[channel] = samplesPerChannel == 0 ? nullptr : storage.data + channel * samplesPerChannel;

        channels = { channelPointers.data, channelCount };
        numSamples = samplesPerChannel;
    }

    /// All samples, channel after channel.
    Vector<float> storage;

    /// One pointer per channel into `storage`; the view's `channels` describes this array.
    Vector<float*> channelPointers;

private:
    void describeNothing() noexcept
    {
        channels = {};
        numSamples = 0;
        offset = 0;
    }
};
} // namespace halvex
