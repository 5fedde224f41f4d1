#include "AllocationCounter.h"
#include "ConditionFailure.h"
#include "FlavourTestSupport.h"
#include "QuoralShifter.h"
#include "ScopedMemoryHooks.h"
#include "TestSignals.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t numChannels = SpectralShifter::numMainChannels + SpectralShifter::numSideChannels;
constexpr std::size_t maximumBlockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr std::size_t frameSize = 1024; // at 48 kHz

using Signal = std::vector<float>;
using Channels = std::array<Signal, numChannels>;

/// Called before every block with the engine's settings and the block's first sample index.
using Schedule = std::function<void (SpectralShifter::Parameters&, std::size_t blockStart)>;

halvex::AudioBlockView<float> firstSamples (const halvex::AudioBlock<float>& block, std::size_t numSamples)
{
    return { block.channels, numSamples };
}

/// Runs whole signals through the engine in blocks whose lengths cycle through `blockLengths`.
Channels process (SpectralShifter& shifter, const Channels& input, const std::vector<std::size_t>& blockLengths, const Schedule& schedule = {})
{
    const std::size_t total = input[0].size();
    const std::size_t longest = std::max<std::size_t> (1, *std::max_element (blockLengths.begin(), blockLengths.end()));

    halvex::AudioBlock<float> inputBlock;
    halvex::AudioBlock<float> outputBlock;
    inputBlock.resize (numChannels, longest);
    outputBlock.resize (numChannels, longest);

    Channels output;

    for (auto& channel : output)
        channel.assign (total, 0.0f);

    std::size_t position = 0;

    for (std::size_t which = 0; position < total; ++which)
    {
        const std::size_t length = std::min (blockLengths[which % blockLengths.size()], total - position);

        for (std::size_t channel = 0; channel < numChannels; ++channel)
            std::copy_n (input[channel].begin() + static_cast<std::ptrdiff_t> (position), length, inputBlock.getChannel (channel).data);

        if (schedule)
            schedule (shifter.parameters, position);

        shifter.process (firstSamples (inputBlock, length), firstSamples (outputBlock, length));

        for (std::size_t channel = 0; channel < numChannels; ++channel)
            std::copy_n (outputBlock.getChannel (channel).data, length, output[channel].begin() + static_cast<std::ptrdiff_t> (position));

        position += length;
    }

    return output;
}

/// Samples [begin, end) of every channel.
Channels samplesOf (const Channels& signal, std::size_t begin, std::size_t end)
{
    Channels part;

    for (std::size_t channel = 0; channel < numChannels; ++channel)
        part[channel].assign (signal[channel].begin() + static_cast<std::ptrdiff_t> (begin), signal[channel].begin() + static_cast<std::ptrdiff_t> (end));

    return part;
}

/// Seeded block lengths from 0 to the maximum, the extremes included.
std::vector<std::size_t> irregularBlockLengths()
{
    std::vector<std::size_t> lengths { 1, 512, 0, 37, 256, 511, 2 };
    testsignals::SeededNoise noise (7);

    for (int i = 0; i < 40; ++i)
        lengths.push_back (static_cast<std::size_t> ((noise.next() + 1.0f) * 256.0f) % (maximumBlockSize + 1));

    return lengths;
}

/// The stereo voice in channels 0 and 1, seeded noise (or silence) in both carrier channels.
Channels voiceWithCarrier (std::size_t numSamples, float carrierAmplitude = 0.5f, double rate = sampleRate)
{
    const auto voice = testsignals::stereoVoice (rate, numSamples);
    const auto carrier = testsignals::noise (numSamples, 99, carrierAmplitude);
    return { voice[0], voice[1], carrier, carrier };
}

// A vowel-like spectrum for the harmonic tests: one formant at 1500 Hz over a floor 34 dB down.
constexpr double fundamentalHz = 150.0;
constexpr double formantHz = 1500.0;

double formantEnvelope (double frequencyHz)
{
    const double distance = (frequencyHz - formantHz) / 250.0;
    return 0.1 * (0.02 + std::exp (-0.5 * distance * distance));
}

/// A steady tone with partials at multiples of 150 Hz up to 8 kHz under the formant, in both main
/// channels (with different phases), and `carrier` in both carrier channels.
Channels formantTone (std::size_t numSamples, const Signal& carrier)
{
    return { testsignals::harmonicTone (sampleRate, numSamples, fundamentalHz, 8000.0, formantEnvelope, 11),
             testsignals::harmonicTone (sampleRate, numSamples, fundamentalHz, 8000.0, formantEnvelope, 12),
             carrier,
             carrier };
}

/// The amplitude of a sinusoid at `frequencyHz` in samples [start, start + length) of `signal`:
/// a Hann-windowed DFT evaluated at that frequency, scaled so that a lone sine of amplitude a
/// reads a.
double amplitudeAt (const Signal& signal, std::size_t start, std::size_t length, double frequencyHz)
{
    const std::complex<double> step = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / sampleRate);
    std::complex<double> turn = 1.0;
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;

    for (std::size_t i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (length));
        sum += window * static_cast<double> (signal[start + i]) * turn;
        windowSum += window;
        turn *= step;
    }

    return 2.0 * std::abs (sum) / windowSum;
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// The tone is analysed over this many samples, starting after the engine's start-up.
constexpr std::size_t analysisLength = 16384;
constexpr std::size_t analysisStart = 4 * frameSize;
constexpr std::size_t toneLength = analysisStart + analysisLength;

