#pragma once

#include <cstdint>
#include <optional>

/// The block lengths, in samples per channel, that a caller may hand to a block processor: at
/// least `min`, and at most `max` when `max` is present (absent means unbounded).
/// A size is fixed when `max` is present and equals `min`.
/// Value type; no state beyond its two fields, safe on any thread.
struct BlockSize
{
    /// Smallest accepted length in samples.
    std::uint64_t min = 0;

    /// Largest accepted length in samples; absent means unbounded.
    std::optional<std::uint64_t> max;

    /// True when exactly one length is accepted (`min`).
    [[nodiscard]] bool isFixed() const noexcept { return max.has_value() && *max == min; }

    /// True when `numSamples` lies within [min, max].
    [[nodiscard]] bool matches (std::uint64_t numSamples) const noexcept
    {
        return min <= numSamples && (! max.has_value() || numSamples <= *max);
    }

    /// True when both sizes are fixed and equal; that length (`min`) is then the merged size.
    /// Sizes that are not both fixed never merge: a stage that consumes one length and produces
    /// another cannot be driven hop by hop.
    [[nodiscard]] bool canBeMergedWith (const BlockSize& other) const noexcept
    {
        return isFixed() && other.isFixed() && min == other.min;
    }
};
