/*
 * Tests the Fft wrapper, which turns each channel of an AudioBlock into a split real and imaginary
 * spectrum of fftSize/2+1 bins and back, on top of the library's flavours. prepare must succeed
 * before forward or inverse can be used. It checks the parameters, throws a std::runtime_error
 * whose details expectConditionFailure matches against the condition text and its place in
 * Fft.cpp, and leaves any earlier preparation in force when it fails. forward applies the analysis
 * window and the chosen normalisation, while inverse gives the windowed input back. reset or a
 * move leaves an object unprepared.
 */
#include "ConditionFailure.h"
#include "FlavourTestSupport.h"
#include "TestSignals.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/Fft.h"
#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using halvex::AudioBlock;
using halvex::ComplexAudioBlock;
using halvex::ComplexSplitLayout;
using SplitBlock = ComplexAudioBlock<float, ComplexSplitLayout>;

// The defaults give a rectangular window, no zero padding and no normalisation, so most tests name
// only the block size.
Fft::Parameters parametersFor (std::size_t blockSize,
                               Fft::WindowFunction window = rectangularWindow,
                               std::size_t zeroPadFactor = 1,
                               Fft::Normalisation normalisation = Fft::Normalisation::none)
{
    return { blockSize, window, zeroPadFactor, normalisation };
}

// Every channel is cleared, so any sample a test does not set is 0.
AudioBlock<float> makeSamples (std::size_t numChannels, std::size_t numSamples)
{
    AudioBlock<float> block;
    block.resize (numChannels, numSamples);
    for (std::size_t channel = 0; channel < numChannels; ++channel)
        halvex::clear (block.getChannel (channel));
    return block;
}

SplitBlock makeSpectra (std::size_t numChannels, std::size_t numBins)
{
    SplitBlock block;
    block.resize (numChannels, numBins);
    return block;
}

