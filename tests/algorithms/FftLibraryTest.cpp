/*
 * Checks the low-level FFT entry points reached through vectorFunctionTable, for both the portable
 * and the accelerated flavour. The helpers translate between a flavour's packed spectrum and plain
 * complex bins through realIndex and imagIndex. This lets every test compare against a direct DFT,
 * or against the other flavour, without knowing the packing. Instance ties creation to
 * destruction, and the flavour installed at creation must still be installed when the instance is
 * destroyed, because destroying through the other flavour is refused. Further tests cover window
 * tables, split transforms, alignment, allocation failure, threads and the FFTW planning mode of
 * the accelerated flavour.
 */
#include "ChvxfFFT_If.h"
#include "DftReference.h"
#include "FlavourTestSupport.h"
#include "ScopedMemoryHooks.h"
#include "TestSignals.h"

#include "Algorithms/VectorLibrary.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Output buffers are filled with this value before a call, so any entry the call leaves untouched
// can be told apart from a computed result.
constexpr float sentinel = -12345.0f;

/// An FFT instance of the installed flavour, destroyed through the same flavour.
struct Instance
{
    // The creation status is kept in result rather than asserted here, so each test decides
    // whether a refusal is a failure; after a refusal fft may be null.
    Instance (int blockSize, int zeroPadFactor, int windowType)
        : result (vectorFunctionTable.fftCreateInstance (&fft, blockSize, zeroPadFactor, windowType))
    {
    }

    ~Instance()
    {
        // Only an instance that creation handed out is destroyed. Objects are destroyed in reverse
        // order, so an Instance declared after a ScopedVectorLibraryFlavour is destroyed while
        // that flavour is still installed.
        if (fft != nullptr)
            vectorFunctionTable.fftDestroyInstance (&fft);
    }

    // Copying is removed so that each created instance is destroyed exactly once.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    ChvxfFFT_If* fft = nullptr;
    int result;
};

// Turns an int index, from a loop or from the flavour's index functions, into the unsigned type
// that vector subscripts take.
std::size_t at (int index)
{
    return static_cast<std::size_t> (index);
}

/// Bin k of a packed spectrum of `size` floats, read where the installed flavour puts it; the
/// Nyquist value is entry 0's imaginary part.
std::complex<double> readBin (const std::vector<float>& packed, int k)
{
    // The packed array holds N floats for N/2+1 bins, so half is both N/2 and the number of the
    // Nyquist bin; with 64 floats, half is 32.
    const int half = static_cast<int> (packed.size()) / 2;

    // DC and Nyquist are real for a real input, so each is read from a single float and given a
    // zero imaginary part.
    if (k == 0)
        return { packed[at (vectorFunctionTable.realIndex (0))], 0.0 };

    if (k == half)
        return { packed[at (vectorFunctionTable.imagIndex (0, half))], 0.0 };

    return { packed[at (vectorFunctionTable.realIndex (k))], packed[at (vectorFunctionTable.imagIndex (k, half))] };
}

/// A packed spectrum in the installed flavour's order from bins 0 to N/2.
std::vector<float> packBins (const std::vector<std::complex<double>>& bins)
{
    // bins holds N/2+1 entries, so half is N/2 and the packed array gets N floats: 33 bins give
    // half = 32 and 64 floats. Only the real parts of DC and Nyquist are stored, matching what
    // readBin reads back.
    const int half = static_cast<int> (bins.size()) - 1;
    std::vector<float> packed (at (2 * half));
    packed[at (vectorFunctionTable.realIndex (0))] = static_cast<float> (bins.front().real());
    packed[at (vectorFunctionTable.imagIndex (0, half))] = static_cast<float> (bins.back().real());

    // Bins 1 to half-1 carry both parts; the two purely real bins are written above.
    for (int k = 1; k < half; ++k)
    {
        packed[at (vectorFunctionTable.realIndex (k))] = static_cast<float> (bins[at (k)].real());
        packed[at (vectorFunctionTable.imagIndex (k, half))] = static_cast<float> (bins[at (k)].imag());
    }

    return packed;
}

// The output is sized to fftSize floats and filled with sentinel first, so a forward that skips an
// entry shows up in the comparison.
std::vector<float> forwardOf (ChvxfFFT_If& fft, const std::vector<float>& frame)
{
    std::vector<float> packed (at (fft.fftSize), sentinel);
    fft.forward (packed.data(), frame.data());
    return packed;
}

// Transforms against the direct DFT, for every flavour, size and zero padding ------------------

using TransformCase = std::tuple<VectorLibraryLevel, int, int>;

