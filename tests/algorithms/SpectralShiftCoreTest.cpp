/*
 * Tests a spectral shift core that reads an input block of main-channel spectra followed by one
 * carrier spectrum per main channel, and writes processed main channels to an output block. The
 * fixture prepares a core at 44.1 kHz with 1024-sample frames and two main channels, then fills
 * all four input channels with broadband random-phase spectra. Each test changes settings, calls
 * process and checks output bins, the envelope views, the split bin or the estimator's pass
 * counts. The tests cover dry and neutral paths, the carrier gate, carriers shared between
 * channels, the envelope warp, split and resolution setters, new frame lengths, in-place
 * processing and allocation-free processing.
 */
#include "AllocationCounter.h"
#include "FlavourTestSupport.h"
#include "TestSignals.h"

#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/SpectralEnvelopeEstimation.h"
#include "Algorithms/SpectralShiftCore.h"
#include "Algorithms/VectorOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Block = halvex::ComplexAudioBlock<float, halvex::ComplexSplitLayout>;

constexpr float sampleRate = 44100.0f;
// Half gives 512 and numBins gives 513, so bins run from DC up to and including the Nyquist bin at
// index half.
constexpr std::size_t frameSize = 1024;
constexpr std::size_t half = frameSize / 2;
constexpr std::size_t numBins = half + 1;
// Input blocks hold 2 × numMainChannels channels: main channel c is followed, numMainChannels
// later, by its carrier c + numMainChannels.
constexpr std::size_t numMainChannels = 2;

// 640 Hz at 44.1 kHz and N = 1024.
constexpr std::uint64_t splitBinOf640Hz = 15;
// Just below half the rate: the split falls on the Nyquist bin and the high band is empty.
constexpr float splitAtNyquist = 22049.0f;

// Fed to setters and carriers to check that an undefined value is refused or leaves the gate
// closed.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Every channel is cleared after resizing, so any bin a test does not set reads as zero.
Block makeBlock (std::size_t numChannels)
{
    Block block;
    block.resize (numChannels, numBins);

    for (std::size_t channel = 0; channel < numChannels; ++channel)
        halvex::clear (block.channelVectors.data[channel].storage);

    return block;
}

// The block keeps real and imaginary parts in separate arrays; binOf joins them into one complex
// value and setBin splits one back.
std::complex<float> binOf (const Block& block, std::size_t channel, std::size_t bin)
{
    const auto bins = block.getChannel (channel);
    return { bins.getReal()[bin], bins.getImag()[bin] };
}

void setBin (Block& block, std::size_t channel, std::size_t bin, std::complex<float> value)
{
    const auto bins = block.getChannel (channel);
    bins.getReal()[bin] = value.real();
    bins.getImag()[bin] = value.imag();
}

// Bins with seeded random phases and the given magnitudes.
void fillSpectrum (Block& block, std::size_t channel, const std::vector<float>& magnitudes, std::uint32_t seed)
{
    // Each noise value is scaled by π to give that bin's phase in radians. The seed fixes the
    // phases, so a run is repeatable.
    const auto phases = testsignals::noise (numBins, seed, 1.0f);

    for (std::size_t k = 0; k < numBins; ++k)
        setBin (block, channel, k, std::polar (magnitudes[k], 3.14159f * phases[k]));
}

// Broadband content over four decades.
std::vector<float> randomMagnitudes (std::uint32_t seed)
{
    // Each value v becomes 10^(2v): v = -1 gives 0.01 and v = 1 gives 100.
    auto values = testsignals::noise (numBins, seed, 1.0f);

    for (auto& value : values)
        value = std::pow (10.0f, 2.0f * value);

    return values;
}

// Harmonics every `spacing` bins under one formant centred on `formantBin`; deep valleys between.
std::vector<float> harmonicMagnitudes (std::size_t spacing, float formantBin)
{
    // Every bin starts at 1e-5, so bins that are not harmonics form the deep valleys, and bin 0
    // stays at that floor.
    std::vector<float> values (numBins, 1e-5f);

    for (std::size_t k = spacing; k < numBins; k += spacing)
    {
        // The distance is measured in units of 20 bins. With formant 64, bin 64 gets 0.01 + 1 =
        // 1.01 and bin 84 gets 0.01 + e^-1 ≈ 0.378.
        const float distance = (static_cast<float> (k) - formantBin) / 20.0f;
        values[k] = 0.01f + std::exp (-distance * distance);
    }

    return values;
}