/// Amplitudes of the partials k x 150 Hz for k = 1 .. 40 (index k - 1).
std::vector<double> partialAmplitudes (const Signal& signal)
{
    std::vector<double> amplitudes;

    for (int k = 1; k <= 40; ++k)
        amplitudes.push_back (amplitudeAt (signal, analysisStart, analysisLength, k * fundamentalHz));

    return amplitudes;
}

double strongestPartialHz (const Signal& signal)
{
    const auto amplitudes = partialAmplitudes (signal);
    const auto strongest = std::max_element (amplitudes.begin(), amplitudes.end()) - amplitudes.begin();
    return static_cast<double> (strongest + 1) * fundamentalHz;
}

/// Power-weighted mean frequency of the partials.
double partialCentroidHz (const Signal& signal)
{
    const auto amplitudes = partialAmplitudes (signal);
    double weighted = 0.0;
    double total = 0.0;

    for (std::size_t i = 0; i < amplitudes.size(); ++i)
    {
        const double power = amplitudes[i] * amplitudes[i];
        weighted += power * static_cast<double> (i + 1) * fundamentalHz;
        total += power;
    }

    return weighted / total;
}

/// Mean amplitude midway between partials over 300 Hz to 4 kHz, over the mean amplitude at the
/// partials there: far below 1 for a harmonic signal, about 1 for noise.
double betweenToOnPartialRatio (const Signal& signal)
{
    double onPartials = 0.0;
    double between = 0.0;

    for (int k = 2; k <= 26; ++k)
    {
        onPartials += amplitudeAt (signal, analysisStart, analysisLength, k * fundamentalHz);
        between += amplitudeAt (signal, analysisStart, analysisLength, (k + 0.5) * fundamentalHz);
    }

    return between / onPartials;
}

/// Largest |output[t] - gain x input[t - delay]| over channels 0 and 1, where samples before
/// the start count as 0.
float largestDelayError (const Channels& input, const Channels& output, std::size_t delay, float gain = 1.0f)
{
    float largest = 0.0f;

    for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
        for (std::size_t t = 0; t < output[channel].size(); ++t)
        {
            const float expected = t >= delay ? gain * input[channel][t - delay] : 0.0f;
            largest = std::max (largest, std::abs (output[channel][t] - expected));
        }

    return largest;
}

// Reconstruction through a windowed float FFT round trip and the overlap-add normalisation leaves
// a few ulp of the largest values in each frame: about 2e-7 on these signals, which peak at 0.5
// (up to 1 for the impulse). Ten times that still fails by far for a misalignment of one sample
// (differences of order 1e-2) or a wrong gain.
constexpr float reconstructionTolerance = 2e-6f;

bool bitIdentical (const Signal& a, const Signal& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

void expectBitIdentical (const Channels& actual, const Channels& expected, std::size_t numChannelsToCompare = numChannels)
{
    for (std::size_t channel = 0; channel < numChannelsToCompare; ++channel)
        EXPECT_TRUE (bitIdentical (actual[channel], expected[channel])) << "channel " << channel;
}

// ---------------------------------------------------------------------------------------------
// Frame size and latency per sample rate

struct RateCase
{
    double sampleRate;
    std::uint64_t latency; // = the frame length N
};

class SpectralShifterRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (SpectralShifterRates, LatencyIsOneFrameAndAnImpulseArrivesExactlyThen)
{
    const auto [rate, expectedLatency] = GetParam();

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, rate);
    ASSERT_EQ (shifter.getLatencySamples(), expectedLatency);

    // With wet 0 the engine is a pure delay of its latency.
    constexpr std::size_t impulseAt = 3001;
    const std::size_t length = impulseAt + 2 * expectedLatency;
    Channels input;

    for (auto& channel : input)
        channel.assign (length, 0.0f);

    input[0][impulseAt] = 1.0f;
    input[1][impulseAt] = -0.5f;
    shifter.parameters.wet = 0.0f;

    const auto output = process (shifter, input, { 300, 512, 7 });

    EXPECT_LT (largestDelayError (input, output, expectedLatency), reconstructionTolerance);
    EXPECT_EQ (shifter.getLatencySamples(), expectedLatency);
}

INSTANTIATE_TEST_SUITE_P (TableOfRates,
                          SpectralShifterRates,
                          ::testing::Values (RateCase { 11025.0, 1024 },
                                             RateCase { 44100.0, 1024 },
                                             RateCase { 48000.0, 1024 },
                                             RateCase { 63999.0, 1024 },
                                             RateCase { 64000.0, 2048 },
                                             RateCase { 88200.0, 2048 },
                                             RateCase { 96000.0, 2048 },
                                             RateCase { 128000.0, 2048 },
                                             RateCase { 128000.5, 4096 },
                                             RateCase { 176400.0, 4096 },
                                             RateCase { 192000.0, 4096 }),
                          [] (const ::testing::TestParamInfo<RateCase>& rateCase)
                          {
                              const double rate = rateCase.param.sampleRate;
                              const auto wholeHz = static_cast<long> (rate);
                              const bool hasHalf = rate != static_cast<double> (wholeHz);
                              return std::to_string (wholeHz) + (hasHalf ? "_5Hz" : "Hz");
                          });