// Each transform case runs with its chosen flavour installed for the whole test body.
class FftLibraryTransforms : public ::testing::TestWithParam<TransformCase>
{
protected:
    void SetUp() override { selectVectorLibraryFlavour (std::get<0> (GetParam())); }
    // Restores the accelerated flavour for later tests; any Instance from the body has already
    // been destroyed by then, through the flavour that made it.
    void TearDown() override { selectVectorLibraryFlavour (vectorLibraryAccelerated); }

    int blockSize() const { return std::get<1> (GetParam()); }
    int zeroPadFactor() const { return std::get<2> (GetParam()); }
};

TEST_P (FftLibraryTransforms, ForwardIsThePlainDftOfTheZeroPaddedBlock)
{
    Instance instance (blockSize(), zeroPadFactor(), 0);
    ASSERT_EQ (instance.result, 0);
    // fftSize is the block length times the zero padding factor; for example, 256 x 2 = 512.
    ASSERT_EQ (instance.fft->fftSize, blockSize() * zeroPadFactor());

    const auto block = testsignals::noise (at (blockSize()), 7u, 1.0f);
    // Only blockSize samples are handed to forward. The reference DFT is taken of the block
    // followed by zeros up to fftSize, which is what the zero padding should amount to.
    auto padded = block;
    padded.resize (at (instance.fft->fftSize), 0.0f);
    const auto expected = dft::forward (padded);

    const auto packed = forwardOf (*instance.fft, block);
    // The allowed error comes from dft::roundingBound, using the length and the input norm instead
    // of a fixed number, so one test serves lengths from 4 to 8192.
    const double tolerance = dft::roundingBound (padded.size(), dft::norm (block));

    // Bins 0 to fftSize/2 inclusive are every independent bin of a real input; the remaining bins
    // are their conjugates.
    for (int k = 0; k <= instance.fft->fftSize / 2; ++k)
    {
        const auto bin = readBin (packed, k);
        ASSERT_NEAR (bin.real(), expected[at (k)].real(), tolerance) << "bin " << k;
        ASSERT_NEAR (bin.imag(), expected[at (k)].imag(), tolerance) << "bin " << k;
    }
}

TEST_P (FftLibraryTransforms, InverseGivesTheLengthTimesTheFirstBlockOfTheFrame)
{
    Instance instance (blockSize(), zeroPadFactor(), 0);
    ASSERT_EQ (instance.result, 0);
    const int size = instance.fft->fftSize;

    // Any spectrum will do: the conjugate-symmetric spectrum of a noise frame of the full length.
    const auto frame = testsignals::noise (at (size), 11u, 1.0f);
    auto bins = dft::forward (frame);
    const auto packed = packBins (bins);
    for (int k = 0; k <= size / 2; ++k)
        bins[at (k)] = readBin (packed, k); // the float spectrum the transform actually sees
    const auto expected = dft::inverse (bins);

    // A copy taken before the call, to show that inverse leaves its spectrum argument unchanged.
    const auto input = packed;
    // One float more than fftSize, all set to sentinel: everything from blockSize onwards,
    // including one element past a full-length output, must stay untouched.
    std::vector<float> output (at (size) + 1, sentinel);
    instance.fft->inverse (output.data(), packed.data());

    EXPECT_EQ (packed, input) << "the spectrum is not changed";
    const double tolerance = dft::roundingBound (at (size), dft::norm (packed));

    // Only the first blockSize samples of the fftSize-long result are returned; with block 8 and
    // padding 2, samples 0 to 7 of 16 are compared.
    for (int i = 0; i < blockSize(); ++i)
        ASSERT_NEAR (output[at (i)], expected[at (i)], tolerance) << "sample " << i;

    for (int i = blockSize(); i <= size; ++i)
        ASSERT_EQ (output[at (i)], sentinel) << "only blockSize samples are written, sample " << i;
}

std::string transformCaseName (const ::testing::TestParamInfo<TransformCase>& transformCase)
{
    // Builds the flavour name followed by the block size and padding, for example _1024_pad2 for
    // block 1024 with padding 2, so every generated test gets a distinct name.
    const auto [flavour, block, padding] = transformCase.param;
    return flavourName (flavour) + "_" + std::to_string (block) + "_pad" + std::to_string (padding);
}

// Two flavours, eleven block sizes and two padding factors give 44 cases; the smallest size, 4, is
// the least that creation accepts.
INSTANTIATE_TEST_SUITE_P (FlavoursSizesPadding,
                          FftLibraryTransforms,
                          ::testing::Combine (::testing::Values (vectorLibraryPortable, vectorLibraryAccelerated),
                                              ::testing::Values (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096),
                                              ::testing::Values (1, 2)),
                          transformCaseName);

