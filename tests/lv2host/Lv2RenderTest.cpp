// End to end: the built plug-in renders files in an LV2 host (lv2render, a separate process, as a
// host would run it), with its parameters set through the host's patch:Set messages.

#include "AudioSignal.h"
#include "BundleUnderTest.h"
#include "RunCommand.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Parameters = std::vector<std::pair<std::string, float>>;

/// A temporary folder, deleted with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "quoral-lv2-render-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary folder");

        folder = pattern;
    }

    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    [[nodiscard]] std::filesystem::path operator/ (const char* name) const { return folder / name; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

private:
    std::filesystem::path folder;
};

struct Render
{
    AudioSignal output;
    std::optional<std::uint32_t> latency;
};

/// Renders `input` (and `sideChain`, when it has channels) through the bundle under test with
/// lv2render, largest block 512 frames, blocks of varied length. HOME and the configuration
/// folder point into a temporary folder, so the plug-in's settings file stays out of the real one. DISPLAY points at a display
/// that does not exist: unset, JUCE would open ":0", which may be the private X server of a GUI
/// test running beside this one, and the render would die when that server goes away.
Render render (const AudioSignal& input, const Parameters& parameters, const AudioSignal& sideChain = {})
{
    const TemporaryFolder folder;
    writeWavFile (folder / "input.wav", input);

    auto command = "HOME=" + shellQuoted (folder.path().string()) + " XDG_CONFIG_HOME=" + shellQuoted ((folder / ".config").string())
                   + " DISPLAY=:65535 " + shellQuoted (QUORAL_LV2RENDER)
                   + " --block 512";

    for (const auto& [identifier, value] : parameters)
        command += " --set " + shellQuoted (identifier + "=" + std::to_string (value));

    if (! sideChain.channels.empty())
    {
        writeWavFile (folder / "sidechain.wav", sideChain);
        command += " --sidechain " + shellQuoted ((folder / "sidechain.wav").string());
    }

    command += " " + shellQuoted (bundleUnderTest().string()) + " " + shellQuoted ((folder / "input.wav").string()) + " "
               + shellQuoted ((folder / "output.wav").string());

    const auto run = runCommand (command);

    if (! run.succeeded())
        throw std::runtime_error ("lv2render failed:\n" + command + "\n" + run.output);

    const auto& printed = run.output;

    Render result { readWavFile (folder / "output.wav"), std::nullopt };

    if (std::smatch match; std::regex_search (printed, match, std::regex ("latency ([0-9]+)")))
        result.latency = static_cast<std::uint32_t> (std::stoul (match[1].str()));

    return result;
}

AudioSignal seededNoise (double sampleRate, std::size_t numFrames, std::size_t numChannels, std::uint32_t seed, float amplitude)
{
    AudioSignal signal { sampleRate, {} };
    testsignals::SeededNoise noise (seed);

    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        signal.channels.emplace_back (numFrames);

        for (auto& sample : signal.channels.back())
            sample = amplitude * noise.next();
    }

    return signal;
}

bool allFinite (const AudioSignal& signal)
{
    return std::all_of (signal.channels.begin(), signal.channels.end(), [] (const auto& channel)
                        { return std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }); });
}

float peak (const std::vector<float>& channel, std::size_t start)
{
    float result = 0.0f;

    for (auto i = start; i < channel.size(); ++i)
        result = std::max (result, std::abs (channel[i]));

    return result;
}

//==============================================================================
struct LatencyCase
{
    double sampleRate;
    std::uint32_t latency;
};

void PrintTo (const LatencyCase& test, std::ostream* stream)
{
    *stream << test.sampleRate << " Hz, latency " << test.latency;
}

class DryRender : public ::testing::TestWithParam<LatencyCase>
{
};