TEST (SpectralShifter, LatencyBeforePreparationAndWithAMaximumOfZero)
{
    SpectralShifter shifter;
    EXPECT_EQ (shifter.getLatencySamples(), 0u);

    // With no samples to push, no hop is held back: only the frame's own delay N - H remains.
    shifter.prepare (0, 48000.0);
    EXPECT_EQ (shifter.getLatencySamples(), 1024u - 256u);

    shifter.prepare (1, 48000.0);
    EXPECT_EQ (shifter.getLatencySamples(), 1024u);
}

// ---------------------------------------------------------------------------------------------
// End-to-end behaviour, in both vector-library flavours

class SpectralShifterFlavours : public FlavourTest
{
};

INSTANTIATE_FOR_EVERY_FLAVOUR (SpectralShifterFlavours);

TEST_P (SpectralShifterFlavours, BlocksOfAnyLengthInAnyOrderGiveTheSameStreamAndLatency)
{
    const auto input = voiceWithCarrier (20000);

    const auto settings = [] (SpectralShifter::Parameters& parameters, std::size_t)
    {
        parameters.lowShift = 5.0f;
        parameters.highShift = -7.0f;
    };

    SpectralShifter regular;
    regular.prepare (maximumBlockSize, sampleRate);
    const auto expected = process (regular, input, { maximumBlockSize }, settings);

    SpectralShifter irregular;
    irregular.prepare (maximumBlockSize, sampleRate);
    const auto actual = process (irregular, input, irregularBlockLengths(), settings);

    // Every hop sees the same samples whatever the blocks were, so the streams match exactly.
    expectBitIdentical (actual, expected);
    EXPECT_EQ (irregular.getLatencySamples(), frameSize);
}

TEST_P (SpectralShifterFlavours, WithWetZeroTheOutputIsTheInputDelayedByTheLatency)
{
    struct Case
    {
        const char* name;
        Schedule settings;
    };

    const std::vector<Case> cases {
        { "no shift", [] (SpectralShifter::Parameters& p, std::size_t) { p.wet = 0.0f; p.carrierEnabled = false; } },
        { "shifted bands, noise carrier",
          [] (SpectralShifter::Parameters& p, std::size_t)
          {
              p.wet = 0.0f;
              p.lowShift = 12.0f;
              p.highShift = -24.0f;
              p.lowGain = 0.3f;
          } },
        { "coarse resolution, low band off, carrier off",
          [] (SpectralShifter::Parameters& p, std::size_t)
          {
              p.wet = 0.0f;
              p.resolution = 1200.0f;
              p.lowBandOff = true;
              p.highShift = 36.0f;
              p.carrierEnabled = false;
          } },
    };

    const auto input = voiceWithCarrier (12000);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        const auto output = process (shifter, input, irregularBlockLengths(), testCase.settings);

        // The first N samples come from the silent history, then the input follows.
        EXPECT_LT (largestDelayError (input, output, frameSize), reconstructionTolerance);
    }
}

TEST_P (SpectralShifterFlavours, TheFirstFrameOfOutputIsSilentEvenWhenProcessed)
{
    // Processed frames are not shaped like the analysis window, so the first hops after
    // preparation, which the overlap-add would divide by a partial window sum (tiny near a
    // frame's edge), must not reach the output: unsilenced they peaked at about 25 times the
    // input here.
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (::testing::Message() << rate << " Hz");
        const auto input = voiceWithCarrier (30000, 0.5f, rate);

        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, rate);
        const auto latency = static_cast<std::size_t> (shifter.getLatencySamples());
        const auto output = process (shifter,
                                     input,
                                     irregularBlockLengths(),
                                     [] (SpectralShifter::Parameters& p, std::size_t)
                                     {
                                         p.lowShift = 7.0f;
                                         p.highShift = -5.0f;
                                         p.carrierEnabled = false;
                                     });

        for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
        {
            const auto& signal = output[channel];
            const auto firstFrameEnd = signal.begin() + static_cast<std::ptrdiff_t> (latency);
            EXPECT_TRUE (std::all_of (signal.begin(), firstFrameEnd, [] (float sample) { return sample == 0.0f; }));

            // From then on the shifted voice, at about the input's level.
            float peak = 0.0f;

            for (auto sample = firstFrameEnd; sample != signal.end(); ++sample)
                peak = std::max (peak, std::abs (*sample));

            EXPECT_GT (peak, 0.2f);
            EXPECT_LT (peak, 1.0f);
        }
    }
}

