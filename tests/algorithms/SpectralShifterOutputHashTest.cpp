// Guards the engine's output bit for bit while its hot path is tuned: each case runs a fixed,
// seeded signal through the engine with a fixed schedule of settings and compares a hash of every
// sample of output channels 0 and 1 with the hash the engine gave when the case was written.
//
// The hashes depend on more than our own code: on the C library's float functions, on the test
// signals' double-precision synthesis and on which code FFTW picks for this processor. Those are
// fingerprinted separately; on a platform whose fingerprint differs the hashes cannot hold, and the
// cases skip (printing what they computed) instead of failing. Tuning must never change a
// fingerprint, since nothing in it is ours.
//
// The engine runs here on FFTW's estimated plans, the fixed choice the hashes were captured with.
// The product measures its plans: which algorithm wins depends on the machine (and is then kept
// in its wisdom), and so do the transforms' last bits; that is FFTW's choice, not our arithmetic,
// which these hashes guard.

#include "FlavourTestSupport.h"
#include "QuoralShifter.h"
#include "TestSignals.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorLibrary.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t numChannels = SpectralShifter::numMainChannels + SpectralShifter::numSideChannels;
constexpr std::size_t maximumBlockSize = 512;

// Block lengths cycle through these, so hops fall at every position within a block.
constexpr std::array<std::size_t, 4> blockLengths { 512, 300, 64, 511 };

/// FNV-1a over 32-bit words.
class Hash
{
public:
    void add (std::uint32_t word) noexcept
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }

    /// The sample's bits; every NaN counts as the same value, since its sign and payload carry no
    /// meaning and follow the order in which a processor happens to meet the operands.
    void add (float sample) noexcept
    {
        add (std::isnan (sample) ? 0x7fc00000u : std::bit_cast<std::uint32_t> (sample));
    }

    [[nodiscard]] std::uint64_t get() const noexcept { return value; }

private:
    std::uint64_t value = 0xcbf29ce484222325ull;
};

// ---------------------------------------------------------------------------------------------
// What the hashes depend on outside our code

/// FFTW's forward and inverse real transforms of a seeded frame, planned as the accelerated
/// flavour plans them (estimated plans on FFTW's own aligned arrays).
void addFftwTransforms (Hash& hash, int size)
{
    auto* frame = fftwf_alloc_real (static_cast<std::size_t> (size));
    auto* spectrum = fftwf_alloc_complex (static_cast<std::size_t> (size / 2 + 1));
    auto* forward = fftwf_plan_dft_r2c_1d (size, frame, spectrum, FFTW_ESTIMATE);
    auto* inverse = fftwf_plan_dft_c2r_1d (size, spectrum, frame, FFTW_ESTIMATE);

    const auto samples = testsignals::noise (static_cast<std::size_t> (size), 5, 1.0f);
    std::copy (samples.begin(), samples.end(), frame);
    fftwf_execute (forward);

    for (int k = 0; k <= size / 2; ++k)
    {
        hash.add (spectrum[k][0]);
        hash.add (spectrum[k][1]);
    }

    fftwf_execute (inverse);

    for (int i = 0; i < size; ++i)
        hash.add (frame[i]);

    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    fftwf_free (spectrum);
    fftwf_free (frame);
}

std::uint64_t platformFingerprint()
{
    // FFTW would answer the estimated plans below with the measured ones its wisdom holds (the
    // engine's earlier measured planning in this process loads it): set it aside meanwhile.
    char* const wisdom = fftwf_export_wisdom_to_string();
    fftwf_forget_wisdom();

    Hash hash;

    // The envelope's cosine transforms run FFTs of half the frame, the frame's own the rest.
    for (const int size : { 512, 1024, 2048, 4096 })
        addFftwTransforms (hash, size);

    // The float functions that windows, lifters, shifts, tables and the portable flavour call.
    for (int i = -200; i <= 200; ++i)
    {
        const float x = 0.173f * static_cast<float> (i);
        hash.add (std::cos (x));
        hash.add (std::sin (x));
        hash.add (std::exp (x * 0.5f));
        hash.add (std::exp2 (x * 0.2f));
        hash.add (std::log (std::abs (x) + 1e-3f));
        hash.add (std::atan2 (x, 1.5f));
    }

    // The test signals' synthesis in double precision.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto voice = testsignals::stereoVoice (rate, 2048);

        for (const auto& channel : voice)
            for (const float sample : channel)
                hash.add (sample);
    }

    if (wisdom != nullptr)
    {
        fftwf_import_wisdom_from_string (wisdom);
        std::free (wisdom);
    }

    return hash.get();
}