// A deterministic, broadband test signal in [-0.5, 0.5) that differs per channel.
void fillWithNoise (AudioBlock<float>& block, std::uint32_t seed)
{
    testsignals::SeededNoise noise (seed);

    for (std::size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (std::size_t i = 0; i < block.getNumSamples(); ++i)
            block.getChannel (channel).data[i] = 0.5f * noise.next();
}

// Prefilled with -1, so an entry the window function fails to write stands out in the comparisons.
std::vector<float> windowOf (Fft::WindowFunction function, std::size_t size)
{
    std::vector<float> window (size, -1.0f);
    function ({ window.data(), window.size() });
    return window;
}

class FftTest : public FlavourTest
{
};

INSTANTIATE_FOR_EVERY_FLAVOUR (FftTest);

struct ExpectedFailure
{
    std::string verb;
    std::string condition;
    int line;
};

// Every refusal is expected from Fft.cpp; only the verb, the condition text and the position
// inside that file vary.
void expectFailure (const std::function<void()>& call, const ExpectedFailure& expected)
{
    expectConditionFailure (call, { expected.verb, expected.condition, "Fft.cpp", expected.line });
}

TEST_P (FftTest, PrepareRefusesUnusableParameters)
{
    // The wrapper itself asks for a positive multiple of 32. Lengths that pass that check but that
    // the library refuses, such as 96 or padding 3, show up as a failed instance creation instead.
    const std::string blockSizeCondition = "parameters.blockSize > 0 && parameters.blockSize % 32 == 0";
    const std::string createCondition = "fftCreateInstanceError == 0";

    const std::vector<std::pair<Fft::Parameters, ExpectedFailure>> cases {
        { parametersFor (1000), { "Cannot prepare", blockSizeCondition, 17 } },
        { parametersFor (0), { "Cannot prepare", blockSizeCondition, 17 } },
        { parametersFor (1024, nullptr), { "Cannot prepare", "parameters.analysisWindow != nullptr", 18 } },
        { parametersFor (1024, rectangularWindow, 0), { "Cannot prepare", "parameters.zeroPadFactor > 0", 19 } },
        { parametersFor (1024, rectangularWindow, 3), { "Cannot prepare", createCondition, 26 } },
        { parametersFor (96), { "Cannot prepare", createCondition, 26 } },
        // Sizes beyond the library's 32-bit range are refused rather than truncated to ones it
        // would accept (32 samples, factor 1).
        { parametersFor ((std::size_t { 1 } << 32) + 32), { "Cannot prepare", createCondition, 26 } },
        { parametersFor (32, rectangularWindow, (std::size_t { 1 } << 32) + 1), { "Cannot prepare", createCondition, 26 } },
    };

    for (const auto& [parameters, expected] : cases)
    {
        SCOPED_TRACE (expected.line);
        Fft fft;
        expectFailure ([&] { fft.prepare (parameters); }, expected);
        // A refused prepare leaves a fresh Fft unprepared, reporting 0 bins.
        EXPECT_EQ (fft.getNumFftBins(), 0u);
    }
}

TEST_P (FftTest, ProcessRefusesMismatchedBlocks)
{
    Fft fft;
    fft.prepare (parametersFor (1024));

    // Against 1024 samples the valid spectrum has 513 bins; four channels, 512 samples and 1024
    // bins each break exactly one of the checks.
    auto stereo = makeSamples (2, 1024);
    auto shortStereo = makeSamples (2, 512);
    auto stereoSpectra = makeSpectra (2, 513);
    auto fourSpectra = makeSpectra (4, 513);
    auto wideSpectra = makeSpectra (2, 1024);

    const std::string process = "Cannot process";
    expectFailure ([&] { fft.forward (stereo, fourSpectra); },
                   { process, "inputSamples.getNumChannels() == outputSpectrum.getNumChannels()", 56 });
    expectFailure ([&] { fft.forward (shortStereo, stereoSpectra); },
                   { process, "inputSamples.getNumSamples() == blockSize", 57 });
    expectFailure ([&] { fft.forward (stereo, wideSpectra); },
                   { process, "outputSpectrum.getNumBins() == getNumFftBins()", 58 });
    expectFailure ([&] { fft.inverse (fourSpectra, stereo); },
                   { process, "inputSpectrum.getNumChannels() == outputSamples.getNumChannels()", 71 });
    expectFailure ([&] { fft.inverse (wideSpectra, stereo); },
                   { process, "inputSpectrum.getNumBins() == getNumFftBins()", 72 });
    expectFailure ([&] { fft.inverse (stereoSpectra, shortStereo); },
                   { process, "outputSamples.getNumSamples() == blockSize", 73 });

    // reset drops the prepared state, after which forward and inverse fail in the same way as on
    // an Fft that was never prepared.
    fft.reset();
    EXPECT_EQ (fft.getNumFftBins(), 0u);
    expectFailure ([&] { fft.forward (stereo, stereoSpectra); }, { process, "pimpl != nullptr", 112 });
    expectFailure ([&] { fft.inverse (stereoSpectra, stereo); }, { process, "pimpl != nullptr", 119 });

    Fft neverPrepared;
    expectFailure ([&] { neverPrepared.forward (stereo, stereoSpectra); }, { process, "pimpl != nullptr", 112 });
}

TEST_P (FftTest, RefusedBlocksAreNotWritten)
{
    Fft fft;
    fft.prepare (parametersFor (64));

    auto samples = makeSamples (2, 64);
    auto spectra = makeSpectra (1, 33);
    // Spectra prefilled with 5 show that the channel mismatch stops forward before any bin is
    // written.
    halvex::fill (spectra.channelVectors.data[0].storage, 5.0f);

    EXPECT_THROW (fft.forward (samples, spectra), std::runtime_error);
    EXPECT_EQ (spectra.getChannel (0).getReal()[0], 5.0f);
}

TEST_P (FftTest, BinCountFollowsTheTransformLength)
{
    Fft fft;
    EXPECT_EQ (fft.getNumFftBins(), 0u);

    fft.prepare (parametersFor (1024));
    // 1024 / 2 + 1 = 513 bins; with padding 2 the length is 2048 and the count is 1025.
    EXPECT_EQ (fft.getNumFftBins(), 513u);

    fft.prepare (parametersFor (1024, rectangularWindow, 2));
    EXPECT_EQ (fft.getNumFftBins(), 1025u);
}

TEST_P (FftTest, AFailedSecondPrepareLeavesTheFirstWorking)
{
    Fft fft;
    fft.prepare (parametersFor (256));
    // Both refusals follow a successful prepare: 96 fails in the library and the null window fails
    // in the wrapper, and neither may replace the 256-sample setup.
    EXPECT_THROW (fft.prepare (parametersFor (96)), std::runtime_error);
    EXPECT_THROW (fft.prepare (parametersFor (256, nullptr)), std::runtime_error);
    ASSERT_EQ (fft.getNumFftBins(), 129u);

    auto impulse = makeSamples (1, 256);
    impulse.getChannel (0).data[0] = 1.0f;
    auto spectra = makeSpectra (1, 129);
    fft.forward (impulse, spectra);

    // An impulse through the kept 256-sample setup still gives 1 in all 129 bins.
    for (std::size_t bin = 0; bin < 129; ++bin)
        ASSERT_NEAR (spectra.getChannel (0).getReal()[bin], 1.0f, 1e-6f) << bin;
}

// A unit impulse has a flat spectrum: real part 1 and imaginary part 0 in every bin, also with
// zero padding. The imaginary parts of DC and Nyquist are written as 0 whatever was there.
TEST_P (FftTest, UnitImpulseHasAFlatSpectrumAndComesBack)
{
    for (const std::size_t zeroPadFactor : { std::size_t { 1 }, std::size_t { 2 } })
    {
        SCOPED_TRACE (zeroPadFactor);
        constexpr std::size_t blockSize = 512;
        Fft fft;
        fft.prepare (parametersFor (blockSize, rectangularWindow, zeroPadFactor));
        const auto numBins = fft.getNumFftBins();

        auto impulse = makeSamples (1, blockSize);
        impulse.getChannel (0).data[0] = 1.0f;
        auto spectra = makeSpectra (1, numBins);
        // NaN in every slot, so a bin left unwritten would fail both the near and the exact
        // comparisons.
        halvex::fill (spectra.channelVectors.data[0].storage, std::nanf (""));

        fft.forward (impulse, spectra);

        const auto bins = spectra.getChannel (0);
        for (std::size_t bin = 0; bin < numBins; ++bin)
        {
            ASSERT_NEAR (bins.getReal()[bin], 1.0f, 1e-6f) << bin;
            ASSERT_NEAR (bins.getImag()[bin], 0.0f, 1e-6f) << bin;
        }
        EXPECT_EQ (bins.getImag()[0], 0.0f);
        EXPECT_EQ (bins.getImag()[numBins - 1], 0.0f);

        auto output = makeSamples (1, blockSize);
        fft.inverse (spectra, output);
        // The inverse gives the impulse back at unit height rather than scaled by the transform
        // length, also with padding 2.
        for (std::size_t i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getChannel (0).data[i], i == 0 ? 1.0f : 0.0f, 1e-6f) << i;
    }
}

// A sine centred on bin k puts N/2 x amplitude x (window scale) into that bin: its sign and place
// show that real and imaginary parts land where they belong.
TEST_P (FftTest, SineLandsInItsBinWithTheRightPhase)
{
    constexpr std::size_t blockSize = 256;
    constexpr std::size_t sineBin = 5;
    Fft fft;
    fft.prepare (parametersFor (blockSize));

    auto samples = makeSamples (2, blockSize);
    for (std::size_t i = 0; i < blockSize; ++i)
    {
        // Bin 5 of 256 is five whole cycles per block, so all of the energy falls into one bin.
        const double phase = 2.0 * std::numbers::pi * static_cast<double> (sineBin * i) / blockSize;
        samples.getChannel (0).data[i] = static_cast<float> (std::cos (phase));
        samples.getChannel (1).data[i] = static_cast<float> (std::sin (phase));
    }

    auto spectra = makeSpectra (2, fft.getNumFftBins());
    fft.forward (samples, spectra);

    const auto cosine = spectra.getChannel (0);
    const auto sine = spectra.getChannel (1);
    for (std::size_t bin = 0; bin < fft.getNumFftBins(); ++bin)
    {
        // 256 / 2 x amplitude 1 = 128: a cosine shows +128 in the real part and a sine shows -128
        // in the imaginary part.
        const float expected = bin == sineBin ? 128.0f : 0.0f;
        ASSERT_NEAR (cosine.getReal()[bin], expected, 1e-3f) << bin;
        ASSERT_NEAR (cosine.getImag()[bin], 0.0f, 1e-3f) << bin;
        ASSERT_NEAR (sine.getReal()[bin], 0.0f, 1e-3f) << bin;
        ASSERT_NEAR (sine.getImag()[bin], -expected, 1e-3f) << bin;
    }
}

struct NormalisationCase
{
    Fft::WindowFunction window;
    std::size_t zeroPadFactor;
    Fft::Normalisation normalisation;
};

// For each window and normalisation: the DC bin of a constant 1 is sum (window) x windowScale, and
// inverse (forward (x)) gives window x x back, every channel on its own, from views with offsets.
TEST_P (FftTest, RoundTripReturnsTheWindowedInputForEveryNormalisation)
{
    constexpr std::size_t blockSize = 512;
    // The last case casts 7 to Normalisation, a value outside the enumeration; the scale computed
    // below then stays 1, as it does for none.
    const std::vector<NormalisationCase> cases {
        { rectangularWindow, 1, Fft::Normalisation::none },
        { rectangularWindow, 1, Fft::Normalisation::windowSum },
        { rectangularWindow, 2, Fft::Normalisation::windowEnergy },
        { hannWindow, 1, Fft::Normalisation::none },
        { hannWindow, 1, Fft::Normalisation::windowSum },
        { hannWindow, 1, Fft::Normalisation::windowEnergy },
        { hannWindow, 4, Fft::Normalisation::windowEnergy },
        { hannWindow, 1, static_cast<Fft::Normalisation> (7) },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << "zero padding " << testCase.zeroPadFactor << ", normalisation "
                                         << static_cast<int> (testCase.normalisation) << ", hann "
                                         << (testCase.window == hannWindow));

        Fft fft;
        fft.prepare ({ blockSize, testCase.window, testCase.zeroPadFactor, testCase.normalisation });

        const auto window = windowOf (testCase.window, blockSize);
        double windowSum = 0.0;
        double windowSquares = 0.0;
        for (const float w : window)
        {
            windowSum += w;
            windowSquares += static_cast<double> (w) * w;
        }

        // Mirrors the wrapper's scale: with a rectangular window of 512, windowSum gives 2 / 512.
        const double fftSize = static_cast<double> (blockSize * testCase.zeroPadFactor);
        double windowScale = 1.0;
        if (testCase.normalisation == Fft::Normalisation::windowSum)
            windowScale = 2.0 / windowSum;
        else if (testCase.normalisation == Fft::Normalisation::windowEnergy)
            windowScale = 2.0 / std::sqrt (windowSquares / blockSize * blockSize * fftSize);

        auto constant = makeSamples (1, blockSize);
        halvex::fill (constant.getChannel (0), 1.0f);
        auto dc = makeSpectra (1, fft.getNumFftBins());
        fft.forward (constant, dc);
        // The tolerance is relative to the expected value, which differs widely between the
        // normalisations.
        EXPECT_NEAR (dc.getChannel (0).getReal()[0], windowSum * windowScale, 1e-5 * windowSum * windowScale);

        // Two channels that start 3 samples into their arrays, and spectra that start 2 bins in.
        auto storage = makeSamples (2, blockSize + 3);
        fillWithNoise (storage, 7);
        // A view of 512 samples starting 3 samples in, so forward must honour the view's start
        // rather than the start of the array.
        const halvex::AudioBlockView<float const> input (storage.channels, blockSize, 3);

        const auto numBins = fft.getNumFftBins();
        AudioBlock<float> spectraStorage;
        spectraStorage.resize (2, 2 + 2 * numBins + 1);
        // Each channel's storage is 2 + 2 x numBins + 1 floats, enough for the offset view's real
        // and imaginary parts.
        const halvex::ComplexAudioBlockView<float, ComplexSplitLayout> spectra (spectraStorage.channels, numBins, numBins + 1, 2);

        auto output = makeSamples (2, blockSize + 1);
        // The output view starts one sample in, leaving sample 0 as a guard that must stay 0.
        halvex::AudioBlockView<float> outputView (output.channels, blockSize, 1);

        fft.forward (input, spectra);
        fft.inverse (spectra, outputView);

        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (output.getChannel (channel).data[0], 0.0f);
            // Inverse of forward gives the windowed input back, whatever normalisation forward
            // applied.
            for (std::size_t i = 0; i < blockSize; ++i)
                ASSERT_NEAR (outputView.getChannel (channel).data[i], window[i] * input.getChannel (channel).data[i], 1e-5f)
                    << "channel " << channel << ", sample " << i;
        }
    }
}