TEST_P (SpectralShifterFlavours, HarmonicsStayWhereTheyAreWhileBandShiftsMoveTheEnvelope)
{
    struct Case
    {
        float lowShift;
        float highShift;
        double expectedFormantHz;
    };

    // The split stays at 640 Hz, so the formant at 1500 Hz lies in the high band.
    const Case cases[] {
        { 7.0f, 7.0f, formantHz * std::exp2 (7.0 / 12.0) },   // whole envelope up a fifth
        { -7.0f, -7.0f, formantHz * std::exp2 (-7.0 / 12.0) }, // whole envelope down a fifth
        { 0.0f, 12.0f, formantHz * 2.0 },                      // the high band alone, up an octave
        { 12.0f, 0.0f, formantHz },                             // the low band only: the formant stays
    };

    const auto input = formantTone (toneLength, Signal (toneLength, 0.0f));
    const double inputCentroid = partialCentroidHz (input[0]);
    ASSERT_EQ (strongestPartialHz (input[0]), formantHz);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (::testing::Message() << "low " << testCase.lowShift << ", high " << testCase.highShift);

        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        shifter.parameters.carrierEnabled = false;
        shifter.parameters.lowShift = testCase.lowShift;
        shifter.parameters.highShift = testCase.highShift;

        const auto output = process (shifter, input, { maximumBlockSize });

        for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
        {
            SCOPED_TRACE (::testing::Message() << "channel " << channel);
            const Signal& signal = output[channel];

            // The envelope's peak moves to the shifted formant, within one partial.
            EXPECT_NEAR (strongestPartialHz (signal), testCase.expectedFormantHz, fundamentalHz);

            const double centroidRatio = partialCentroidHz (signal) / inputCentroid;
            const double expectedRatio = testCase.expectedFormantHz / formantHz;

            if (expectedRatio > 1.0)
                EXPECT_GT (centroidRatio, 1.0 + 0.5 * (expectedRatio - 1.0));
            else if (expectedRatio < 1.0)
                EXPECT_LT (centroidRatio, 1.0 - 0.5 * (1.0 - expectedRatio));
            else
                EXPECT_NEAR (centroidRatio, 1.0, 0.05);

            // The fine structure is untouched: energy stays on the multiples of 150 Hz.
            EXPECT_LT (decibels (betweenToOnPartialRatio (signal)), -30.0);
        }
    }
}

TEST_P (SpectralShifterFlavours, NoiseCarrierTakesTheEnvelopeButNotTheHarmonics)
{
    const auto carrier = testsignals::noise (toneLength, 5, 0.5f);
    const auto input = formantTone (toneLength, carrier);

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);
    shifter.parameters.carrierEnabled = true;

    const auto output = process (shifter, input, { maximumBlockSize });

    for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
    {
        SCOPED_TRACE (::testing::Message() << "channel " << channel);
        const Signal& signal = output[channel];

        // Noise fine structure: as much energy between the partials as on them.
        EXPECT_GT (decibels (betweenToOnPartialRatio (signal)), -6.0);

        // The input's envelope: the band around 1500 Hz is the loudest, by far. Each band's mean
        // power averages some 60 noise readings, so it is steady to about 1 dB.
        double loudestBandHz = 0.0;
        double loudestPower = 0.0;
        double quietestPower = std::numeric_limits<double>::max();

        for (double centre = 450.0; centre <= 6000.0; centre += 150.0)
        {
            double power = 0.0;

            for (double frequency = centre - 150.0; frequency < centre + 150.0; frequency += 5.0)
                power += std::pow (amplitudeAt (signal, analysisStart, analysisLength, frequency), 2.0);

            if (power > loudestPower)
            {
                loudestPower = power;
                loudestBandHz = centre;
            }

            quietestPower = std::min (quietestPower, power);
        }

        EXPECT_NEAR (loudestBandHz, formantHz, 300.0);
        EXPECT_GT (10.0 * std::log10 (loudestPower / quietestPower), 20.0);
    }
}

TEST_P (SpectralShifterFlavours, ASilentCarrierClosesTheGate)
{
    const auto input = voiceWithCarrier (8000, 0.0f);

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);
    shifter.parameters.carrierEnabled = true;
    shifter.parameters.lowShift = 3.0f;

    const auto silent = process (shifter, input, irregularBlockLengths());

    for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
        EXPECT_TRUE (std::all_of (silent[channel].begin(), silent[channel].end(), [] (float sample) { return sample == 0.0f; }));

    // Only the processed share is silenced: the dry share passes, delayed.
    SpectralShifter mixed;
    mixed.prepare (maximumBlockSize, sampleRate);
    mixed.parameters.carrierEnabled = true;
    mixed.parameters.wet = 0.25f;

    const auto output = process (mixed, input, { maximumBlockSize });
    EXPECT_LT (largestDelayError (input, output, frameSize, 0.75f), reconstructionTolerance);
}

TEST_P (SpectralShifterFlavours, TheGateThresholdDecidesWhetherAFaintCarrierCounts)
{
    // Noise of amplitude 1e-8 peaks at roughly 1e-7 per bin: above 1e-10 x N / 2, below 1e-8 x N / 2.
    const auto input = voiceWithCarrier (8000, 1e-8f);

    const auto peakWithThreshold = [&input] (float threshold)
    {
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        shifter.parameters.carrierEnabled = true;
        shifter.parameters.gateThreshold = threshold;
        const auto output = process (shifter, input, { maximumBlockSize });

        float peak = 0.0f;

        for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
            for (const float sample : output[channel])
                peak = std::max (peak, std::abs (sample));

        return peak;
    };

    EXPECT_EQ (peakWithThreshold (1e-8f), 0.0f);
    EXPECT_GT (peakWithThreshold (1e-10f), 1e-3f);
}

