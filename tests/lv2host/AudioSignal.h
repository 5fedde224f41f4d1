#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

/// Channels of samples at one sample rate, all of the same length. Samples are linear, full
/// scale at ±1.
struct AudioSignal
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    [[nodiscard]] std::size_t numFrames() const noexcept { return channels.empty() ? 0 : channels.front().size(); }
};

/// Reads a RIFF WAVE file of 16-, 24- or 32-bit integer or 32-bit float samples (plain or
/// extensible format). Throws std::runtime_error naming the file for anything else (other
/// encodings: convert them with sox first) and for a truncated or malformed file.
[[nodiscard]] AudioSignal readWavFile (const std::filesystem::path& file);

/// Writes `signal` as a 32-bit float RIFF WAVE file, replacing `file`. Throws std::runtime_error
/// when the file cannot be written or the signal has no channels or a non-positive rate.
void writeWavFile (const std::filesystem::path& file, const AudioSignal& signal);