// With the shifts at 0 and the wet amount at 0 the plug-in passes its input through its latency
// delay: the host can align it with the latency the plug-in reports, at every rate.
TEST_P (DryRender, IsTheInputDelayedByTheReportedLatency)
{
    const auto [sampleRate, expectedLatency] = GetParam();
    const auto input = seededNoise (sampleRate, 3 * expectedLatency + 777, 2, 2024u, 0.5f);

    const auto [output, latency] = render (input, { { "lowBandShift", 0.0f }, { "highBandShift", 0.0f }, { "dryWet", 0.0f } });

    ASSERT_EQ (output.channels.size(), 2u);
    ASSERT_EQ (output.numFrames(), input.numFrames());
    ASSERT_EQ (latency, expectedLatency);
    EXPECT_TRUE (allFinite (output));

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto& in = input.channels[channel];
        const auto& out = output.channels[channel];
        auto largestError = 0.0f;

        for (std::size_t frame = 0; frame < out.size(); ++frame)
            largestError = std::max (largestError, std::abs (out[frame] - (frame < expectedLatency ? 0.0f : in[frame - expectedLatency])));

        // The dry path is a delay; rounding in the wet/dry mix is the only expected difference.
        EXPECT_LT (largestError, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Lv2Render,
                          DryRender,
                          ::testing::Values (LatencyCase { 44100.0, 1024 }, LatencyCase { 48000.0, 1024 },
                                             LatencyCase { 96000.0, 2048 }, LatencyCase { 192000.0, 4096 }),
                          [] (const ::testing::TestParamInfo<LatencyCase>& test) { return std::to_string (static_cast<int> (test.param.sampleRate)) + "Hz"; });

//==============================================================================
constexpr double voiceRate = 48000.0;
constexpr std::size_t voicePeriod = 240; // 200 Hz at 48 kHz: a whole number of samples per period

constexpr double fundamentalHz = voiceRate / static_cast<double> (voicePeriod);
constexpr std::size_t numHarmonics = voicePeriod / 2; // up to the Nyquist frequency

/// A vowel-like sound: the harmonics of 200 Hz shaped by three formants (500 and 1200 Hz, below a
/// split at 2 kHz, and 3200 Hz above it) on a falling tilt, with fixed pseudo-random phases.
AudioSignal voiceLikeSignal (std::size_t numFrames)
{
    struct Formant
    {
        double frequency, bandwidth, gain;
    };

    constexpr Formant formants[] { { 500.0, 240.0, 1.0 }, { 1200.0, 320.0, 0.5 }, { 3200.0, 500.0, 0.3 } };

    std::vector<double> samples (numFrames, 0.0);
    testsignals::SeededNoise phases (7u);

    for (std::size_t harmonic = 1; harmonic < numHarmonics; ++harmonic)
    {
        const auto frequency = fundamentalHz * static_cast<double> (harmonic);
        auto amplitude = 0.02 / std::sqrt (static_cast<double> (harmonic));

        for (const auto& formant : formants)
        {
            const auto detuning = (frequency - formant.frequency) / (0.5 * formant.bandwidth);
            amplitude += formant.gain / (1.0 + detuning * detuning);
        }

        const auto phase = std::numbers::pi * (static_cast<double> (phases.next()) + 1.0);

        for (std::size_t frame = 0; frame < numFrames; ++frame)
            samples[frame] += amplitude * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (frame) / voiceRate + phase);
    }

    const auto largest = std::abs (*std::max_element (samples.begin(), samples.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));
    std::vector<float> channel (numFrames);
    std::transform (samples.begin(), samples.end(), channel.begin(), [largest] (double x) { return static_cast<float> (0.5 * x / largest); });

    return { voiceRate, { channel, channel } };
}

/// The spectrum of `numPeriods` whole periods of `channel` from `start`, at the harmonics of 200 Hz.
struct HarmonicSpectrum
{
    std::vector<double> levelsDb;     // harmonics 0 (DC) to numHarmonics (Nyquist)
    double harmonicEnergyShare = 0.0; // how much of the segment's energy lies at the harmonics
};

HarmonicSpectrum analyseHarmonics (const std::vector<float>& channel, std::size_t start, std::size_t numPeriods)
{
    const auto length = numPeriods * voicePeriod;
    double totalEnergy = 0.0;

    for (auto frame = start; frame < start + length; ++frame)
        totalEnergy += static_cast<double> (channel[frame]) * channel[frame];

    // Over whole periods the bins of the harmonics are orthogonal to each other and to everything
    // that is not a harmonic, so their energy (Parseval) can be compared with the total.
    HarmonicSpectrum spectrum;
    double harmonicEnergy = 0.0;

    for (std::size_t harmonic = 0; harmonic <= numHarmonics; ++harmonic)
    {
        std::complex<double> bin;

        for (std::size_t n = 0; n < length; ++n)
        {
            const auto angle = -2.0 * std::numbers::pi * static_cast<double> ((harmonic * n) % voicePeriod) / static_cast<double> (voicePeriod);
            bin += static_cast<double> (channel[start + n]) * std::polar (1.0, angle);
        }

        const auto isEdge = harmonic == 0 || harmonic == numHarmonics;
        harmonicEnergy += (isEdge ? 1.0 : 2.0) * std::norm (bin) / static_cast<double> (length);
        spectrum.levelsDb.push_back (10.0 * std::log10 (std::norm (bin) + 1e-30));
    }

    spectrum.harmonicEnergyShare = totalEnergy > 0.0 ? harmonicEnergy / totalEnergy : 0.0;
    return spectrum;
}