TEST_P (SpectralShifterFlavours, SwitchedOffBandsPassUnprocessedAndBandGainsScaleTheirBand)
{
    const auto carrier = testsignals::noise (toneLength, 5, 0.5f);
    const auto input = formantTone (toneLength, carrier);
    constexpr float splitHz = 1000.0f;

    const auto run = [&input] (const Schedule& settings)
    {
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        return process (shifter, input, { maximumBlockSize }, settings);
    };

    {
        SCOPED_TRACE ("both bands off: shifts and the carrier change nothing");
        const auto output = run ([] (SpectralShifter::Parameters& p, std::size_t)
                                 {
                                     p.lowBandOff = true;
                                     p.highBandOff = true;
                                     p.lowShift = 12.0f;
                                     p.highShift = -12.0f;
                                     p.carrierEnabled = true;
                                 });
        EXPECT_LT (largestDelayError (input, output, frameSize), reconstructionTolerance);
    }

    const auto inputAmplitudes = partialAmplitudes (input[0]);
    const auto levelChange = [&inputAmplitudes] (const std::vector<double>& amplitudes, double frequencyHz)
    {
        const auto index = static_cast<std::size_t> (std::lround (frequencyHz / fundamentalHz)) - 1;
        return decibels (amplitudes[index] / inputAmplitudes[index]);
    };

    // Partials at least 150 Hz from the split, so that a window's leakage stays on its side.
    const double lowPartials[] { 300.0, 450.0, 600.0, 750.0 };
    const double highPartials[] { 1200.0, 1500.0, 1800.0, 2400.0, 3000.0 };

    {
        SCOPED_TRACE ("low band off: its partials pass unchanged while the high band shifts");
        const auto output = run ([splitHz] (SpectralShifter::Parameters& p, std::size_t)
                                 {
                                     p.splitFrequency = splitHz;
                                     p.lowBandOff = true;
                                     p.lowShift = 12.0f;
                                     p.highShift = 12.0f;
                                     p.carrierEnabled = false;
                                 });
        const auto amplitudes = partialAmplitudes (output[0]);

        for (const double frequency : lowPartials)
            EXPECT_NEAR (levelChange (amplitudes, frequency), 0.0, 0.2) << frequency << " Hz";

        EXPECT_NEAR (strongestPartialHz (output[0]), 2.0 * formantHz, fundamentalHz);
    }

    {
        SCOPED_TRACE ("band gains without shifts");
        const auto output = run ([splitHz] (SpectralShifter::Parameters& p, std::size_t)
                                 {
                                     p.splitFrequency = splitHz;
                                     p.lowGain = 0.25f;
                                     p.highGain = 2.0f;
                                     p.carrierEnabled = false;
                                 });
        const auto amplitudes = partialAmplitudes (output[0]);

        for (const double frequency : lowPartials)
            EXPECT_NEAR (levelChange (amplitudes, frequency), decibels (0.25), 0.5) << frequency << " Hz";

        for (const double frequency : highPartials)
            EXPECT_NEAR (levelChange (amplitudes, frequency), decibels (2.0), 0.5) << frequency << " Hz";
    }

    {
        SCOPED_TRACE ("a gain of 0 removes its band");
        const auto output = run ([splitHz] (SpectralShifter::Parameters& p, std::size_t)
                                 {
                                     p.splitFrequency = splitHz;
                                     p.lowGain = 0.0f;
                                     p.carrierEnabled = false;
                                 });
        const auto amplitudes = partialAmplitudes (output[0]);

        for (const double frequency : lowPartials)
            EXPECT_LT (levelChange (amplitudes, frequency), -30.0) << frequency << " Hz";

        for (const double frequency : highPartials)
            EXPECT_NEAR (levelChange (amplitudes, frequency), 0.0, 0.5) << frequency << " Hz";
    }
}

// Inputs the arithmetic cannot hold: samples that are not numbers or infinite, finite samples so
// large that their spectrum's magnitudes overflow, and larger ones whose transform overflows.
struct DamageCase
{
    const char* name;
    std::size_t channel;
    std::size_t length;
    float (*sample) (std::size_t index);
};

const DamageCase damageCases[] {
    { "not a number in main", 0, 40, [] (std::size_t) { return std::numeric_limits<float>::quiet_NaN(); } },
    { "infinities in main", 1, 40, [] (std::size_t i) { return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity(); } },
    { "huge burst in main", 0, 40, [] (std::size_t i) { return i % 3 == 0 ? -1e25f : 2e25f; } },
    { "overflowing burst in main", 1, 40, [] (std::size_t i) { return i % 3 == 0 ? -3e37f : 2e37f; } },
    { "the largest float once in main", 0, 1, [] (std::size_t) { return std::numeric_limits<float>::max(); } },
    { "two frames of noise peaking at 1e18 in main", 1, 2048, [] (std::size_t i) { return 1e18f * std::sin (1.7f * static_cast<float> (i * i)); } },
    { "not a number in the carrier", 2, 40, [] (std::size_t) { return std::numeric_limits<float>::quiet_NaN(); } },
    { "infinity in the carrier", 3, 40, [] (std::size_t) { return std::numeric_limits<float>::infinity(); } },
};

