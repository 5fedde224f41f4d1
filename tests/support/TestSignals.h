#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

/// Deterministic test signals for spectral processing: the same samples on every run and machine
/// (seeded generators, double-precision synthesis rounded once to float). Shared by the tests and
/// the benchmarks, which must not run on silence, denormals or anything the machine picks.
namespace testsignals
{
/// A linear congruential generator: uniform values in [-1, 1).
class SeededNoise
{
public:
    explicit SeededNoise (std::uint32_t seed) noexcept
        : state (seed)
    {
    }

    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / static_cast<float> (1u << 23) - 1.0f;
    }

private:
    std::uint32_t state;
};

/// `numSamples` values of seeded uniform noise in [-amplitude, amplitude).
inline std::vector<float> noise (std::size_t numSamples, std::uint32_t seed, float amplitude)
{
    SeededNoise generator (seed);
    std::vector<float> values (numSamples);

    for (auto& value : values)
        value = amplitude * generator.next();

    return values;
}

/// A resonance of the vocal tract: centre frequency and bandwidth in Hz.
struct Formant
{
    double frequencyHz;
    double bandwidthHz;
};

/// A sung or spoken vowel, roughly: a glottal-like pulse train with slight vibrato, shaped by a
/// cascade of formant resonators, with a little breath noise.
struct VoiceSettings
{
    double fundamentalHz = 130.0;
    double vibratoRateHz = 5.5;
    double vibratoDepth = 0.012;       ///< peak frequency deviation over the fundamental
    double vibratoStartPhase = 0.0;    ///< radians
    std::vector<Formant> formants { { 730.0, 90.0 }, { 1090.0, 110.0 }, { 2440.0, 170.0 }, { 3400.0, 250.0 } };
    double breathNoiseLevel = 0.02;    ///< relative to the pulse train's peak
    std::uint32_t seed = 1;
    float peakLevel = 0.5f;            ///< the largest absolute sample of the result
};

/// One period of the derivative of a Rosenberg glottal pulse (opening over 40 % of the period,
/// closing over 16 %, closed for the rest), as the lips radiate it.
inline double glottalFlowDerivative (double phase) noexcept
{
    constexpr double pi = std::numbers::pi;
    constexpr double opening = 0.40;
    constexpr double closing = 0.16;

    if (phase < opening)
        return 0.5 * pi / opening * std::sin (pi * phase / opening);

    if (phase < opening + closing)
        return -0.5 * pi / closing * std::sin (0.5 * pi * (phase - opening) / closing);

    return 0.0;
}

/// A mono voice-like signal (see VoiceSettings), scaled so its peak is `settings.peakLevel`.
inline std::vector<float> voice (double sampleRate, std::size_t numSamples, const VoiceSettings& settings)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    std::vector<double> samples (numSamples);
    SeededNoise breath (settings.seed);
    double phase = 0.0;

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const double time = static_cast<double> (i) / sampleRate;
        const double vibrato = settings.vibratoDepth * std::sin (twoPi * settings.vibratoRateHz * time + settings.vibratoStartPhase);
        samples[i] = glottalFlowDerivative (phase) + settings.breathNoiseLevel * breath.next();

        phase += settings.fundamentalHz * (1.0 + vibrato) / sampleRate;
        phase -= std::floor (phase);
    }

    // Two-pole resonators with unit gain at their centre frequency, in cascade.
    for (const auto& formant : settings.formants)
    {
        const double radius = std::exp (-std::numbers::pi * formant.bandwidthHz / sampleRate);
        const double angle = twoPi * formant.frequencyHz / sampleRate;
        const double feedback1 = 2.0 * radius * std::cos (angle);
        const double feedback2 = -radius * radius;
        const double gain = (1.0 - radius) * std::sqrt (1.0 - 2.0 * radius * std::cos (2.0 * angle) + radius * radius);
        double previous1 = 0.0;
        double previous2 = 0.0;

        for (auto& sample : samples)
        {
            const double output = gain * sample + feedback1 * previous1 + feedback2 * previous2;
            previous2 = previous1;
            previous1 = output;
            sample = output;
        }
    }

    double peak = 0.0;

    for (const double sample : samples)
        peak = std::max (peak, std::abs (sample));

    const double scale = peak > 0.0 ? static_cast<double> (settings.peakLevel) / peak : 0.0;
    std::vector<float> result (numSamples);

    for (std::size_t i = 0; i < numSamples; ++i)
        result[i] = static_cast<float> (samples[i] * scale);

    return result;
}

