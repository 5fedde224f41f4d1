#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

/// Measures one benchmark's timed loop in both clocks the realtime factors need: the wall clock
/// and the CPU time of the calling thread (the audio thread's share of a shared machine).
/// Start it right before the loop, stop it right after.
class RealtimeClock
{
public:
    void start() noexcept
    {
        wallStart = std::chrono::steady_clock::now();
        cpuStart = threadCpuSeconds();
    }

    void stop() noexcept
    {
        wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        cpuSeconds = threadCpuSeconds() - cpuStart;
    }

    /// Audio seconds per second of each clock; 0 when the clock did not advance.
    [[nodiscard]] double wallFactor (double audioSeconds) const noexcept { return wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0; }
    [[nodiscard]] double cpuFactor (double audioSeconds) const noexcept { return cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0; }

    /// Sets `realtime` (audio seconds per wall second) and `realtimeCpu` (per CPU second of the
    /// processing thread). On a loaded machine the wall figure drops while the CPU figure holds.
    void setCounters (benchmark::State& state, double audioSeconds) const
    {
        state.counters["realtime"] = wallFactor (audioSeconds);
        state.counters["realtimeCpu"] = cpuFactor (audioSeconds);
    }

private:
    static double threadCpuSeconds() noexcept
    {
        timespec now {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
    }

    std::chrono::steady_clock::time_point wallStart {};
    double cpuStart = 0.0;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
};