// Copies the view into a vector so that whole envelopes can be compared with EXPECT_EQ.
std::vector<float> valuesOf (halvex::VectorView<float const> view)
{
    return { view.data, view.data + view.size };
}

// Checks bins in [firstBin, endBin). A tolerance of 0 demands exact equality. Otherwise the error
// may be at most the tolerance times the reference magnitude, so a zero reference still requires
// an exact zero. An ASSERT failure here returns only from this helper.
void expectSameBins (const Block& actual, const Block& expected, std::size_t channel, std::size_t firstBin, std::size_t endBin, float relativeTolerance)
{
    for (std::size_t k = firstBin; k < endBin; ++k)
    {
        const auto value = binOf (actual, channel, k);
        const auto reference = binOf (expected, channel, k);

        if (relativeTolerance == 0.0f)
            ASSERT_EQ (value, reference) << "channel " << channel << ", bin " << k;
        else
            ASSERT_LE (std::abs (value - reference), relativeTolerance * std::abs (reference)) << "channel " << channel << ", bin " << k;
    }
}

// Dividing by the envelope and multiplying by it again costs a few roundings per part.
constexpr float roundTripTolerance = 1e-5f;

// Each test in the fixture runs once per flavour. It gets one prepared core and the shared input
// and output blocks.
class SpectralShiftCoreTest : public FlavourTest
{
protected:
    // Destroyed before the flavour is switched back: only the flavour that made the estimator's
    // FFT instance can destroy it.
    std::unique_ptr<SpectralShiftCore> coreStorage = std::make_unique<SpectralShiftCore>();
    // This reference stays usable until TearDown resets coreStorage.
    SpectralShiftCore& core = *coreStorage;
    // The input carries main and carrier channels; the output holds only the main channels.
    Block input = makeBlock (2 * numMainChannels);
    Block output = makeBlock (numMainChannels);

    // Prepare runs after the base SetUp, so the core's preparation happens under the flavour this
    // test instance selects.
    void SetUp() override
    {
        FlavourTest::SetUp();
        core.prepare ({ sampleRate, frameSize, numMainChannels });

        // The magnitude seed is channel + 1 and the phase seed is channel + 100, so all four
        // channels differ.
        for (std::size_t channel = 0; channel < 2 * numMainChannels; ++channel)
            fillSpectrum (input, channel, randomMagnitudes (static_cast<std::uint32_t> (channel + 1)), static_cast<std::uint32_t> (channel + 100));
    }

    void TearDown() override
    {
        coreStorage.reset();
        FlavourTest::TearDown();
    }

    // Runs one frame from the fixture input into the fixture output.
    void process()
    {
        core.process (input, output);
    }
};

INSTANTIATE_FOR_EVERY_FLAVOUR (SpectralShiftCoreTest);