/// The shift, in semitones, that best turns the input's envelope into the output's between
/// `lowestHz` and `highestHz`: the output level at f is compared with the input level at
/// f / 2^(shift / 12) (interpolated between harmonics), up to a constant gain. Searched from -12
/// to +12 semitones in quarter steps.
double estimateEnvelopeShift (const HarmonicSpectrum& input, const HarmonicSpectrum& output, double lowestHz, double highestHz)
{
    const auto inputLevelAt = [&input] (double frequency)
    {
        const auto position = std::clamp (frequency / fundamentalHz, 1.0, static_cast<double> (numHarmonics - 2));
        const auto below = static_cast<std::size_t> (position);
        const auto fraction = position - static_cast<double> (below);
        return (1.0 - fraction) * input.levelsDb[below] + fraction * input.levelsDb[below + 1];
    };

    auto bestShift = 0.0, bestMismatch = std::numeric_limits<double>::infinity();

    for (auto quarter = -48; quarter <= 48; ++quarter)
    {
        const auto shift = 0.25 * quarter;
        double sum = 0.0, sumOfSquares = 0.0, count = 0.0;

        for (std::size_t harmonic = 1; harmonic < numHarmonics; ++harmonic)
        {
            const auto frequency = fundamentalHz * static_cast<double> (harmonic);

            if (frequency < lowestHz || frequency > highestHz)
                continue;

            const auto difference = output.levelsDb[harmonic] - inputLevelAt (frequency * std::exp2 (-shift / 12.0));
            sum += difference;
            sumOfSquares += difference * difference;
            count += 1.0;
        }

        // The spread of the level differences; a constant gain does not count.
        const auto mismatch = sumOfSquares / count - (sum / count) * (sum / count);

        if (mismatch < bestMismatch)
        {
            bestMismatch = mismatch;
            bestShift = shift;
        }
    }

    return bestShift;
}

struct ShiftCase
{
    const char* name;
    float lowBandShift, highBandShift;
};

void PrintTo (const ShiftCase& test, std::ostream* stream)
{
    *stream << test.name << ": low " << test.lowBandShift << " st, high " << test.highBandShift << " st";
}

class ShiftedRender : public ::testing::TestWithParam<ShiftCase>
{
};

// A formant shift moves the spectral envelope and leaves the harmonics where they are. The output
// is still a 200 Hz tone: its energy stays at the harmonics of 200 Hz, between which a pitch shift
// of a few semitones would move it. Its envelope has moved by each band's shift, on each side of
// the split (2 kHz here, so that both bands hold a formant).
TEST_P (ShiftedRender, MovesTheSpectralEnvelopeAndKeepsThePitch)
{
    const auto& shift = GetParam();
    const auto input = voiceLikeSignal (static_cast<std::size_t> (voiceRate));

    const auto [output, latency] = render (input, { { "lowBandShift", shift.lowBandShift },
                                                    { "highBandShift", shift.highBandShift },
                                                    { "splitFreq", 2000.0f } });

    ASSERT_EQ (output.numFrames(), input.numFrames());
    ASSERT_EQ (latency, 1024u);
    ASSERT_TRUE (allFinite (output));

    // Past the latency and a few frames of warm-up, 40 whole periods (0.2 s) of steady sound.
    constexpr std::size_t start = 1024 + 4 * 1024, numPeriods = 40;
    const auto before = analyseHarmonics (input.channels[0], start, numPeriods);
    ASSERT_GT (before.harmonicEnergyShare, 0.999);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto after = analyseHarmonics (output.channels[channel], start, numPeriods);

        EXPECT_GT (peak (output.channels[channel], start), 0.01f) << "the shifted sound is silent";
        EXPECT_GT (after.harmonicEnergyShare, 0.99) << "energy left the harmonics of 200 Hz: the pitch changed";

        // Each band measured clear of the split, where the two shifts meet. A quarter-step search
        // on a 200 Hz grid of a smoothed envelope: within a semitone.
        EXPECT_NEAR (estimateEnvelopeShift (before, after, 250.0, 1800.0), shift.lowBandShift, 1.0) << "low band";
        EXPECT_NEAR (estimateEnvelopeShift (before, after, 2300.0, 6000.0), shift.highBandShift, 1.0) << "high band";
    }
}

INSTANTIATE_TEST_SUITE_P (Lv2Render,
                          ShiftedRender,
                          ::testing::Values (ShiftCase { "Up", 4.0f, 7.0f },
                                             ShiftCase { "Down", -7.0f, -4.0f },
                                             ShiftCase { "Apart", -5.0f, 5.0f }),
                          [] (const ::testing::TestParamInfo<ShiftCase>& test) { return std::string (test.param.name); });

//==============================================================================
// With the side-chain as carrier, the input's envelope shapes what arrives on the side-chain
// ports: noise there gives sound, silence there closes the carrier gate. Either way the side-chain
// must have reached the plug-in's side-chain bus.
TEST (Lv2RenderSideChain, CarrierComesFromTheSideChainInputs)
{
    const auto input = voiceLikeSignal (static_cast<std::size_t> (voiceRate / 2));
    const Parameters sideChainCarrier { { "carrierEnabled", 1.0f }, { "carrierSource", 1.0f } };
    constexpr std::size_t settled = 1024 + 4 * 1024;

    const auto withNoise = render (input, sideChainCarrier, seededNoise (voiceRate, input.numFrames(), 2, 99u, 0.3f));
    const auto withSilence = render (input, sideChainCarrier);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_GT (peak (withNoise.output.channels[channel], settled), 0.01f);
        EXPECT_EQ (peak (withSilence.output.channels[channel], settled), 0.0f);
    }
}

} // namespace