TEST_P (FftTest, RectangularWindowSumScalesSpectraByTwoOverBlockSize)
{
    constexpr std::size_t blockSize = 128;
    Fft plain;
    plain.prepare (parametersFor (blockSize));
    Fft scaled;
    scaled.prepare (parametersFor (blockSize, rectangularWindow, 1, Fft::Normalisation::windowSum));

    auto samples = makeSamples (1, blockSize);
    fillWithNoise (samples, 3);
    auto plainSpectra = makeSpectra (1, plain.getNumFftBins());
    auto scaledSpectra = makeSpectra (1, scaled.getNumFftBins());
    plain.forward (samples, plainSpectra);
    scaled.forward (samples, scaledSpectra);

    for (std::size_t bin = 0; bin < plain.getNumFftBins(); ++bin)
    {
        // A rectangular window of 128 sums to 128, so windowSum scales by 2 / 128 = 1/64 relative
        // to the unnormalised spectrum.
        ASSERT_NEAR (scaledSpectra.getChannel (0).getReal()[bin], plainSpectra.getChannel (0).getReal()[bin] * 2.0f / blockSize, 1e-6f);
        ASSERT_NEAR (scaledSpectra.getChannel (0).getImag()[bin], plainSpectra.getChannel (0).getImag()[bin] * 2.0f / blockSize, 1e-6f);
    }
}

