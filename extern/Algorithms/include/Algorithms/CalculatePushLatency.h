#pragma once

#include <cstdint>

/// The largest number of samples, per channel, that a push wrapper must hold back in reserve when
/// blocks of `pushedBlockSize` samples feed hops of `hopSize` samples: the largest remainder of
/// k x pushedBlockSize modulo hopSize over all k, which is hopSize - gcd (pushedBlockSize, hopSize).
///
/// Examples: (256, 256) -> 0; (512, 256) -> 0; (384, 256) -> 128; (100, 256) -> 252;
/// (1, 256) -> 255; (3, 4) -> 3. A pushed size of 0 gives 0, and so does a hop of 0 (there is then
/// nothing to divide into hops).
/// Exact for every 64-bit argument. Allocation-free; safe on any thread.
[[nodiscard]] std::uint64_t calculatePushLatency (std::uint64_t pushedBlockSize, std::uint64_t hopSize) noexcept;