TEST_P (SpectralShiftCoreTest, NeutralSettingsAndDryPathsGiveTheInputBack)
{
    // Neutral settings return the input to rounding, except the Nyquist bin, which comes out zero.
    // Wet 0 returns the exact input. Both bands off returns every bin, Nyquist included, to
    // rounding.
    enum class Expect
    {
        inputBelowNyquistAndSilentNyquist,
        exactInput,
        inputToRounding
    };

    struct Case
    {
        const char* name;
        std::function<void (SpectralShiftCore&)> configure;
        Expect expect;
    };

    // The second case sets every other parameter on purpose, to show that wet 0 alone decides the
    // result.
    const Case cases[] = {
        { "neutral", [] (SpectralShiftCore&) {}, Expect::inputBelowNyquistAndSilentNyquist },
        { "dry only, whatever else is set",
          [] (SpectralShiftCore& c)
          {
              c.setLowShift (7.0f);
              c.setHighShift (-5.0f);
              c.setLowGain (0.5f);
              c.setHighGain (2.0f);
              c.setLowBandOff (true);
              c.setCarrierEnabled (true);
              c.setWet (0.0f);
          },
          Expect::exactInput },
        { "both bands switched off",
          [] (SpectralShiftCore& c)
          {
              c.setLowShift (12.0f);
              c.setHighShift (-12.0f);
              c.setLowGain (3.0f);
              c.setHighGain (0.25f);
              c.setLowBandOff (true);
              c.setHighBandOff (true);
              c.setWet (0.3f);
          },
          Expect::inputToRounding },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // A fresh core per case keeps settings from one case out of the next.
        SpectralShiftCore shiftCore;
        shiftCore.prepare ({ sampleRate, frameSize, numMainChannels });
        ASSERT_EQ (shiftCore.setSplitFrequency (640.0f), SpectralShiftCore::accepted);
        testCase.configure (shiftCore);

        // A third output channel is beyond the main channels: it must keep what it holds.
        auto wideOutput = makeBlock (numMainChannels + 1);
        // Fills both the real and imaginary parts of the extra channel with 7, which is what the
        // check at the end reads as (7, 7).
        halvex::fill (wideOutput.channelVectors.data[numMainChannels].storage, 7.0f);

        shiftCore.process (input, wideOutput);

        for (std::size_t channel = 0; channel < numMainChannels; ++channel)
        {
            switch (testCase.expect)
            {
                case Expect::inputBelowNyquistAndSilentNyquist:
                    // Bins below Nyquist come back through the envelope round trip, so they are
                    // compared within roundTripTolerance rather than exactly.
                    expectSameBins (wideOutput, input, channel, 0, half, roundTripTolerance);
                    EXPECT_EQ (binOf (wideOutput, channel, half), std::complex<float> (0.0f, 0.0f));
                    break;
                case Expect::exactInput:
                    expectSameBins (wideOutput, input, channel, 0, numBins, 0.0f);
                    break;
                case Expect::inputToRounding:
                    expectSameBins (wideOutput, input, channel, 0, numBins, roundTripTolerance);
                    break;
            }
        }

        // Process must leave output channels beyond numMainChannels untouched.
        for (std::size_t k = 0; k < numBins; ++k)
            ASSERT_EQ (binOf (wideOutput, numMainChannels, k), std::complex<float> (7.0f, 7.0f)) << "bin " << k;
    }
}

TEST_P (SpectralShiftCoreTest, ClosedCarrierGateSilencesOnlyTheProcessedPart)
{
    struct Case
    {
        const char* name;
        float carrierMagnitude;
        float gateThreshold;
        float wet;
        bool lowBandOff;
    };

    // The gate opens only when the carrier's peak exceeds threshold x N / 2.
    const Case cases[] = {
        { "silent carrier", 0.0f, 1e-10f, 1.0f, false },
        { "carrier exactly at the threshold", 1.0f, 1.0f / static_cast<float> (half), 1.0f, false },
        { "undefined carrier", notANumber, 1e-10f, 1.0f, false },
        { "silent carrier, part dry, low band off", 0.0f, 1e-10f, 0.25f, true },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        // Real bins, so that the carrier's magnitudes are exactly the given value.
        for (std::size_t channel = numMainChannels; channel < 2 * numMainChannels; ++channel)
            for (std::size_t k = 0; k < numBins; ++k)
                setBin (input, channel, k, { testCase.carrierMagnitude, 0.0f });

        core.setCarrierEnabled (true);
        // A split of 640 Hz puts the first high bin at 15, which the lowBandOff check below relies
        // on.
        core.setSplitFrequency (640.0f);
        core.setGateThreshold (testCase.gateThreshold);
        core.setWet (testCase.wet);
        core.setLowBandOff (testCase.lowBandOff);
        // Pass counts are reset so that the check below counts only this process call.
        core.resetPassCounts();

        process();

        // Only the main channels' envelopes are estimated, which shows the closed gate skipped the
        // carrier estimate.
        EXPECT_EQ (core.getEnvelopeEstimation().getPassCounts().estimates, numMainChannels) << "no carrier envelope behind a closed gate";

        // Worked case: with wet 0.25 and the low band off, bins below 15 pass unchanged and every
        // other bin should be 0.75 × input. With wet 1 every bin should be zero.
        const auto dryShare = 1.0f - testCase.wet;

        for (std::size_t channel = 0; channel < numMainChannels; ++channel)
        {
            for (std::size_t k = 0; k < numBins; ++k)
            {
                const auto inputBin = binOf (input, channel, k);
                const auto expected = (testCase.lowBandOff && k < splitBinOf640Hz) ? inputBin : dryShare * inputBin;
                ASSERT_LE (std::abs (binOf (output, channel, k) - expected), roundTripTolerance * std::abs (inputBin))
                    << "channel " << channel << ", bin " << k;
            }
        }
    }
}