/// A stereo voice: two takes of the same vowel that differ slightly in pitch, vibrato phase and
/// breath noise, as a doubled vocal does.
inline std::vector<std::vector<float>> stereoVoice (double sampleRate, std::size_t numSamples)
{
    VoiceSettings left;
    VoiceSettings right;
    right.fundamentalHz = left.fundamentalHz * 1.007;
    right.vibratoStartPhase = 1.3;
    right.seed = 2;
    right.peakLevel = 0.45f;

    return { voice (sampleRate, numSamples, left), voice (sampleRate, numSamples, right) };
}

/// A steady harmonic tone: partials at exact multiples of `fundamentalHz` below `highestHz`,
/// each with the amplitude that `amplitudeAt` gives its frequency and a seeded phase.
inline std::vector<float> harmonicTone (double sampleRate,
                                        std::size_t numSamples,
                                        double fundamentalHz,
                                        double highestHz,
                                        const std::function<double (double frequencyHz)>& amplitudeAt,
                                        std::uint32_t seed)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    SeededNoise phases (seed);
    std::vector<double> samples (numSamples, 0.0);

    for (double frequency = fundamentalHz; frequency < highestHz; frequency += fundamentalHz)
    {
        const double amplitude = amplitudeAt (frequency);
        const double startPhase = std::numbers::pi * static_cast<double> (phases.next());
        const double step = twoPi * frequency / sampleRate;

        for (std::size_t i = 0; i < numSamples; ++i)
            samples[i] += amplitude * std::sin (step * static_cast<double> (i) + startPhase);
    }

    std::vector<float> result (numSamples);

    for (std::size_t i = 0; i < numSamples; ++i)
        result[i] = static_cast<float> (samples[i]);

    return result;
}

/// A bar of music, roughly, mono: a bass line and chords of plucked harmonic tones (each partial
/// decaying faster the higher it is), a kick drum (a sine falling in pitch) on every beat and a
/// hi-hat (bursts of decaying noise) between the beats, at 240 beats per minute. Partials stop
/// below 0.45 of the rate. Scaled so that its peak is `peakLevel`.
inline std::vector<float> musicMix (double sampleRate, std::size_t numSamples, float peakLevel = 0.8f)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    struct Note
    {
        double frequencyHz;
        double startBeat;
        double rolloff; ///< partial h has amplitude level / h^rolloff
        double level;
    };

    const Note notes[] { { 55.0, 0.0, 1.0, 0.5 },   { 82.41, 2.0, 1.0, 0.5 },  { 261.63, 0.0, 1.6, 0.25 }, { 329.63, 0.0, 1.6, 0.25 },
                         { 392.0, 0.0, 1.6, 0.25 }, { 440.0, 4.0, 1.3, 0.25 }, { 523.25, 4.0, 1.3, 0.25 }, { 659.26, 4.0, 1.3, 0.25 } };

    const double samplesPerBeat = 0.25 * sampleRate;
    std::vector<double> mix (numSamples, 0.0);

    for (const auto& note : notes)
    {
        const auto first = std::min (numSamples, static_cast<std::size_t> (note.startBeat * samplesPerBeat));

        for (int partial = 1; partial < 60 && note.frequencyHz * partial < 0.45 * sampleRate; ++partial)
        {
            const double amplitude = note.level / std::pow (partial, note.rolloff);
            const double decayPerSecond = 1.5 + 0.3 * partial;
            const double step = twoPi * note.frequencyHz * partial / sampleRate;

            for (std::size_t i = first; i < numSamples; ++i)
            {
                const double age = static_cast<double> (i - first);
                mix[i] += amplitude * std::exp (-decayPerSecond * age / sampleRate) * std::sin (step * age);
            }
        }
    }

    SeededNoise hiHat (17);

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const double sinceBeat = std::fmod (static_cast<double> (i), samplesPerBeat) / sampleRate;
        const double sinceOffBeat = std::fmod (static_cast<double> (i) + 0.5 * samplesPerBeat, samplesPerBeat) / sampleRate;

        // 50 Hz plus a sweep from 110 Hz that falls away within a few tens of milliseconds.
        const double kickPhase = twoPi * (50.0 * sinceBeat + 2.0 * (1.0 - std::exp (-30.0 * sinceBeat)));
        mix[i] += 0.8 * std::exp (-12.0 * sinceBeat) * std::sin (kickPhase);
        mix[i] += 0.15 * std::exp (-60.0 * sinceOffBeat) * hiHat.next();
    }

    double peak = 0.0;

    for (const double sample : mix)
        peak = std::max (peak, std::abs (sample));

    const double scale = peak > 0.0 ? static_cast<double> (peakLevel) / peak : 0.0;
    std::vector<float> result (numSamples);

    for (std::size_t i = 0; i < numSamples; ++i)
        result[i] = static_cast<float> (mix[i] * scale);

    return result;
}
} // namespace testsignals