TEST_P (FftTest, AMovedFftLeavesTheSourceUnprepared)
{
    Fft source;
    source.prepare (parametersFor (64));

    // Moving transfers the prepared state; the source then reports 0 bins and refuses to
    // transform.
    Fft moved (std::move (source));
    EXPECT_EQ (moved.getNumFftBins(), 33u);
    EXPECT_EQ (source.getNumFftBins(), 0u);

    auto samples = makeSamples (1, 64);
    auto spectra = makeSpectra (1, 33);
    EXPECT_THROW (source.forward (samples, spectra), std::runtime_error);
    moved.forward (samples, spectra);

    Fft assigned;
    assigned.prepare (parametersFor (128));
    // Move assignment replaces the 128-sample setup with the moved 64-sample one (33 bins) and
    // leaves moved empty.
    assigned = std::move (moved);
    EXPECT_EQ (assigned.getNumFftBins(), 33u);
    EXPECT_EQ (moved.getNumFftBins(), 0u);
}

// The two flavours pack their spectra differently; the wrapper must hide that completely.
TEST (FftFlavoursTest, BothFlavoursGiveTheSameSpectra)
{
    constexpr std::size_t blockSize = 1024;
    auto samples = makeSamples (2, blockSize);
    fillWithNoise (samples, 11);

    std::vector<SplitBlock> spectra;
    for (const auto flavour : { vectorLibraryPortable, vectorLibraryAccelerated })
    {
        const ScopedVectorLibraryFlavour scope (flavour);
        Fft fft;
        // A Hann window, padding 2 and windowSum normalisation exercise windowing, padding and
        // scaling in both flavours at once.
        fft.prepare (parametersFor (blockSize, hannWindow, 2, Fft::Normalisation::windowSum));
        spectra.push_back (makeSpectra (2, fft.getNumFftBins()));
        fft.forward (samples, spectra.back());
    }

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        const auto portable = spectra[0].getChannel (channel);
        const auto accelerated = spectra[1].getChannel (channel);
        for (std::size_t bin = 0; bin < portable.size; ++bin)
        {
            ASSERT_NEAR (portable.getReal()[bin], accelerated.getReal()[bin], 1e-5f) << bin;
            ASSERT_NEAR (portable.getImag()[bin], accelerated.getImag()[bin], 1e-5f) << bin;
        }
    }
}