// Instance behaviour, once per flavour ----------------------------------------------------------

class FftLibrary : public FlavourTest
{
};

TEST_P (FftLibrary, CreationAcceptsPowerOfTwoSizesFromFourOnly)
{
    struct SizeCase
    {
        int blockSize;
        int zeroPadFactor;
        int expectedFftSize; // 0: refused
    };

    // Accepted cases show fftSize = block x padding, for example 4 x 8 = 32. The refused cases
    // cover sizes under four, non-powers of two, non-positive values, and padding factors that are
    // zero, negative or not a power of two.
    const SizeCase cases[] {
        { 1024, 1, 1024 }, { 1024, 2, 2048 }, { 4, 1, 4 }, { 4, 8, 32 },
        { 2, 1, 0 }, { 12, 1, 0 }, { 0, 1, 0 }, { -4, 1, 0 }, { 96, 1, 0 },
        { 1024, 0, 0 }, { 1024, 3, 0 }, { 1024, -2, 0 },
        { 1 << 20, 1 << 20, 0 }, // N would not fit a 32-bit count
    };

    for (const auto& sizeCase : cases)
    {
        SCOPED_TRACE (::testing::Message() << sizeCase.blockSize << " x " << sizeCase.zeroPadFactor);
        // A non-null pointer that is not an instance, so a refusal that left the output untouched
        // would be caught by the check that it becomes null.
        static unsigned char notAnInstance;
        auto* fft = reinterpret_cast<ChvxfFFT_If*> (&notAnInstance);
        const int result = vectorFunctionTable.fftCreateInstance (&fft, sizeCase.blockSize, sizeCase.zeroPadFactor, 0);

        if (sizeCase.expectedFftSize == 0)
        {
            EXPECT_EQ (result, fftErrorUnsupported);
            EXPECT_EQ (fft, nullptr);
            continue;
        }

        ASSERT_EQ (result, 0);
        ASSERT_NE (fft, nullptr);
        EXPECT_EQ (fft->fftSize, sizeCase.expectedFftSize);
        EXPECT_EQ (fft->blockSize, sizeCase.blockSize);
        // A successful destroy returns 0 and clears the caller's pointer.
        EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), 0);
        EXPECT_EQ (fft, nullptr);
    }

    // A null place for the result is refused with the same code as an unusable size.
    EXPECT_EQ (vectorFunctionTable.fftCreateInstance (nullptr, 1024, 1, 0), fftErrorUnsupported);
}

TEST_P (FftLibrary, DestroyRefusesNullAndASecondDestroy)
{
    ChvxfFFT_If* fft = nullptr;
    EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), fftErrorUnsupported);
    EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (nullptr), fftErrorUnsupported);

    ASSERT_EQ (vectorFunctionTable.fftCreateInstance (&fft, 64, 1, 0), 0);
    EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), 0);
    EXPECT_EQ (fft, nullptr);
    // The first destroy cleared the pointer, so the second one sees null and is refused.
    EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), fftErrorUnsupported);
}

TEST_P (FftLibrary, UnitImpulseAndConstantFramesGiveFlatAndDcOnlySpectra)
{
    Instance instance (1024, 1, 0);
    ASSERT_EQ (instance.result, 0);

    // An impulse at sample 0 should give 1 in every bin; a constant 1 should give N = 1024 at DC
    // and zero everywhere else.
    std::vector<float> impulse (1024, 0.0f);
    impulse[0] = 1.0f;
    const auto impulseSpectrum = forwardOf (*instance.fft, impulse);

    const auto constantSpectrum = forwardOf (*instance.fft, std::vector<float> (1024, 1.0f));

    for (int k = 0; k <= 512; ++k)
    {
        SCOPED_TRACE (k);
        // Compared exactly, with no tolerance, unlike the constant frame below.
        EXPECT_EQ (readBin (impulseSpectrum, k), std::complex<double> (1.0, 0.0));

        // Rounding in the twiddles may leave residues of a few epsilons of N on bins other than DC.
        const auto bin = readBin (constantSpectrum, k);
        EXPECT_NEAR (bin.real(), k == 0 ? 1024.0 : 0.0, 1e-4);
        EXPECT_NEAR (bin.imag(), 0.0, 1e-4);
    }
}