// The gate threshold 0.99 / 512 times N / 2 gives 0.99. The flat carrier's peak of 1 exceeds that,
// so the gate opens.
TEST_P (SpectralShiftCoreTest, OpenCarrierGateGivesEachChannelItsOwnCarrierUnderItsEnvelope)
{
    // Flat carriers with random phases: their own envelope is 1, so each output bin is the
    // carrier's bin times the main channel's envelope.
    for (std::size_t channel = numMainChannels; channel < 2 * numMainChannels; ++channel)
        fillSpectrum (input, channel, std::vector<float> (numBins, 1.0f), static_cast<std::uint32_t> (channel + 50));

    core.setCarrierEnabled (true);
    core.setGateThreshold (0.99f / static_cast<float> (half));
    core.resetPassCounts();

    process();

    // The two carriers have different phases, so each gets its own estimate: two main plus two
    // carrier envelopes.
    EXPECT_EQ (core.getEnvelopeEstimation().getPassCounts().estimates, 2 * numMainChannels);

    // The envelope view shows only the last main channel, so the magnitude check is limited to
    // that channel.
    const auto envelope = valuesOf (core.getInputEnvelope());
    const auto lastChannel = numMainChannels - 1;

    for (std::size_t k = 0; k < half; ++k)
    {
        const auto expected = binOf (input, numMainChannels + lastChannel, k) * envelope[k];
        ASSERT_LE (std::abs (binOf (output, lastChannel, k) - expected), 1e-4f * std::abs (expected)) << "bin " << k;
    }

    // The phase of every output bin is its own carrier's: carrier c belongs to main channel c.
    for (std::size_t channel = 0; channel < numMainChannels; ++channel)
    {
        // The output bin divided by its carrier bin should be a positive real gain, so its angle
        // must stay near zero. This would fail if channel c were given a different carrier.
        for (std::size_t k = 1; k < half; ++k)
        {
            const auto ratio = binOf (output, channel, k) / binOf (input, numMainChannels + channel, k);
            ASSERT_LT (std::abs (std::arg (ratio)), 1e-3f) << "channel " << channel << ", bin " << k;
        }
    }
}

// The gate threshold gives 0.99 once scaled by N / 2, and the flat carrier's peak of 1 exceeds it,
// so the gate is open for the first process.
TEST_P (SpectralShiftCoreTest, ChannelsSharingOneCarrierShareItsEnvelopeAndGetItUnderTheirOwn)
{
    // The noise carrier and a mono sidechain fill every carrier channel alike: one carrier
    // envelope serves them all, and each output is still the carrier under its own channel's
    // envelope (flat carrier: its envelope is 1).
    for (std::size_t channel = numMainChannels; channel < 2 * numMainChannels; ++channel)
        fillSpectrum (input, channel, std::vector<float> (numBins, 1.0f), 50u);

    core.setCarrierEnabled (true);
    core.setGateThreshold (0.99f / static_cast<float> (half));
    core.resetPassCounts();

    process();

    // The carriers are bin-for-bin identical because they share phase seed 50. One carrier
    // estimate therefore serves both channels, giving numMainChannels + 1 estimates.
    EXPECT_EQ (core.getEnvelopeEstimation().getPassCounts().estimates, numMainChannels + 1);

    const auto lastChannel = numMainChannels - 1;
    const auto envelope = valuesOf (core.getInputEnvelope());

    for (std::size_t k = 0; k < half; ++k)
    {
        const auto expected = binOf (input, numMainChannels + lastChannel, k) * envelope[k];
        ASSERT_LE (std::abs (binOf (output, lastChannel, k) - expected), 1e-4f * std::abs (expected)) << "bin " << k;
    }

    // Shared, and closed: no carrier envelope at all.
    for (std::size_t channel = numMainChannels; channel < 2 * numMainChannels; ++channel)
        fillSpectrum (input, channel, std::vector<float> (numBins, 1e-20f), 50u);

    // Carriers at 1e-20 lie far below the 0.99 gate level, so the shared gate is closed for this
    // pass.
    core.resetPassCounts();
    process();
    EXPECT_EQ (core.getEnvelopeEstimation().getPassCounts().estimates, numMainChannels);

    // With the gate closed and the fixture's other settings untouched, every main-channel bin
    // below Nyquist must come out exactly zero.
    for (std::size_t channel = 0; channel < numMainChannels; ++channel)
        for (std::size_t k = 0; k < half; ++k)
            ASSERT_EQ (binOf (output, channel, k), std::complex<float> (0.0f, 0.0f)) << "channel " << channel << ", bin " << k;
}