TEST_P (SpectralShifterFlavours, DamagedInputNeverGivesNonFiniteOutputAndIsForgottenWithinTwoFrames)
{
    constexpr std::size_t numSamples = 24000;
    constexpr std::size_t damageStarts[] { 2000, 15000 };
    constexpr std::size_t hopSize = frameSize / 4;

    const auto clean = voiceWithCarrier (numSamples);

    for (const bool carrierEnabled : { false, true })
    {
        const auto settings = [carrierEnabled] (SpectralShifter::Parameters& p, std::size_t)
        {
            p.lowShift = 3.0f;
            p.highShift = -4.0f;
            p.carrierEnabled = carrierEnabled;
        };

        SpectralShifter reference;
        reference.prepare (maximumBlockSize, sampleRate);
        const auto expected = process (reference, clean, { maximumBlockSize }, settings);

        for (const auto& damage : damageCases)
        {
            SCOPED_TRACE (::testing::Message() << damage.name << (carrierEnabled ? ", carrier on" : ", carrier off"));
            auto input = clean;

            for (const auto start : damageStarts)
                for (std::size_t i = 0; i < damage.length; ++i)
                    input[damage.channel][start + i] = damage.sample (i);

            SpectralShifter shifter;
            shifter.prepare (maximumBlockSize, sampleRate);
            const auto output = process (shifter, input, { maximumBlockSize }, settings);

            for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
            {
                const auto& samples = output[channel];
                const auto firstNonFinite = std::find_if (samples.begin(), samples.end(), [] (float sample) { return ! std::isfinite (sample); });
                EXPECT_EQ (firstNonFinite, samples.end()) << "channel " << channel << ", sample " << (firstNonFinite - samples.begin());

                // The last frame that held a damaged sample leaves the overlap-add one frame after
                // it left the analysis frame; from then on the output is the clean one again.
                const std::size_t recovered = damageStarts[1] + damage.length + 2 * frameSize + hopSize;
                EXPECT_TRUE (bitIdentical (samplesOf (output, recovered, numSamples)[channel], samplesOf (expected, recovered, numSamples)[channel]))
                    << "channel " << channel << " has not recovered";
            }
        }
    }
}

TEST_P (SpectralShifterFlavours, SkippingUnreadWorkChangesNoOutputSample)
{
    const auto input = voiceWithCarrier (24000);

    // The carrier goes on and off between blocks, so the skipped carrier transforms must not be
    // missed when it comes back.
    const auto settings = [] (SpectralShifter::Parameters& p, std::size_t blockStart)
    {
        p.lowShift = -4.0f;
        p.highShift = 9.0f;
        p.carrierEnabled = (blockStart / 3000) % 2 == 1;
    };

    SpectralShifter reference;
    reference.setFullWorkReference (true);
    reference.prepare (maximumBlockSize, sampleRate);
    const auto expected = process (reference, input, irregularBlockLengths(), settings);

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);
    const auto actual = process (shifter, input, irregularBlockLengths(), settings);

    expectBitIdentical (actual, expected);
}

TEST_P (SpectralShifterFlavours, ProcessAllocatesNothingAndTakesNoLock)
{
    // What is checked: every operator new of this binary and every block the DSP library takes
    // through its memory hook, and (outside ThreadSanitizer builds) every pthread mutex and
    // read-write lock acquisition, on this thread while `process` runs.
    const auto input = voiceWithCarrier (6000);

    for (const bool carrierEnabled : { false, true })
        for (const std::size_t blockSize : { std::size_t { 1 }, std::size_t { 64 }, std::size_t { 100 }, std::size_t { 512 } })
        {
            SCOPED_TRACE (::testing::Message() << "carrier " << carrierEnabled << ", blocks of " << blockSize);

            SpectralShifter shifter;
            shifter.prepare (blockSize, sampleRate);
            shifter.parameters.carrierEnabled = carrierEnabled;

            halvex::AudioBlock<float> inputBlock;
            halvex::AudioBlock<float> outputBlock;
            inputBlock.resize (numChannels, blockSize);
            outputBlock.resize (numChannels, blockSize);

            std::size_t allocations = 0;
            std::size_t locks = 0;

            for (std::size_t position = 0; position + blockSize <= input[0].size(); position += blockSize)
            {
                for (std::size_t channel = 0; channel < numChannels; ++channel)
                    std::copy_n (input[channel].begin() + static_cast<std::ptrdiff_t> (position), blockSize, inputBlock.getChannel (channel).data);

                const ScopedAllocationCounter counter;
                shifter.process (inputBlock, outputBlock);
                allocations += counter.count();
                locks += counter.lockCount();
            }

            EXPECT_EQ (allocations, 0u);
            EXPECT_EQ (locks, 0u);
        }
}