TEST_P (FftLibrary, ForwardInPlaceEqualsForwardIntoAnotherArray)
{
    // Window type 2, so the in-place path also runs with a window applied.
    Instance instance (256, 1, 2);
    ASSERT_EQ (instance.result, 0);

    auto frame = testsignals::noise (256, 3u, 1.0f);
    const auto expected = forwardOf (*instance.fft, frame);
    // The same pointer serves as input and output, and the result must match the out-of-place one
    // bit for bit.
    instance.fft->forward (frame.data(), frame.data());

    EXPECT_EQ (frame, expected);
}

TEST_P (FftLibrary, ResultsDoNotDependOnWhereTheArraysLie)
{
    // Every offset within 16 bytes, the alignment that vectorised transforms may depend on, for the
    // frame, the spectrum and the frame returned, and transforms in place: always the same values.
    constexpr int size = 256;
    // Offsets of 0 to 3 floats, that is 0 to 12 bytes, cover every 4-byte-aligned start inside one
    // 16-byte span.
    constexpr std::size_t slack = 4;

    for (const int windowType : { 0, 2 })
    {
        SCOPED_TRACE (windowType);
        Instance instance (size, 1, windowType);
        ASSERT_EQ (instance.result, 0);

        const auto frame = testsignals::noise (size, 17u, 1.0f);
        // Reference results computed at the vectors' own addresses; every shifted call below must
        // equal them exactly.
        const auto spectrum = forwardOf (*instance.fft, frame);
        std::vector<float> returned (size);
        instance.fft->inverse (returned.data(), spectrum.data());

        for (std::size_t inputOffset = 0; inputOffset < slack; ++inputOffset)
            for (std::size_t outputOffset = 0; outputOffset < slack; ++outputOffset)
            {
                SCOPED_TRACE (::testing::Message() << "offsets " << inputOffset << ", " << outputOffset);
                std::vector<float> input (size + slack);
                std::vector<float> output (size + slack);

                std::copy (frame.begin(), frame.end(), input.begin() + static_cast<std::ptrdiff_t> (inputOffset));
                instance.fft->forward (output.data() + outputOffset, input.data() + inputOffset);
                ASSERT_TRUE (std::equal (spectrum.begin(), spectrum.end(), output.begin() + static_cast<std::ptrdiff_t> (outputOffset)));

                // In place at the shifted start, overwriting the copied frame with its spectrum,
                // which the inverse below then reads.
                instance.fft->forward (input.data() + inputOffset, input.data() + inputOffset);
                ASSERT_TRUE (std::equal (spectrum.begin(), spectrum.end(), input.begin() + static_cast<std::ptrdiff_t> (inputOffset)));

                // The inverse reads the spectrum made in place and must give the same floats as
                // the unshifted inverse.
                instance.fft->inverse (output.data() + outputOffset, input.data() + inputOffset);
                ASSERT_TRUE (std::equal (returned.begin(), returned.end(), output.begin() + static_cast<std::ptrdiff_t> (outputOffset)));
            }
    }
}

TEST_P (FftLibrary, SplitTransformsMoveTheRequestedBinsAndCountTheRestAsZero)
{
    constexpr int size = 64;
    constexpr int half = size / 2;
    Instance instance (size, 1, 0);
    ASSERT_EQ (instance.result, 0);

    const auto frame = testsignals::noise (at (size), 31u, 1.0f);
    const auto packed = forwardOf (*instance.fft, frame);
    // 3/8 is exact in binary, so multiplying a bin by it rounds only once.
    constexpr float scale = 0.375f;

    // None, DC alone, some, all complex bins, and every bin with Nyquist.
    for (const int numBins : { 0, 1, 9, half, half + 1 })
    {
        SCOPED_TRACE (numBins);
        // N/2+1 = 33 slots, filled with sentinel so that bins past numBins can be shown to be
        // unwritten.
        std::vector<float> re (at (half + 1), sentinel);
        std::vector<float> im (at (half + 1), sentinel);
        instance.fft->forwardSplit (re.data(), im.data(), frame.data(), numBins);

        std::vector<std::complex<double>> kept (at (half + 1));

        for (int k = 0; k <= half; ++k)
        {
            // forwardSplit writes only bins 0 to numBins-1; with numBins = 9, bins 9 to 32 keep
            // the sentinel.
            if (k >= numBins)
            {
                EXPECT_EQ (re[at (k)], sentinel) << "bin " << k;
                EXPECT_EQ (im[at (k)], sentinel) << "bin " << k;
                continue;
            }

            const auto expected = readBin (packed, k);
            // The split output must hold exactly the floats of the packed forward, Nyquist
            // included when numBins is half+1.
            EXPECT_EQ (re[at (k)], static_cast<float> (expected.real())) << "bin " << k;
            EXPECT_EQ (im[at (k)], static_cast<float> (expected.imag())) << "bin " << k;
            // Scaling in float before widening reproduces the float product re x scale, so the two
            // inverses can be compared with EXPECT_EQ; bins that are not reached stay zero from
            // kept's construction.
            kept[at (k)] = { static_cast<double> (re[at (k)] * scale), static_cast<double> (im[at (k)] * scale) };
        }

        // Whatever lies past numBins counts as 0, and the scale is applied to the rest.
        std::vector<float> fromSplit (at (size));
        instance.fft->inverseSplit (fromSplit.data(), re.data(), im.data(), scale, numBins);

        std::vector<float> fromPacked (at (size));
        instance.fft->inverse (fromPacked.data(), packBins (kept).data());
        EXPECT_EQ (fromSplit, fromPacked);
    }
}