// Captured on Debian 12 (GCC 12, glibc 2.36, FFTW 3.3.10) on an x86-64 processor with AVX-512.
constexpr std::uint64_t capturedPlatformFingerprint = 0xe915edb3f86a84feull;

bool platformMatchesCapture()
{
    static const bool matches = []
    {
        const std::uint64_t fingerprint = platformFingerprint();

        if (fingerprint != capturedPlatformFingerprint)
            std::printf ("platform fingerprint 0x%016llxull\n", static_cast<unsigned long long> (fingerprint));

        return fingerprint == capturedPlatformFingerprint;
    }();

    return matches;
}

// ---------------------------------------------------------------------------------------------
// Running the engine

using Signal = std::vector<float>;
using Channels = std::array<Signal, numChannels>;

/// One stretch of the schedule. The carrier flag given here is flipped from the case's own
/// setting where `flipsCarrier` is set.
struct Stretch
{
    SpectralShifter::Parameters parameters;
    bool flipsCarrier = false;
};

SpectralShifter::Parameters with (void (*change) (SpectralShifter::Parameters&))
{
    SpectralShifter::Parameters parameters;
    change (parameters);
    return parameters;
}

/// Shifts of both signs and of fractions of a semitone, the extremes of the range, the finest
/// lifter (N / 2 coefficients) and the coarsest (one), switched-off bands, gains, partial and zero
/// wet, and rejected resolutions and split frequencies (the previous ones stay).
const std::vector<Stretch>& schedule()
{
    static const std::vector<Stretch> stretches {
        { with ([] (SpectralShifter::Parameters& p) { p.lowShift = 3.0f; p.highShift = -4.0f; }) },
        { with ([] (SpectralShifter::Parameters& p) { p.lowShift = -12.0f; p.highShift = 7.0f; p.resolution = 160.0f; p.splitFrequency = 1500.0f; p.wet = 0.7f; }) },
        { with ([] (SpectralShifter::Parameters& p) { p.lowShift = 36.0f; p.highShift = -36.0f; p.resolution = 1200.0f; p.splitFrequency = 300.0f; p.lowGain = 0.5f; p.highGain = 2.0f; }),
          true },
        { with ([] (SpectralShifter::Parameters& p) { p.lowBandOff = true; p.highShift = 5.3f; p.resolution = 0.0f; p.splitFrequency = 4000.0f; }) },
        { with ([] (SpectralShifter::Parameters& p) { p.highBandOff = true; p.lowShift = -7.5f; p.resolution = 20000.0f; p.splitFrequency = 100.0f; }) },
        { with ([] (SpectralShifter::Parameters& p) { p.lowShift = 12.0f; p.highShift = -0.25f; p.resolution = -5.0f; p.splitFrequency = 0.0f; p.wet = 0.0f; }) },
        { with ([] (SpectralShifter::Parameters& p) { p.lowShift = -36.0f; p.highShift = 36.0f; p.resolution = 280.0f; p.splitFrequency = 19000.0f; }) },
    };

    return stretches;
}

/// Input channels: the stereo voice, then seeded noise in both carrier channels, silent (a closed
/// gate) over the fourth eighth of the signal.
Channels voiceWithCarrier (double sampleRate, std::size_t numSamples)
{
    const auto voice = testsignals::stereoVoice (sampleRate, numSamples);
    auto carrier = testsignals::noise (numSamples, 99, 0.5f);
    std::fill (carrier.begin() + static_cast<std::ptrdiff_t> (3 * numSamples / 8), carrier.begin() + static_cast<std::ptrdiff_t> (4 * numSamples / 8), 0.0f);
    return { voice[0], voice[1], carrier, carrier };
}

/// Plans with `planning` for its lifetime.
class ScopedFftPlanning
{
public:
    explicit ScopedFftPlanning (FftPlanning planning) : previous (getFftPlanning()) { setFftPlanning (planning); }
    ~ScopedFftPlanning() { setFftPlanning (previous); }

    ScopedFftPlanning (const ScopedFftPlanning&) = delete;
    ScopedFftPlanning& operator= (const ScopedFftPlanning&) = delete;

private:
    FftPlanning previous;
};