TEST (WindowTest, HannWindowLeavesOutItsZeroEndPoints)
{
    const auto three = windowOf (hannWindow, 3);
    // A Hann window of size 3 divides by 4: 0.5 x (1 - cos(pi/2)) = 0.5 at both ends and 0.5 x (1
    // - cos pi) = 1 in the middle.
    EXPECT_NEAR (three[0], 0.5f, 1e-6f);
    EXPECT_NEAR (three[1], 1.0f, 1e-6f);
    EXPECT_NEAR (three[2], 0.5f, 1e-6f);

    // A single point is 0.5 x (1 - cos pi) = 1.
    EXPECT_NEAR (windowOf (hannWindow, 1)[0], 1.0f, 1e-6f);

    const auto large = windowOf (hannWindow, 1024);
    for (std::size_t i = 0; i < large.size(); ++i)
    {
        ASSERT_GT (large[i], 0.0f) << i;
        ASSERT_NEAR (large[i], large[large.size() - 1 - i], 1e-6f) << i;
        // The same formula with divisor 1025 for 1024 points, so neither end reaches zero.
        const double expected = 0.5 * (1.0 - std::cos (2.0 * std::numbers::pi * static_cast<double> (i + 1) / 1025.0));
        ASSERT_NEAR (large[i], expected, 1e-6) << i;
    }

    // An empty span must be accepted.
    hannWindow ({});
    EXPECT_EQ (windowOf (rectangularWindow, 5), std::vector<float> (5, 1.0f));
}
} // namespace