TEST_P (SpectralShiftCoreTest, WarpReadsTheEnvelopeAtShiftedBins)
{
    // Source bin of output bin k, or none where the source lies at or above the Nyquist bin.
    using SourceOf = std::function<std::optional<std::size_t> (std::size_t)>;
    // Each source gives the bin whose envelope value output bin k should carry, or nullopt where
    // the output must be 0.
    const SourceOf sameBin = [] (std::size_t k) { return std::optional<std::size_t> (k); };
    // Worked examples: k = 4 reads bin 2, and k = 5 reads bin 3.
    const SourceOf octaveUp = [] (std::size_t k) { return std::optional<std::size_t> ((k + 1) / 2); }; // k / 2 rounded half up
    // Worked example: k = 255 reads bin 510, while k = 256 would need bin 512 and so gets nothing.
    const SourceOf octaveDown = [] (std::size_t k) { return 2 * k < half ? std::optional<std::size_t> (2 * k) : std::nullopt; };
    const SourceOf firstBin = [] (std::size_t) { return std::optional<std::size_t> (0); };
    const SourceOf nowhere = [] (std::size_t) { return std::optional<std::size_t>(); };
    constexpr float infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float lowShift;
        float highShift;
        float splitHz;
        std::uint64_t expectedSplitBin;
        SourceOf lowSource;
        SourceOf highSource;
    };

    // With the split at the Nyquist bin every k below half is in the low band, so a null high
    // source is never called.
    const Case cases[] = {
        { "+12 over the whole frame", 12.0f, -12.0f, splitAtNyquist, half, octaveUp, nullptr },
        { "-12 over the whole frame", -12.0f, 12.0f, splitAtNyquist, half, octaveDown, nullptr },
        { "high band up", 0.0f, 12.0f, 640.0f, splitBinOf640Hz, sameBin, octaveUp },
        { "low band up, high band down", 12.0f, -12.0f, 640.0f, splitBinOf640Hz, octaveUp, octaveDown },
        // The shifts stay from the case before: only the split moves.
        { "split moved to the Nyquist bin", 12.0f, -12.0f, splitAtNyquist, half, octaveUp, nullptr },
        // Beyond any range: every bin reads bin 0 (a step of 0), or nothing (an infinite or
        // undefined step).
        { "infinite shifts", infinity, -infinity, 640.0f, splitBinOf640Hz, firstBin, nowhere },
        { "undefined shift", notANumber, 0.0f, splitAtNyquist, half, nowhere, nullptr },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // Each case moves the split and checks it before setting the shifts, so a stale split
        // would show up here.
        ASSERT_EQ (core.setSplitFrequency (testCase.splitHz), SpectralShiftCore::accepted);
        ASSERT_EQ (core.getSplitBin(), testCase.expectedSplitBin);
        core.setLowShift (testCase.lowShift);
        core.setHighShift (testCase.highShift);

        process();

        const auto envelope = valuesOf (core.getInputEnvelope());
        const auto warped = valuesOf (core.getShiftedEnvelope());
        // The warped view spans all 513 bins, including Nyquist.
        ASSERT_EQ (warped.size(), numBins);

        for (std::size_t k = 0; k < half; ++k)
        {
            // Bins below the split take the low-band source and the rest take the high-band
            // source; a missing source means the warped value must be exactly 0.
            const auto source = k < testCase.expectedSplitBin ? testCase.lowSource (k) : testCase.highSource (k);
            ASSERT_EQ (warped[k], source ? envelope[*source] : 0.0f) << "bin " << k;
        }

        // The Nyquist bin of the warped envelope is zero in every case.
        EXPECT_EQ (warped[half], 0.0f);
    }
}

