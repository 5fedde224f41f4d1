/*
 * Copies at most two channels. Source channel 0 goes to destination channel 0. For a destination
 * of two or more channels, source channel 1 goes to channel 1, or channel 0 again from a mono
 * source. An empty source clears every destination channel.
 */
#include "Algorithms/CopyAudioBlock.h"

#include "Algorithms/VectorOperations.h"

namespace halvex
{
void copyAudioBlock (AudioBlockView<float> destination, AudioBlockView<float const> source) noexcept
{
    const auto numDestinationChannels = destination.getNumChannels();
    const auto numSourceChannels = source.getNumChannels();

    if (numDestinationChannels == 0)
        return;

    if (numSourceChannels == 0)
    {
        for (std::size_t channel = 0; channel < numDestinationChannels; ++channel)
            clear (destination.getChannel (channel));

        return;
    }

    copy (destination.getChannel (0), source.getChannel (0));

    // Destination channels from 2 on are left untouched.
    if (numDestinationChannels >= 2)
        copy (destination.getChannel (1), source.getChannel (numSourceChannels >= 2 ? 1 : 0));
}
} // namespace halvex