TEST_P (FftLibrary, InverseOfForwardIsTheLengthTimesTheFrame)
{
    for (const int zeroPadFactor : { 1, 2 })
    {
        SCOPED_TRACE (zeroPadFactor);
        Instance instance (512, zeroPadFactor, 0);
        ASSERT_EQ (instance.result, 0);

        const auto frame = testsignals::noise (512, 21u, 1.0f);
        const auto spectrum = forwardOf (*instance.fft, frame);
        std::vector<float> output (512);
        instance.fft->inverse (output.data(), spectrum.data());

        const double size = instance.fft->fftSize;
        // Twice the single-transform bound, because the result has gone through both forward and
        // inverse.
        const double tolerance = 2.0 * dft::roundingBound (at (instance.fft->fftSize), dft::norm (spectrum));

        // The expected value is fftSize times the frame, for example 1024 x frame[i] with padding
        // 2; only the first 512 samples are produced.
        for (std::size_t i = 0; i < frame.size(); ++i)
            ASSERT_NEAR (output[i], size * frame[i], tolerance) << "sample " << i;
    }
}

TEST_P (FftLibrary, WindowTypesFillTheirTables)
{
    constexpr int blockSize = 8;
    // pi is written to double precision here; the 1e-6 tolerance on float tables is far larger
    // than the difference.
    constexpr double pi = 3.14159265358979;

    struct WindowCase
    {
        int windowType;
        double (*value) (int i);
    };

    // With blockSize 8, types 1 and 2 divide by 9 and leave out zero end points, while types 3 to
    // 6 divide by 7 and reach i = 0 and i = 7 exactly. Type 7 is all zero.
    const WindowCase cases[] {
        { 0, [] (int) { return 1.0; } },
        { 1, [] (int i) { return std::sin (pi * (i + 1) / (blockSize + 1)); } },
        { 2, [] (int i) { return 0.5 * (1.0 - std::cos (2.0 * pi * (i + 1) / (blockSize + 1))); } },
        { 3, [] (int i) { return 0.54 - 0.46 * std::cos (2.0 * pi * i / (blockSize - 1)); } },
        { 4, [] (int i) { return 0.42 - 0.5 * std::cos (2.0 * pi * i / (blockSize - 1)) + 0.08 * std::cos (4.0 * pi * i / (blockSize - 1)); } },
        { 5, [] (int i) { return 2.0 * std::min (i, blockSize - 1 - i) / (blockSize - 1); } },
        { 6, [] (int i) { const double r = 2.0 * std::min (i, blockSize - 1 - i) / (blockSize - 1); return r * r; } },
        { 7, [] (int) { return 0.0; } },
        { 99, [] (int) { return 0.0; } }, // no table: the window stays as allocated, which is zeroed
    };

    for (const auto& windowCase : cases)
    {
        SCOPED_TRACE (windowCase.windowType);
        Instance instance (blockSize, 1, windowCase.windowType);
        ASSERT_EQ (instance.result, 0);

        // window is read as a plain array of at least blockSize values.
        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR (instance.fft->window[i], windowCase.value (i), 1e-6) << "index " << i;
    }
}