TEST_P (SpectralShiftCoreTest, WarpFollowsANewFrameLengthUnderTheSameSettings)
{
    // Processed first with a frame twice as long, with the same shifts and the same split bin as
    // afterwards: an octave down, sources up to twice the bin still lay inside that frame.
    constexpr std::uint64_t splitBin = 100;
    SpectralShiftCore shiftCore;
    // Worked numbers: 2150 × 2048 / 44100 ≈ 99.8 and 4300 × 1024 / 44100 ≈ 99.8, both expected as
    // split bin 100.
    shiftCore.prepare ({ sampleRate, 2 * frameSize, numMainChannels });
    shiftCore.setHighShift (-12.0f);
    ASSERT_EQ (shiftCore.setSplitFrequency (2150.0f), SpectralShiftCore::accepted);
    ASSERT_EQ (shiftCore.getSplitBin(), splitBin);

    Block longInput;
    Block longOutput;
    // The 2048-sample frame has 1025 bins, so these blocks are sized frameSize + 1.
    longInput.resize (2 * numMainChannels, frameSize + 1);
    longOutput.resize (numMainChannels, frameSize + 1);

    for (std::size_t channel = 0; channel < 2 * numMainChannels; ++channel)
        halvex::fill (longInput.channelVectors.data[channel].storage, 1.0f);

    shiftCore.process (longInput, longOutput);

    shiftCore.prepare ({ sampleRate, frameSize, numMainChannels });
    ASSERT_EQ (shiftCore.setSplitFrequency (4300.0f), SpectralShiftCore::accepted);
    ASSERT_EQ (shiftCore.getSplitBin(), splitBin);
    shiftCore.process (input, output);

    const auto envelope = valuesOf (shiftCore.getInputEnvelope());
    const auto warped = valuesOf (shiftCore.getShiftedEnvelope());

    // At k = 300 an octave down needs bin 600. That bin existed in the longer frame but lies past
    // this frame's 513 bins, so the warp must give 0 there.
    for (std::size_t k = splitBin; k < half; ++k)
        ASSERT_EQ (warped[k], 2 * k < half ? envelope[2 * k] : 0.0f) << "bin " << k;
}

TEST_P (SpectralShiftCoreTest, BandShiftMovesTheFormantAndKeepsTheHarmonics)
{
    constexpr std::size_t spacing = 8;
    constexpr float formantBin = 64.0f;
    // Channel 1 is the last main channel. Its harmonics sit every 8 bins under a formant at bin
    // 64.
    fillSpectrum (input, 1, harmonicMagnitudes (spacing, formantBin), 9);
    // The split at the Nyquist bin makes the low shift cover the whole frame.
    core.setSplitFrequency (splitAtNyquist);

    struct Case
    {
        float shift;
        float expectedPeakBin;
    };

    // +12 should move the formant peak from bin 64 to about 128, and -12 to about 32, within one
    // harmonic spacing.
    for (const auto& testCase : { Case { 0.0f, 64.0f }, Case { 12.0f, 128.0f }, Case { -12.0f, 32.0f } })
    {
        SCOPED_TRACE (testCase.shift);
        core.setLowShift (testCase.shift);
        process();

        std::size_t loudestBin = 0;

        for (std::size_t k = 0; k < half; ++k)
            if (std::abs (binOf (output, 1, k)) > std::abs (binOf (output, 1, loudestBin)))
                loudestBin = k;

        // The harmonics do not move, so the loudest bin must still be a multiple of the spacing.
        EXPECT_EQ (loudestBin % spacing, 0u) << "the loudest bin is a harmonic";
        EXPECT_NEAR (static_cast<float> (loudestBin), testCase.expectedPeakBin, static_cast<float> (spacing));

        // Between the harmonics the output stays as far down as the input was.
        for (std::size_t k = spacing; k + spacing < half; k += spacing)
        {
            const float harmonicLevel = std::abs (binOf (output, 1, k));
            // Harmonics quieter than 1e-3 of the peak are skipped, because the valleys around them
            // could sit near rounding noise.
            if (harmonicLevel < 1e-3f * std::abs (binOf (output, 1, loudestBin)))
                continue;

            for (std::size_t between = k + 1; between < k + spacing; ++between)
                ASSERT_LT (std::abs (binOf (output, 1, between)), 1e-2f * harmonicLevel) << "bin " << between;
        }
    }
}

