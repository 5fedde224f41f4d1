#pragma once

#include <cstdint>

/// Time spent in transforms, for the benchmarks' transform shares. The benchmark executable that
/// links TransformClock.cpp is linked with `--wrap` for FFTW's execute calls and for
/// `CosineTransform::transform` (bench/CMakeLists.txt), so every transform the plug-in runs passes
/// through a counting wrapper; the product itself is not changed. A cosine transform runs one FFTW
/// transform and folds and sums around it: its own work is the transform work outside FFTW.
///
/// Units: time-stamp counter ticks on x86-64 (nanoseconds elsewhere); only ratios of them mean
/// anything. Threads: the counters are plain, for one processing thread at a time.
namespace transformclock
{
/// Starts or stops counting; while stopped the wrappers only forward (one branch each).
void setCounting (bool shouldCount) noexcept;

/// Ticks spent in FFTW's transforms since the last reset, and the transforms run.
[[nodiscard]] std::uint64_t transformTicks() noexcept;
[[nodiscard]] std::uint64_t transformCount() noexcept;

/// Ticks spent in all transform work since the last reset: FFTW's transforms and the cosine
/// transforms' own folding and running sums.
[[nodiscard]] std::uint64_t allTransformTicks() noexcept;

void reset() noexcept;

/// The clock the wrappers read, for timing the surrounding work in the same unit.
[[nodiscard]] std::uint64_t now() noexcept;
} // namespace transformclock