TEST_P (FftLibrary, TheWindowIsAppliedOnlyWhenTheTypeIsNotZero)
{
    const std::vector<float> ones (64, 1.0f);

    // Type 7 starts at zero and makes every spectrum zero until a window is installed.
    Instance installedLater (64, 1, 7);
    ASSERT_EQ (installedLater.result, 0);
    // Noise times a zero window is zero, so all 64 floats of the spectrum are exactly 0.
    EXPECT_EQ (forwardOf (*installedLater.fft, testsignals::noise (64, 1u, 1.0f)), std::vector<float> (64, 0.0f));

    // An installed window shapes the frame: DC becomes the window's sum.
    std::vector<float> ramp (64);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i) / 64.0f;
    installedLater.fft->setWindow (ramp.data());
    // DC of a ones frame is the sum of i/64 for i = 0 to 63, that is 63 x 64 / 2 / 64 = 31.5.
    EXPECT_FLOAT_EQ (static_cast<float> (readBin (forwardOf (*installedLater.fft, ones), 0).real()), 31.5f);

    // Passing null returns this type-7 instance to an all-zero window, so the ones frame
    // transforms to zero again.
    installedLater.fft->setWindow (nullptr);
    EXPECT_EQ (forwardOf (*installedLater.fft, ones), std::vector<float> (64, 0.0f));

    // Type 0 ignores any window it is given.
    Instance rectangular (64, 1, 0);
    ASSERT_EQ (rectangular.result, 0);
    rectangular.fft->setWindow (nullptr);
    // An unwindowed ones frame has DC exactly 64, whatever setWindow was given.
    EXPECT_EQ (readBin (forwardOf (*rectangular.fft, ones), 0).real(), 64.0);
}

/// Counts the library's allocations and fails the one with a chosen number.
struct FailingAllocator
{
    // allocationsLeft is how many more allocations may succeed. blocksAlive is allocations minus
    // releases, which must be back at 0 once an instance is gone or its creation has failed.
    static inline int allocationsLeft = 0;
    static inline int blocksAlive = 0;

    static void* allocate (std::size_t bytes, std::size_t)
    {
        // Post-decrement: with allocationsLeft = 2, the first two calls succeed and the third and
        // later ones return null. The alignment argument is ignored.
        if (allocationsLeft-- <= 0)
            return nullptr;

        ++blocksAlive;
        return std::malloc (bytes);
    }

    static void release (void* pointer)
    {
        --blocksAlive;
        std::free (pointer);
    }
};

TEST_P (FftLibrary, RunningOutOfMemoryReleasesThePartialInstanceAndThrows)
{
    // Library allocations go through FailingAllocator only while scope exists.
    const ScopedMemoryHooks scope (FailingAllocator::allocate, FailingAllocator::release);
    bool created = false;

    // Fail the first, second, ... allocation of a creation until one succeeds.
    for (int allowed = 0; allowed < 10 && ! created; ++allowed)
    {
        SCOPED_TRACE (allowed);
        // allowed is the number of allocations that succeed before one fails. The loop stops at
        // the first count with which creation completes, and the test fails if ten are not enough.
        FailingAllocator::allocationsLeft = allowed;
        FailingAllocator::blocksAlive = 0;
        ChvxfFFT_If* fft = nullptr;

        try
        {
            created = vectorFunctionTable.fftCreateInstance (&fft, 256, 2, 1) == 0;
            EXPECT_TRUE (created);
            // A created instance must hold memory from the hooks, which shows that the hooks are
            // in its allocation path.
            EXPECT_GT (FailingAllocator::blocksAlive, 0);
            EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), 0);
        }
        catch (const std::bad_alloc&)
        {
            // A failed creation throws std::bad_alloc and must leave the output pointer null.
            EXPECT_EQ (fft, nullptr);
        }

        EXPECT_EQ (FailingAllocator::blocksAlive, 0) << "everything allocated is released";
    }

    EXPECT_TRUE (created);
}

TEST_P (FftLibrary, TransformsTakeNoMemoryFromTheLibrary)
{
    Instance instance (512, 2, 2);
    ASSERT_EQ (instance.result, 0);
    const auto frame = testsignals::noise (512, 6u, 1.0f);
    std::vector<float> spectrum (1024);
    std::vector<float> output (512);

    const ScopedMemoryHooks scope (FailingAllocator::allocate, FailingAllocator::release);
    // From here every allocation through the hooks returns null, so forward and inverse must run
    // without asking for memory.
    FailingAllocator::allocationsLeft = 0;

    for (int round = 0; round < 2; ++round) // the portable kernel builds its tables in the first
    {
        EXPECT_NO_THROW (instance.fft->forward (spectrum.data(), frame.data()));
        EXPECT_NO_THROW (instance.fft->inverse (output.data(), spectrum.data()));
    }
}