TEST_P (SpectralShiftCoreTest, EnvelopeViewsShowTheLastMainChannel)
{
    // Channel 0 is given a harmonic spectrum, so its envelope clearly differs from the last
    // channel's random one.
    fillSpectrum (input, 0, harmonicMagnitudes (6, 200.0f), 3);
    process();

    // Rebuilds a channel's envelope the way the test expects the core to: magnitudes, estimate,
    // then 1e-24 added to every bin. The results are compared exactly.
    auto envelopeOfChannel = [this] (std::size_t channel)
    {
        SpectralEnvelopeEstimation estimation;
        estimation.prepare (static_cast<int> (frameSize), sampleRate);
        std::vector<float> magnitudes (numBins);
        std::vector<float> envelope (numBins);
        halvex::magnitude (input.getChannel (channel), { magnitudes.data(), numBins });
        estimation.estimate (magnitudes.data(), envelope.data());
        halvex::add ({ envelope.data(), numBins }, 1e-24f);
        return envelope;
    };

    const auto lastChannelEnvelope = envelopeOfChannel (numMainChannels - 1);
    EXPECT_EQ (valuesOf (core.getInputEnvelope()), lastChannelEnvelope);
    EXPECT_NE (valuesOf (core.getInputEnvelope()), envelopeOfChannel (0));

    // Without a shift the warp reads every bin in place.
    const auto warped = valuesOf (core.getShiftedEnvelope());
    // The last element is dropped because the warped Nyquist bin is always zero.
    EXPECT_EQ (std::vector<float> (warped.begin(), warped.end() - 1), std::vector<float> (lastChannelEnvelope.begin(), lastChannelEnvelope.end() - 1));
}