/// Runs `input` through a freshly prepared engine, the schedule's stretches in turn (each an equal
/// share of the signal), and hashes every sample of output channels 0 and 1.
std::uint64_t outputHash (const Channels& input, double sampleRate, bool carrierEnabled)
{
    const ScopedFftPlanning estimated (FftPlanning::estimated);
    SpectralShifter shifter;
    shifter.prepare (maximumBlockSize, sampleRate);

    const std::size_t total = input[0].size();
    const std::size_t stretchLength = total / schedule().size() + 1;

    halvex::AudioBlock<float> inputBlock;
    halvex::AudioBlock<float> outputBlock;
    inputBlock.resize (numChannels, maximumBlockSize);
    outputBlock.resize (numChannels, maximumBlockSize);

    Hash hash;
    std::size_t position = 0;

    for (std::size_t which = 0; position < total; ++which)
    {
        const std::size_t length = std::min (blockLengths[which % blockLengths.size()], total - position);
        const auto& stretch = schedule()[position / stretchLength];

        shifter.parameters = stretch.parameters;
        shifter.parameters.carrierEnabled = carrierEnabled != stretch.flipsCarrier;

        for (std::size_t channel = 0; channel < numChannels; ++channel)
            std::copy_n (input[channel].begin() + static_cast<std::ptrdiff_t> (position), length, inputBlock.getChannel (channel).data);

        shifter.process ({ inputBlock.channels, length }, { outputBlock.channels, length });

        for (std::size_t channel = 0; channel < SpectralShifter::numMainChannels; ++channel)
            for (std::size_t i = 0; i < length; ++i)
                hash.add (outputBlock.getChannel (channel).data[i]);

        position += length;
    }

    return hash.get();
}

void expectHash (std::uint64_t actual, std::uint64_t expected)
{
    if (! platformMatchesCapture())
        GTEST_SKIP() << "the hashes were captured on another platform; this one gives 0x" << std::hex << actual;

    EXPECT_EQ (actual, expected) << "0x" << std::hex << actual;
}

// ---------------------------------------------------------------------------------------------
// Voice-like signals at every frame length

struct VoiceCase
{
    VectorLibraryLevel flavour;
    double sampleRate;
    bool carrierEnabled;
    std::uint64_t expectedHash;
};

class SpectralShifterOutputHash : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P (SpectralShifterOutputHash, EveryOutputSampleIsAsBefore)
{
    const auto& testCase = GetParam();
    const ScopedVectorLibraryFlavour scope (testCase.flavour);

    // Three quarters of a second: every stretch of the schedule lasts several frames.
    const auto numSamples = static_cast<std::size_t> (0.75 * testCase.sampleRate);
    expectHash (outputHash (voiceWithCarrier (testCase.sampleRate, numSamples), testCase.sampleRate, testCase.carrierEnabled), testCase.expectedHash);
}

// Rebased when the envelope estimation moved to cosine transforms of half the frame: the same
// smoothing, with different rounding in the last bits.
// clang-format off
const VoiceCase voiceCases[] {
    { vectorLibraryPortable,     44100.0, false, 0x1e8e875130a7c63cull },
    { vectorLibraryPortable,     44100.0, true,  0x0fb66495f2aa32a1ull },
    { vectorLibraryPortable,     48000.0, false, 0x906479f6bf43f55full },
    { vectorLibraryPortable,     48000.0, true,  0xfc70d9c96eddcb8full },
    { vectorLibraryPortable,     96000.0, false, 0xd16525900250d02cull },
    { vectorLibraryPortable,     96000.0, true,  0x076c7cb5ca216f2eull },
    { vectorLibraryPortable,    192000.0, false, 0xd8c77a6d7e48a832ull },
    { vectorLibraryPortable,    192000.0, true,  0x24526cdba4f6db58ull },
    { vectorLibraryAccelerated,  44100.0, false, 0x2a839bfa7e2cb7dfull },
    { vectorLibraryAccelerated,  44100.0, true,  0x926342af106e4e6eull },
    { vectorLibraryAccelerated,  48000.0, false, 0x21284ecf99bb3352ull },
    { vectorLibraryAccelerated,  48000.0, true,  0x928e7320b893195bull },
    { vectorLibraryAccelerated,  96000.0, false, 0xc3d3e7a2d90d44c1ull },
    { vectorLibraryAccelerated,  96000.0, true,  0xf676bcb3e5b24c96ull },
    { vectorLibraryAccelerated, 192000.0, false, 0x5da95fd4bb5fc63cull },
    { vectorLibraryAccelerated, 192000.0, true,  0x55224b7826083a18ull },
};
// clang-format on

std::string voiceCaseName (const ::testing::TestParamInfo<VoiceCase>& info)
{
    return flavourName (info.param.flavour) + "_" + std::to_string (static_cast<int> (info.param.sampleRate))
           + (info.param.carrierEnabled ? "_carrierOn" : "_carrierOff");
}

INSTANTIATE_TEST_SUITE_P (Cases, SpectralShifterOutputHash, ::testing::ValuesIn (voiceCases), voiceCaseName);
} // namespace
