#pragma once

#include "Algorithms/AudioBlockView.h"

namespace halvex
{
/// Copies the first two channels of `source` into `destination`, duplicating a mono source:
/// - a destination without channels: nothing happens;
/// - a source without channels: every destination channel is zeroed over the destination's
///   `numSamples`;
/// - otherwise destination channel 0 receives source channel 0, and destination channel 1 (when
///   present) receives source channel 1, or source channel 0 again for a mono source. Destination
///   channels from 2 on are left as they are.
/// Each channel copy moves the source's `numSamples` samples; source and destination may overlap.
/// Pre: every written destination channel holds at least the source's `numSamples` samples.
/// Real-time: allocation-free.
void copyAudioBlock (AudioBlockView<float> destination, AudioBlockView<float const> source) noexcept;
} // namespace halvex