TEST_P (SpectralShiftCoreTest, SplitBinSetForALargerFrameIsLimitedToTheNewFrame)
{
    struct Case
    {
        const char* name;
        SpectralShiftCore::PrepareSpec first;
        float splitHz;
        std::uint64_t splitBinOfFirst;
        float refusedNowHz; // the processor sets its split again before every block; this one fails
    };

    // Worked numbers: 40000 × 2048 / 96000 ≈ 853.3 gives 854, and 20000 × 4096 / 44100 ≈ 1857.6
    // gives 1858, the first bin at or above the frequency. Both exceed the new frame's 512.
    const Case cases[] = {
        { "higher rate before", { 96000.0f, 2048, numMainChannels }, 40000.0f, 854, 40000.0f },
        { "longer frame before", { 44100.0f, 4096, numMainChannels }, 20000.0f, 1858, 22050.0f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        SpectralShiftCore shiftCore;
        shiftCore.prepare (testCase.first);
        ASSERT_EQ (shiftCore.setSplitFrequency (testCase.splitHz), SpectralShiftCore::accepted);
        ASSERT_EQ (shiftCore.getSplitBin(), testCase.splitBinOfFirst);

        shiftCore.prepare ({ sampleRate, frameSize, numMainChannels });
        // Preparing for the smaller frame limits the kept split to half, the Nyquist bin.
        EXPECT_EQ (shiftCore.getSplitBin(), half);

        // A refused split keeps the limited bin.
        EXPECT_EQ (shiftCore.setSplitFrequency (testCase.refusedNowHz), SpectralShiftCore::rejected);
        EXPECT_EQ (shiftCore.getSplitBin(), half);

        // The whole frame is the low band: switched off, it passes; the Nyquist bin is processed.
        shiftCore.setLowShift (12.0f);
        shiftCore.setLowBandOff (true);
        shiftCore.process (input, output);

        for (std::size_t channel = 0; channel < numMainChannels; ++channel)
        {
            // With the split at 512, bins 0 to 511 are the low band and pass exactly; only the
            // Nyquist bin is processed and comes out zero.
            expectSameBins (output, input, channel, 0, half, 0.0f);
            EXPECT_EQ (binOf (output, channel, half), std::complex<float> (0.0f, 0.0f));
        }
    }
}

TEST_P (SpectralShiftCoreTest, ProcessingInPlaceGivesTheSameSpectra)
{
    // The carriers get their own magnitudes but share one phase seed.
    for (std::size_t channel = numMainChannels; channel < 2 * numMainChannels; ++channel)
        fillSpectrum (input, channel, randomMagnitudes (static_cast<std::uint32_t> (channel + 30)), 8);

    core.setCarrierEnabled (true);
    core.setSplitFrequency (1000.0f);
    core.setLowShift (5.0f);
    core.setHighShift (-7.0f);
    core.setHighBandOff (true);
    core.setWet (0.7f);
    // The out-of-place result is taken first, because the in-place call below overwrites the main
    // channels of input.
    process();

    core.process (input, input);

    // In-place output must match the out-of-place output exactly, bin for bin.
    for (std::size_t channel = 0; channel < numMainChannels; ++channel)
        expectSameBins (input, output, channel, 0, numBins, 0.0f);
}

TEST_P (SpectralShiftCoreTest, ProcessTakesNoMemory)
{
    // The counter starts after SetUp, so allocations made during preparation are not counted.
    const ScopedAllocationCounter counter;

    // Both the carrier path and the plain path run under the counter.
    for (const bool carrier : { false, true })
    {
        core.setCarrierEnabled (carrier);
        core.setLowShift (5.0f);
        core.setHighBandOff (true);
        process();
    }

    EXPECT_EQ (counter.count(), 0u);
}

TEST (SpectralShiftCore, SplitFrequencySetterMapsHzToTheFirstHighBin)
{
    struct Case
    {
        float sampleRate;
        float frequencyHz;
        std::int32_t expectedResult;
        std::uint64_t expectedSplitBin; // 8 is the split a fresh core starts with
    };

    // -100 Hz is accepted and clamped to bin 0. 0 Hz, 22050 Hz and NaN are refused and leave the
    // starting split in place.
    const Case cases[] = {
        { 44100.0f, 640.0f, SpectralShiftCore::accepted, 15 },
        { 48000.0f, 640.0f, SpectralShiftCore::accepted, 14 },
        { 44100.0f, splitAtNyquist, SpectralShiftCore::accepted, half },
        { 44100.0f, -100.0f, SpectralShiftCore::accepted, 0 },
        { 44100.0f, 0.0f, SpectralShiftCore::rejected, 8 },
        { 44100.0f, 22050.0f, SpectralShiftCore::rejected, 8 },
        { 44100.0f, notANumber, SpectralShiftCore::rejected, 8 },
    };

    for (const auto& testCase : cases)
    {
        // The trace shows the case's frequency and rate, since several cases share a rate.
        SCOPED_TRACE (testing::Message() << testCase.frequencyHz << " Hz at " << testCase.sampleRate << " Hz");
        SpectralShiftCore core;
        core.prepare ({ testCase.sampleRate, frameSize, numMainChannels });
        EXPECT_EQ (core.setSplitFrequency (testCase.frequencyHz), testCase.expectedResult);
        EXPECT_EQ (core.getSplitBin(), testCase.expectedSplitBin);
    }
}

TEST (SpectralShiftCore, ResolutionSetterRefusesValuesOutsideHalfTheRate)
{
    SpectralShiftCore core;

    // Before preparation there is no lifter yet; the value is accepted and preparation sets 350 Hz.
    EXPECT_EQ (core.setResolution (280.0f), SpectralShiftCore::accepted);
    core.prepare ({ sampleRate, frameSize, numMainChannels });
    EXPECT_EQ (core.getEnvelopeEstimation().getLifterLength(), 104);

    struct Case
    {
        float resolutionHz;
        std::int32_t expectedResult;
        int expectedLifterLength;
    };

    // A refused value keeps the lifter length of the last accepted one, 131. 0 Hz is accepted and
    // gives 512, which is half the frame.
    const Case cases[] = {
        { 280.0f, SpectralShiftCore::accepted, 131 },
        { -1.0f, SpectralShiftCore::rejected, 131 },
        { 22050.0f, SpectralShiftCore::rejected, 131 },
        { notANumber, SpectralShiftCore::rejected, 131 },
        { 0.0f, SpectralShiftCore::accepted, 512 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.resolutionHz);
        EXPECT_EQ (core.setResolution (testCase.resolutionHz), testCase.expectedResult);
        EXPECT_EQ (core.getEnvelopeEstimation().getLifterLength(), testCase.expectedLifterLength);
    }
}

TEST (SpectralShiftCore, PrepareRefusesAFrameTheTransformCannotTake)
{
    SpectralShiftCore core;
    // A 1000-sample frame makes prepare throw std::runtime_error.
    EXPECT_THROW (core.prepare ({ sampleRate, 1000, numMainChannels }), std::runtime_error);

    // After the failed call the same core can still be prepared with 1024. Its envelope view then
    // has 513 entries.
    core.prepare ({ sampleRate, frameSize, numMainChannels });
    EXPECT_EQ (core.getInputEnvelope().size, numBins);
}
} // namespace