TEST_P (FftLibrary, InstancesAreMadeAndUsedOnSeveralThreadsAtOnce)
{
    // Plans are made and destroyed under one lock; each thread's instances are its own.
    std::vector<std::thread> threads;
    // One failure counter per thread, each written only by its own thread, so no locking is
    // needed; the counters are read after join.
    std::vector<int> failures (4, 0);

    for (std::size_t t = 0; t < failures.size(); ++t)
    {
        threads.emplace_back ([t, &failures]
        {
            for (int round = 0; round < 20; ++round)
            {
                // Block sizes cycle through 64, 128, 256 and 512, offset per thread so that
                // threads work on different lengths at the same moment; padding alternates between
                // 1 and 2.
                const int blockSize = 64 << ((round + static_cast<int> (t)) % 4);
                Instance instance (blockSize, 1 + round % 2, 0);

                if (instance.result != 0)
                {
                    ++failures[t];
                    continue;
                }

                std::vector<float> impulse (at (blockSize), 0.0f);
                impulse[0] = 1.0f;
                const auto spectrum = forwardOf (*instance.fft, impulse);

                // An impulse gives exactly 1 in every bin; bin 5 exists even in the smallest case,
                // 64 samples.
                if (readBin (spectrum, 5) != std::complex<double> (1.0, 0.0))
                    ++failures[t];
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures, std::vector<int> (4, 0));
}

INSTANTIATE_FOR_EVERY_FLAVOUR (FftLibrary);

// Across flavours ------------------------------------------------------------------------------

TEST (FftLibraryFlavours, DestroyingAnInstanceOfTheOtherFlavourIsRefusedAndKeepsItAlive)
{
    // Each flavour creates once while the other tries to destroy.
    for (const auto& [creator, destroyer] : { std::pair { vectorLibraryPortable, vectorLibraryAccelerated },
                                             std::pair { vectorLibraryAccelerated, vectorLibraryPortable } })
    {
        const ScopedVectorLibraryFlavour scope (creator);
        ChvxfFFT_If* fft = nullptr;
        ASSERT_EQ (vectorFunctionTable.fftCreateInstance (&fft, 16, 1, 0), 0);

        selectVectorLibraryFlavour (destroyer);
        EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), fftErrorUnsupported);
        // The refusal leaves the caller's pointer as it was.
        ASSERT_NE (fft, nullptr);

        // Back under the creating flavour, the instance must still transform and then be destroyed
        // normally.
        selectVectorLibraryFlavour (creator);
        std::vector<float> impulse (16, 0.0f);
        impulse[0] = 1.0f;
        EXPECT_EQ (readBin (forwardOf (*fft, impulse), 3), std::complex<double> (1.0, 0.0)) << "still usable";
        EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), 0);
    }
}

TEST (FftLibraryFlavours, BothFlavoursGiveTheSameBinsAndFramesForTheSameInput)
{
    // 2048 samples with padding 2 give fftSize 4096 and 2049 bins, read into plain complex values
    // so the two packings compare directly.
    const auto frame = testsignals::noise (2048, 1234u, 1.0f);
    std::vector<std::vector<std::complex<double>>> spectra;
    std::vector<std::vector<float>> frames;

    for (const auto flavour : { vectorLibraryPortable, vectorLibraryAccelerated })
    {
        const ScopedVectorLibraryFlavour scope (flavour);
        Instance instance (2048, 2, 2);
        ASSERT_EQ (instance.result, 0);

        const auto packed = forwardOf (*instance.fft, frame);
        spectra.emplace_back();
        for (int k = 0; k <= 2048; ++k)
            spectra.back().push_back (readBin (packed, k));

        frames.emplace_back (2048);
        // The inverse returns the first 2048 of the 4096 samples.
        instance.fft->inverse (frames.back().data(), packed.data());
    }

    // Both are within rounding of the exact transform, so within twice that of each other.
    const double spectrumTolerance = 2.0 * dft::roundingBound (4096, dft::norm (frame));

    for (std::size_t k = 0; k < spectra[0].size(); ++k)
    {
        ASSERT_NEAR (spectra[0][k].real(), spectra[1][k].real(), spectrumTolerance) << "bin " << k;
        ASSERT_NEAR (spectra[0][k].imag(), spectra[1][k].imag(), spectrumTolerance) << "bin " << k;
    }

    const double frameTolerance = 4.0 * dft::roundingBound (4096, dft::norm (frame) * 64.0);

    for (std::size_t i = 0; i < frames[0].size(); ++i)
        ASSERT_NEAR (frames[0][i], frames[1][i], frameTolerance) << "sample " << i;
}