TEST (SpectralShifter, TheLockCountSeesALock)
{
    if (! ScopedAllocationCounter::countsLocks())
        GTEST_SKIP() << "lock functions belong to the sanitizer in this build";

    std::mutex mutex;
    const ScopedAllocationCounter counter;
    {
        const std::scoped_lock lock (mutex);
    }
    EXPECT_EQ (counter.lockCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Cost

TEST (SpectralShifter, VoiceAndMusicNeverReachTheEnvelopesPassCap)
{
    // The cap bounds the work that deep synthetic spectra could demand; real material must end
    // every estimate by the threshold, so that the cap never changes what it sounds like. The
    // passes grow with the rate's lifter length over the frame and with the resolution.
    for (const double rate : { 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto numSamples = static_cast<std::size_t> (0.5 * rate);
        const auto voice = testsignals::stereoVoice (rate, numSamples);
        const auto music = testsignals::musicMix (rate, numSamples);
        const Channels voiceWithMusicCarrier { voice[0], voice[1], music, music };
        const Channels musicAlone { music, music, music, music };

        for (const float resolution : { 160.0f, 574.43f, 1200.0f })
        {
            for (const auto* input : { &voiceWithMusicCarrier, &musicAlone })
            {
                SCOPED_TRACE (::testing::Message() << rate << " Hz, resolution " << resolution << " Hz, "
                                                   << (input == &musicAlone ? "music" : "voice with a music carrier"));
                SpectralShifter shifter;
                shifter.prepare (maximumBlockSize, rate);
                process (shifter, *input, { maximumBlockSize }, [resolution] (SpectralShifter::Parameters& p, std::size_t)
                {
                    p.resolution = resolution;
                    p.lowShift = 3.0f;
                    p.carrierEnabled = true;
                });

                const auto counts = shifter.getEnvelopePassCounts();
                ASSERT_GT (counts.estimates, 0u);
                EXPECT_LT (counts.mostPasses, shifter.getEnvelopeMaxPasses());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Failures and lifecycle

TEST (SpectralShifter, RejectsTwoChannelViewsBeforeAnyStateChanges)
{
    const auto input = voiceWithCarrier (3000);

    halvex::AudioBlock<float> fourChannels;
    halvex::AudioBlock<float> twoChannels;
    fourChannels.resize (numChannels, 300);
    twoChannels.resize (2, 300);
    halvex::fill (fourChannels.storage, 0.25f);
    halvex::fill (twoChannels.storage, 0.25f);

    SpectralShifter undisturbed;
    undisturbed.prepare (maximumBlockSize, sampleRate);
    const auto expected = process (undisturbed, input, { 300 });

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);

    // Half the signal, then both kinds of rejected call, then the rest.
    const auto before = process (shifter, samplesOf (input, 0, 1500), { 300 });

    expectConditionFailure ([&] { shifter.process (twoChannels, fourChannels); },
                            { "Cannot process", "input.getNumChannels() == (numMainChannels + numSideChannels)", "src/QuoralShifter.cpp", 57 });
    expectConditionFailure ([&] { shifter.process (fourChannels, twoChannels); },
                            { "Cannot process", "output.getNumChannels() == (numMainChannels + numSideChannels)", "src/QuoralShifter.cpp", 58 });

    const auto after = process (shifter, samplesOf (input, 1500, input[0].size()), { 300 });

    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        Signal joined = before[channel];
        joined.insert (joined.end(), after[channel].begin(), after[channel].end());
        EXPECT_TRUE (bitIdentical (joined, expected[channel])) << "channel " << channel;
    }
}

TEST (SpectralShifter, PassesOnTheFramingsFailures)
{
    halvex::AudioBlock<float> block;
    halvex::AudioBlock<float> output;
    block.resize (numChannels, maximumBlockSize + 1);
    output.resize (numChannels, maximumBlockSize + 1);
    halvex::fill (block.storage, 0.1f);

    {
        SCOPED_TRACE ("before preparation");
        SpectralShifter shifter;
        EXPECT_THROW (shifter.process (firstSamples (block, 64), firstSamples (output, 64)), std::runtime_error);
    }

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);

    expectConditionFailure ([&] { shifter.process (block, output); },
                            { "Cannot process", "getInputBlockSize().matches (inputBlock.getNumSamples())", "PushWrapper.h", 76 });

    shifter.release();
    expectRuntimeError ([&] { shifter.process (firstSamples (block, 1), firstSamples (output, 1)); }, "Block is too big to copy it to the buffer.");
    EXPECT_NO_THROW (shifter.process (firstSamples (block, 0), firstSamples (output, 0)));
    EXPECT_EQ (shifter.getLatencySamples(), frameSize);
}

TEST (SpectralShifter, ARejectedSplitFrequencyKeepsTheLastAcceptedOne)
{
    constexpr double rate = 32000.0;
    const auto input = voiceWithCarrier (12000, 0.5f, rate);

    const auto run = [&input] (const Schedule& splitAt)
    {
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, rate);
        return process (shifter,
                        input,
                        { maximumBlockSize },
                        [&splitAt] (SpectralShifter::Parameters& p, std::size_t blockStart)
                        {
                            p.lowShift = 7.0f;
                            p.highShift = -7.0f;
                            p.carrierEnabled = false;
                            splitAt (p, blockStart);
                        });
    };

    const auto expected = run ([] (SpectralShifter::Parameters& p, std::size_t) { p.splitFrequency = 1000.0f; });

    // 20000 Hz and half the rate are refused; processing goes on with 1000 Hz.
    for (const float refused : { 20000.0f, 16000.0f, 0.0f })
    {
        SCOPED_TRACE (::testing::Message() << refused << " Hz");
        const auto actual = run ([refused] (SpectralShifter::Parameters& p, std::size_t blockStart)
                                 { p.splitFrequency = blockStart < 5000 ? 1000.0f : refused; });
        expectBitIdentical (actual, expected, SpectralShifter::numMainChannels);
    }

    // The split does matter to these settings.
    const auto elsewhere = run ([] (SpectralShifter::Parameters& p, std::size_t) { p.splitFrequency = 3000.0f; });
    EXPECT_FALSE (bitIdentical (elsewhere[0], expected[0]));
}

TEST (SpectralShifter, ASplitKeptFromALargerFrameStaysInsideTheNewOne)
{
    // 60000 Hz is accepted at 192 kHz (split bin 1280 of 4096); at 44.1 kHz the same value is
    // refused, so the kept split bin must be limited to the new frame's 512: the high band is then
    // empty, exactly as with a split just below half the rate.
    constexpr double rate = 44100.0;
    const auto input = voiceWithCarrier (9000, 0.5f, rate);
    const auto settingsWithSplit = [] (float splitHz)
    {
        return [splitHz] (SpectralShifter::Parameters& p, std::size_t)
        {
            p = {};
            p.lowShift = 5.0f;
            p.highShift = -9.0f;
            p.carrierEnabled = false;
            p.splitFrequency = splitHz;
        };
    };

    SpectralShifter reference;
    reference.prepare (maximumBlockSize, rate);
    const auto expected = process (reference, input, { maximumBlockSize }, settingsWithSplit (22049.0f));

    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, 192000.0);
    process (shifter, voiceWithCarrier (8192, 0.5f, 192000.0), { maximumBlockSize }, settingsWithSplit (60000.0f));
    shifter.prepare (maximumBlockSize, rate);
    const auto actual = process (shifter, input, { maximumBlockSize }, settingsWithSplit (60000.0f));

    expectBitIdentical (actual, expected, SpectralShifter::numMainChannels);
}

TEST (SpectralShifter, PreparingAgainOrResettingRestartsFromTheSameState)
{
    const auto input = voiceWithCarrier (10000);
    const auto other = voiceWithCarrier (7000, 0.1f, 96000.0);

    // The record is the engine's and keeps what an earlier run wrote, so every run sets all of it.
    const auto settings = [] (SpectralShifter::Parameters& p, std::size_t)
    {
        p = {};
        p.lowShift = 2.0f;
        p.highShift = 5.0f;
        p.resolution = 500.0f;
    };

    SpectralShifter once;
    once.prepare (maximumBlockSize, sampleRate);
    const auto expected = process (once, input, { maximumBlockSize }, settings);

    {
        SCOPED_TRACE ("prepared twice");
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        shifter.prepare (maximumBlockSize, sampleRate);
        expectBitIdentical (process (shifter, input, { maximumBlockSize }, settings), expected);
    }

    {
        SCOPED_TRACE ("used at another rate and block size, then prepared again");
        SpectralShifter shifter;
        shifter.prepare (256, 96000.0);
        process (shifter, other, { 256 }, [] (SpectralShifter::Parameters& p, std::size_t) { p.splitFrequency = 30000.0f; });
        shifter.prepare (maximumBlockSize, sampleRate);
        expectBitIdentical (process (shifter, input, { maximumBlockSize }, settings), expected);
    }

    {
        SCOPED_TRACE ("used, released and prepared again");
        SpectralShifter shifter;
        shifter.prepare (maximumBlockSize, sampleRate);
        process (shifter, input, { 100 }, settings);
        shifter.release();
        shifter.prepare (maximumBlockSize, sampleRate);
        expectBitIdentical (process (shifter, input, { maximumBlockSize }, settings), expected);
    }

    {
        SCOPED_TRACE ("used, stopped in the middle of a hop, then reset");
        SpectralShifter shifter;
        shifter.reset(); // before any preparation: nothing to restart
        shifter.prepare (maximumBlockSize, sampleRate);
        process (shifter, samplesOf (input, 0, 5000 + 77), { 100 }, settings);

        std::size_t allocations = 0;
        {
            const ScopedAllocationCounter counter;
            shifter.reset();
            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (shifter.getLatencySamples(), frameSize);
        expectBitIdentical (process (shifter, input, { maximumBlockSize }, settings), expected);

        shifter.release();
        shifter.reset(); // released: nothing to restart either
    }
}

// Every block the DSP library allocates arrives full of NaNs, as uninitialised memory may.
void* nanFilledAllocation (std::size_t bytes, std::size_t)
{
    void* block = std::malloc (bytes);

    if (block != nullptr)
    {
        const float notANumber = std::numeric_limits<float>::quiet_NaN();

        for (std::size_t i = 0; i < bytes / sizeof (float); ++i)
            std::memcpy (static_cast<char*> (block) + i * sizeof (float), &notANumber, sizeof (float));
    }

    return block;
}

TEST (SpectralShifter, NoOutputChannelCarriesUninitialisedMemory)
{
    const auto input = voiceWithCarrier (9000);

    const auto settings = [] (SpectralShifter::Parameters& p, std::size_t blockStart)
    {
        p.highShift = 4.0f;
        p.carrierEnabled = blockStart >= 4000;
    };

    SpectralShifter clean;
    clean.prepare (maximumBlockSize, sampleRate);
    const auto expected = process (clean, input, { maximumBlockSize }, settings);

    for (const bool fullWork : { false, true })
    {
        SCOPED_TRACE (fullWork ? "full-work reference" : "default path");

        SpectralShifter shifter;
        shifter.setFullWorkReference (fullWork);
        {
            const ScopedMemoryHooks poisoned (nanFilledAllocation);
            shifter.prepare (maximumBlockSize, sampleRate);
        }

        const auto output = process (shifter, input, { maximumBlockSize }, settings);

        // The carrier channels of the spectrum are never written by the shifting step; they and
        // everything resynthesised from them must be zeros, not NaNs.
        for (std::size_t channel = SpectralShifter::numMainChannels; channel < numChannels; ++channel)
            EXPECT_TRUE (std::all_of (output[channel].begin(), output[channel].end(), [] (float sample) { return sample == 0.0f; }))
                << "channel " << channel;

        expectBitIdentical (output, expected, SpectralShifter::numMainChannels);
    }
}
} // namespace