// Measured plans are chosen by timing, so two plannings of one length could choose differently
// and round differently; instances share one plan per length instead, and the choice is kept as
// wisdom so that the next process on this machine makes the same one.
TEST (FftLibraryPlanning, InstancesOfOneLengthGiveTheSameBitsWhenEverTheyAreMade)
{
    const ScopedVectorLibraryFlavour accelerated (vectorLibraryAccelerated);
    // The accelerated flavour is expected to start in measured planning; otherwise this test would
    // not exercise measured plans.
    ASSERT_EQ (getFftPlanning(), FftPlanning::measured);

    for (const int size : { 1024, 4096 })
    {
        SCOPED_TRACE (size);
        const auto frame = testsignals::noise (at (size), 23u, 1.0f);
        std::vector<std::vector<float>> spectra;
        std::vector<std::vector<float>> frames;

        // One after the other, and two alive at once.
        for (int round = 0; round < 2; ++round)
        {
            // Both instances are made before either is destroyed, so they exist together; the
            // second round makes them again after the first round's have gone.
            Instance first (size, 1, 0);
            Instance second (size, 1, 0);
            ASSERT_EQ (first.result, 0);
            ASSERT_EQ (second.result, 0);

            for (auto* fft : { first.fft, second.fft })
            {
                spectra.push_back (forwardOf (*fft, frame));
                frames.emplace_back (at (size));
                fft->inverse (frames.back().data(), spectra.back().data());
            }
        }

        // Four spectra and four frames per size, each compared bit for bit with the first.
        for (std::size_t i = 1; i < spectra.size(); ++i)
        {
            EXPECT_EQ (spectra[i], spectra[0]) << "instance " << i;
            EXPECT_EQ (frames[i], frames[0]) << "instance " << i;
        }
    }
}

TEST (FftLibraryPlanning, MeasuredPlansAreKeptAsWisdomInTheConfigurationFolder)
{
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");

    // Run by hand without the suite's environment, the file would land in the user's own folder.
    if (configHome == nullptr)
        GTEST_SKIP() << "XDG_CONFIG_HOME is not set (the test suite sets it)";

    const ScopedVectorLibraryFlavour accelerated (vectorLibraryAccelerated);
    // Creating an accelerated instance is what is expected to leave the wisdom file in place.
    Instance instance (512, 1, 0);
    ASSERT_EQ (instance.result, 0);

    const std::string wisdomFile = std::string (configHome) + "/halvex/QUORAL/fftw-wisdom";
    // fftwf_import_wisdom_from_filename returns 1 when it reads the file successfully, which shows
    // the file exists and holds wisdom that FFTW accepts.
    EXPECT_EQ (fftwf_import_wisdom_from_filename (wisdomFile.c_str()), 1) << wisdomFile;
}

TEST (FftLibraryPlanning, EstimatedAndMeasuredPlansAgreeToRounding)
{
    const ScopedVectorLibraryFlavour accelerated (vectorLibraryAccelerated);
    constexpr int size = 2048;
    const auto frame = testsignals::noise (at (size), 29u, 1.0f);

    // The planning mode in force at creation decides each instance's plan, so it is switched
    // between the two constructions and left at measured afterwards.
    setFftPlanning (FftPlanning::estimated);
    Instance estimated (size, 1, 0);
    setFftPlanning (FftPlanning::measured);
    Instance measured (size, 1, 0);
    ASSERT_EQ (estimated.result, 0);
    ASSERT_EQ (measured.result, 0);

    const auto estimatedSpectrum = forwardOf (*estimated.fft, frame);
    const auto measuredSpectrum = forwardOf (*measured.fft, frame);
    // Both instances use the same flavour and so the same packing, which lets the floats be
    // compared index by index.
    const double tolerance = 4.0 * dft::roundingBound (at (size), dft::norm (frame));

    for (std::size_t i = 0; i < estimatedSpectrum.size(); ++i)
        ASSERT_NEAR (estimatedSpectrum[i], measuredSpectrum[i], tolerance) << "float " << i;
}

TEST (FftLibraryFlavours, Log2CeilRoundsUp)
{
    // log2Ceil gives the smallest e with 2^e >= n; for example, 1000 gives 10 because 2^10 = 1024.
    // 1 and anything below it give 0.
    const std::pair<int, int> cases[] { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 1000, 10 }, { 1024, 10 }, { 1025, 11 }, { 0, 0 }, { -5, 0 } };

    for (const auto& [n, expected] : cases)
        EXPECT_EQ (ChvxfFFT_If::log2Ceil (n), expected) << n;
}
} // namespace
