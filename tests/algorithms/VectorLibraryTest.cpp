/*
 * Tests the table of vector slots that the vector library installs: which flavour is in place and
 * when a call refills the table, how each flavour's slots behave, and whether the two flavours
 * agree. Parameterised tests call slots through the global vectorFunctionTable, so every slot call
 * uses whichever flavour is installed at that moment. Results are compared bit for bit with
 * sameResult, or within a stated tolerance through ulpDistance. awkwardValues feeds the
 * element-wise and cross-flavour cases with special values and noise of many scales. SplitSpectrum
 * builds packed spectra whose bins the spectrum tests read back through the table's index slots.
 */
#include "FlavourTestSupport.h"
#include "TestSignals.h"

#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Written into outputs before a call, so an entry that still holds it was never written by the
// slot.
constexpr float sentinel = -777.0f;

std::size_t at (int index)
{
    // Turns an int bin or index into a vector subscript, since the spectrum helpers work in int.
    return static_cast<std::size_t> (index);
}

int count (const std::vector<float>& values)
{
    // Slots take int counts, so sizes are narrowed here; every vector in this file is far below
    // the int range.
    return static_cast<int> (values.size());
}

/// Equal as results: both NaN, or equal values with the same sign (so -0 and +0 differ).
bool sameResult (float a, float b)
{
    // NaN never compares equal, so it is matched only against another NaN.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);

    return a == b && std::signbit (a) == std::signbit (b);
}

/// Distance in units in the last place between two finite floats of any sign.
std::int64_t ulpDistance (float a, float b)
{
    const auto ordered = [] (float value)
    {
        const auto bits = static_cast<std::int64_t> (std::bit_cast<std::uint32_t> (value));
        // Maps bit patterns onto one ordered integer line: positive floats keep their bits, and
        // negatives map to zero or below, so -0 (0x80000000) and +0 both give 0. Example: the
        // smallest positive subnormal gives 1 and its negative gives -1, a distance of 2.
        return bits < 0x80000000LL ? bits : 0x80000000LL - bits;
    };

    const auto difference = ordered (a) - ordered (b);
    return difference < 0 ? -difference : difference;
}

/// Values that reach every special case of float arithmetic, then seeded noise of all scales;
/// the length is not a multiple of any vector width, so tails run too.
std::vector<float> awkwardValues()
{
    std::vector<float> values { 0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, notANumber, 1e-40f, -1e-40f,
                                std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::min(), 1e-24f, 88.0f, -90.0f, 100.0f, -110.0f, 0.5f };
    // Scales the noise by 2^(i % 40 - 20), from 2^-20 up to 2^19, so values of many magnitudes
    // meet the slots.
    const auto noise = testsignals::noise (1000, 77u, 1.0f);

    for (std::size_t i = 0; i < noise.size(); ++i)
        values.push_back (noise[i] * std::ldexp (1.0f, static_cast<int> (i % 40) - 20));

    return values;
}

// Installation ---------------------------------------------------------------------------------

bool sameTable (const VectorFunctionTable& a, const VectorFunctionTable& b)
{
    // Compares the two tables byte for byte, so every slot pointer must match, not only the slots
    // that are named.
    return std::memcmp (&a, &b, sizeof (VectorFunctionTable)) == 0;
}

TEST (VectorLibraryInstallation, TheLibraryStartsWithTheAcceleratedFlavourAndItsIndexSlots)
{
    const ScopedVectorLibraryFlavour restore;
    EXPECT_EQ (getInstalledVectorLibraryLevel(), vectorLibraryAccelerated);
    // The accelerated layout puts bin 3's real part at 3 and, with half length 512, its imaginary
    // part at 3 + 512 = 515.
    EXPECT_EQ (vectorFunctionTable.realIndex (3), 3);
    EXPECT_EQ (vectorFunctionTable.imagIndex (3, 512), 515);

    // Level 0 installs the portable flavour, whose layout interleaves each bin: real part at 2 * 3
    // = 6, imaginary part right after at 7.
    initVectorLibrary (0);
    EXPECT_EQ (getInstalledVectorLibraryLevel(), vectorLibraryPortable);
    EXPECT_EQ (vectorFunctionTable.realIndex (3), 6);
    EXPECT_EQ (vectorFunctionTable.imagIndex (3, 512), 7);
}

TEST (VectorLibraryInstallation, MinusOneTwiceChangesNothingWhileAHigherLevelReinstalls)
{
    const ScopedVectorLibraryFlavour restore (vectorLibraryAccelerated);
    // Snapshot taken before the add slot is cleared, so the refill can later be checked against
    // the whole accelerated table.
    const VectorFunctionTable accelerated = vectorFunctionTable;
    const auto add = vectorFunctionTable.add;

    // A slot changed behind the library's back shows which calls refill the table.
    vectorFunctionTable.add = nullptr;
    // -1 leaves the table as it is, so the cleared slot stays null and the level is still
    // accelerated.
    initVectorLibrary (-1);
    EXPECT_EQ (vectorFunctionTable.add, nullptr);
    EXPECT_EQ (getInstalledVectorLibraryLevel(), vectorLibraryAccelerated);

    initVectorLibrary (10);
    EXPECT_EQ (vectorFunctionTable.add, nullptr) << "the installed level is not below 10";

    // Level 5 refills every slot: add comes back and the table equals the snapshot byte for byte.
    initVectorLibrary (5);
    EXPECT_EQ (vectorFunctionTable.add, add);
    EXPECT_TRUE (sameTable (vectorFunctionTable, accelerated));
    EXPECT_EQ (getInstalledVectorLibraryLevel(), vectorLibraryAccelerated);
}

TEST (VectorLibraryInstallation, AddScalarIsSharedAndIdentityComesWithTheAcceleratedFlavour)
{
    const ScopedVectorLibraryFlavour restore (vectorLibraryPortable);
    const auto portableAddScalar = vectorFunctionTable.addScalar;
    const auto portableAdd = vectorFunctionTable.add;

    selectVectorLibraryFlavour (vectorLibraryAccelerated);
    // The same addScalar pointer in both flavours shows that one implementation serves both, while
    // add differs between them.
    EXPECT_EQ (vectorFunctionTable.addScalar, portableAddScalar);
    EXPECT_NE (vectorFunctionTable.add, portableAdd);

    int anything = 0;
    ASSERT_NE (vectorFunctionTable.identity, nullptr);
    // identity returns its argument pointer unchanged.
    EXPECT_EQ (vectorFunctionTable.identity (&anything), &anything);
}

// Behaviour of each flavour --------------------------------------------------------------------

class VectorLibrarySlots : public FlavourTest
{
};

TEST_P (VectorLibrarySlots, ExtremeValueIndexFindsTheFirstStrictlyLargerOrSmallerValue)
{
    struct ExtremeCase
    {
        const char* name;
        std::vector<float> values;
        float max;
        unsigned maxIndex;
        float min;
        unsigned minIndex;
    };

    auto longRun = testsignals::noise (200, 4u, 1.0f);
    longRun[10] = longRun[150] = 5.0f;
    longRun[7] = longRun[199] = -5.0f;

    // The start values are -1e37 for the maximum and 1e37 for the minimum, and only a strictly
    // larger or smaller entry replaces the current one. So ties keep the first index, NaN loses
    // every comparison, and an entry equal to the start value, such as -1e37 at index 0, is
    // reported at index 0.
    const ExtremeCase cases[] {
        { "ties keep the first", { 1.0f, 3.0f, 3.0f, 2.0f }, 3.0f, 1, 1.0f, 0 },
        { "empty", {}, -1e37f, 0, 1e37f, 0 },
        { "NaN never wins", { notANumber, 2.0f, notANumber, 5.0f }, 5.0f, 3, 2.0f, 1 },
        { "only NaN", { notANumber, notANumber }, -1e37f, 0, 1e37f, 0 },
        { "beyond the start values", { -infinity, 2e37f, -2e37f }, 2e37f, 1, -infinity, 0 },
        { "no value beats the start", { -1e37f, -infinity }, -1e37f, 0, -infinity, 1 },
        { "signed zeros", { 0.0f, -0.0f, 0.0f }, 0.0f, 0, 0.0f, 0 },
        { "negative zero first", { -0.0f, 0.0f }, -0.0f, 0, -0.0f, 0 },
        { "long run, ties far apart", longRun, 5.0f, 10, -5.0f, 7 },
    };

    for (const auto& extremeCase : cases)
    {
        SCOPED_TRACE (extremeCase.name);
        // Preset so the empty and all-NaN cases show that the slot writes the start value and
        // index 0 rather than leaving the outputs alone.
        float value = sentinel;
        unsigned index = 99;

        // Expected zeros keep their sign through sameResult, so the "negative zero first" case
        // requires -0 from both slots: +0 is not strictly larger or smaller than -0.
        vectorFunctionTable.maxValueIndex (extremeCase.values.data(), &value, &index, count (extremeCase.values));
        EXPECT_TRUE (sameResult (value, extremeCase.max)) << value;
        EXPECT_EQ (index, extremeCase.maxIndex);

        vectorFunctionTable.minValueIndex (extremeCase.values.data(), &value, &index, count (extremeCase.values));
        EXPECT_TRUE (sameResult (value, extremeCase.min)) << value;
        EXPECT_EQ (index, extremeCase.minIndex);
    }
}

TEST_P (VectorLibrarySlots, WrapPhaseMapsIntoTheHalfOpenTurnAroundZero)
{
    const std::vector<float> in { -pi, pi, 1.5f * pi, 0.0f, -1.5f * pi, 2.0f * pi, 7.0f * pi, -7.0f * pi, 1000.0f, -1e6f, 3.0f };
    // The first four inputs have exact targets in the half-open range: -pi maps up to pi, pi
    // stays, and 1.5 pi maps to -0.5 pi.
    const std::vector<float> exactly { pi, pi, -0.5f * pi, 0.0f };
    std::vector<float> out (in.size(), sentinel);

    vectorFunctionTable.wrapPhase (out.data(), in.data(), count (in));

    for (std::size_t i = 0; i < in.size(); ++i)
    {
        SCOPED_TRACE (in[i]);

        if (i < exactly.size())
        {
            EXPECT_NEAR (out[i], exactly[i], 1e-6f);
            continue;
        }

        EXPECT_GT (out[i], -pi);
        EXPECT_LE (out[i], pi);

        // Same angle: the difference is a whole number of turns, to the input's rounding.
        const double turns = (static_cast<double> (in[i]) - out[i]) / (2.0 * std::numbers::pi);
        // Tolerance in turns grows with the input's magnitude, because the float input's own
        // rounding error grows with it.
        EXPECT_NEAR (turns, std::round (turns), 1e-6 * std::max (1.0, std::abs (static_cast<double> (in[i]))));
    }
}

TEST_P (VectorLibrarySlots, LogarithmRaisesValuesBelowTheFloorFirst)
{
    std::vector<float> values { 0.0f, -1.0f, 1e-30f, 1e-24f, 1.0f, 2.7182817f, infinity, notANumber, -infinity };
    // Entries at or below 1e-24, including 0, negatives and -infinity, all come out as log(1e-24).
    // The entry 1e-24 itself gives the same value, while infinity and NaN pass through.
    vectorFunctionTable.logarithm (values.data(), count (values), 1e-24f, 1e-24f);

    const float floorLog = std::log (1e-24f);
    const std::vector<float> expected { floorLog, floorLog, floorLog, floorLog, 0.0f, 1.0f, infinity, notANumber, floorLog };

    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE (sameResult (values[i], expected[i]) || (std::isfinite (values[i]) && ulpDistance (values[i], expected[i]) <= 1))
            << "entry " << i << ": " << values[i];
}

TEST_P (VectorLibrarySlots, MemorySlotsHandleEmptyNullAndImpossibleRequests)
{
    std::vector<float> untouched (4, sentinel);
    // Counts of zero or below write nothing, so all four sentinels survive.
    vectorFunctionTable.clear (untouched.data(), 0);
    vectorFunctionTable.clear (untouched.data(), -3);
    EXPECT_EQ (untouched, std::vector<float> (4, sentinel));

    float* block = nullptr;
    // Freeing a null pointer is allowed and leaves it null.
    vectorFunctionTable.free (&block);
    EXPECT_EQ (block, nullptr);

    // 33 floats is not a multiple of a vector width, so clear must handle a tail.
    block = vectorFunctionTable.allocate (33);
    ASSERT_NE (block, nullptr);
    vectorFunctionTable.clear (block, 33);
    EXPECT_EQ (std::vector<float> (block, block + 33), std::vector<float> (33, 0.0f));
    vectorFunctionTable.free (&block);
    EXPECT_EQ (block, nullptr);

    // Negative sizes, down to the most negative int, are refused with std::bad_alloc rather than
    // turned into a huge request.
    EXPECT_THROW ((void) vectorFunctionTable.allocate (-1), std::bad_alloc);
    EXPECT_THROW ((void) vectorFunctionTable.allocate (std::numeric_limits<int>::min()), std::bad_alloc);
}

TEST_P (VectorLibrarySlots, ReductionsOfKnownAndEmptyInputs)
{
    const std::vector<float> values { 2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f, 1.0f, -1.0f };
    const std::vector<float> weights (values.size(), 0.5f);
    float result = sentinel;

    // Worked numbers: the sum is 40, so the mean is 4. The squares sum to 234, so rms is
    // sqrt(23.4). The squared deviations from 4 sum to 74, divided by n - 1 = 9. Halving each
    // weight gives a dot product of 20.
    vectorFunctionTable.mean (values.data(), &result, count (values));
    EXPECT_FLOAT_EQ (result, 4.0f);
    vectorFunctionTable.rms (values.data(), &result, count (values));
    EXPECT_FLOAT_EQ (result, std::sqrt (234.0f / 10.0f));
    vectorFunctionTable.standardDeviation (values.data(), &result, count (values));
    EXPECT_FLOAT_EQ (result, std::sqrt (74.0f / 9.0f));
    vectorFunctionTable.dotProduct (values.data(), weights.data(), &result, count (values));
    EXPECT_FLOAT_EQ (result, 20.0f);

    // Empty inputs: 0 / n, as the formulas give.
    vectorFunctionTable.mean (values.data(), &result, 0);
    EXPECT_TRUE (std::isnan (result));
    vectorFunctionTable.rms (values.data(), &result, 0);
    EXPECT_TRUE (std::isnan (result));
    // A negative count adds nothing, and the result compares equal to zero for dot product and
    // mean alike.
    vectorFunctionTable.dotProduct (values.data(), weights.data(), &result, -2);
    EXPECT_EQ (result, 0.0f);
    vectorFunctionTable.mean (values.data(), &result, -2);
    EXPECT_EQ (result, 0.0f);
}

TEST_P (VectorLibrarySlots, ElementWiseSlotsMatchTheirScalarDefinitions)
{
    const auto a = awkwardValues();
    auto b = a;
    // Rotating by five pairs each entry with a different one, so specials such as infinity, NaN
    // and zero meet each other and the noise.
    std::rotate (b.begin(), b.begin() + 5, b.end());
    const int n = count (a);

    using InPlace = std::function<void (std::vector<float>&)>;
    using Reference = std::function<float (float, float)>;

    enum class Match
    {
        exactly,
        ignoringTheSignOfZero, // the portable form writes -0 for +0
        withinOneUlp,
        // Each flavour may round the two terms of the multiply-add separately or as one.
        withinTheTermsRounding // fused in one flavour, two roundings in the other
    };

    struct ElementCase
    {
        const char* name;
        InPlace run;
        Reference expected;
        Match match;
    };

    const ElementCase cases[] {
        { "add", [&] (auto& x) { vectorFunctionTable.add (x.data(), b.data(), n); }, [] (float x, float y) { return x + y; }, Match::exactly },
        { "subtract", [&] (auto& x) { vectorFunctionTable.subtract (x.data(), b.data(), n); }, [] (float x, float y) { return x - y; }, Match::exactly },
        { "multiply", [&] (auto& x) { vectorFunctionTable.multiply (x.data(), b.data(), n); }, [] (float x, float y) { return x * y; }, Match::exactly },
        { "divide", [&] (auto& x) { vectorFunctionTable.divide (x.data(), b.data(), n); }, [] (float x, float y) { return x / y; }, Match::exactly },
        { "scale", [&] (auto& x) { vectorFunctionTable.scale (x.data(), n, -0.75f); }, [] (float x, float) { return x * -0.75f; }, Match::exactly },
        { "addScalar", [&] (auto& x) { vectorFunctionTable.addScalar (x.data(), n, 0.25f); }, [] (float x, float) { return x + 0.25f; }, Match::exactly },
        { "maximum", [&] (auto& x) { vectorFunctionTable.maximum (x.data(), b.data(), n); }, [] (float x, float y) { return x > y ? x : y; }, Match::exactly },
        { "squareRoot", [&] (auto& x) { vectorFunctionTable.squareRoot (x.data(), n); }, [] (float x, float) { return std::sqrt (x); }, Match::exactly },
        { "replaceBelow", [&] (auto& x) { vectorFunctionTable.replaceBelow (x.data(), n, -0.5f, 9.0f); }, [] (float x, float) { return x < -0.5f ? 9.0f : x; }, Match::exactly },
        { "replaceAbove", [&] (auto& x) { vectorFunctionTable.replaceAbove (x.data(), n, 0.5f, -9.0f); }, [] (float x, float) { return x > 0.5f ? -9.0f : x; }, Match::exactly },
        { "absolute", [&] (auto& x) { vectorFunctionTable.absolute (x.data(), n); }, [] (float x, float) { return std::fabs (x); }, Match::ignoringTheSignOfZero },
        { "exponential", [&] (auto& x) { vectorFunctionTable.exponential (x.data(), n); }, [] (float x, float) { return std::exp (x); }, Match::withinOneUlp },
        { "multiplyAdd", [&] (auto& x) { vectorFunctionTable.multiplyAdd (x.data(), a.data(), b.data(), n); }, [] (float x, float y) { return x + x * y; }, Match::withinTheTermsRounding },
    };

    for (const auto& elementCase : cases)
    {
        SCOPED_TRACE (elementCase.name);
        auto values = a;
        elementCase.run (values);

        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // The reference gets the original a and b entries, while values holds the slot's
            // in-place result.
            const float expected = elementCase.expected (a[i], b[i]);
            bool matches = sameResult (values[i], expected);

            // Looser matches apply only when both results are finite; any NaN or infinity must
            // match exactly under sameResult.
            if (! matches && std::isfinite (expected) && std::isfinite (values[i]))
            {
                if (elementCase.match == Match::ignoringTheSignOfZero)
                    matches = values[i] == expected;
                else if (elementCase.match == Match::withinOneUlp)
                    matches = ulpDistance (values[i], expected) <= 1;
                else if (elementCase.match == Match::withinTheTermsRounding)
                    matches = std::abs (values[i] - expected) <= 2.4e-7f * (std::abs (a[i]) + std::abs (a[i] * b[i]));
            }

            // ASSERT stops at the first bad entry of a case, so a broken slot reports one entry,
            // not a thousand.
            ASSERT_TRUE (matches) << "entry " << i << " (" << a[i] << ", " << b[i] << "): " << values[i] << " instead of " << expected;
        }
    }
}

TEST_P (VectorLibrarySlots, SinCosGivesBothRunsAndLeavesTheInput)
{
    const std::vector<float> in { 0.0f, 0.5f * pi, -pi, 1.0f, 100.0f, -3.0f, 1e-20f };
    std::vector<float> sines (in.size());
    std::vector<float> cosines (in.size());
    vectorFunctionTable.sinCos (sines.data(), cosines.data(), in.data(), count (in));

    for (std::size_t i = 0; i < in.size(); ++i)
    {
        // EXPECT_FLOAT_EQ allows four ulps against std::sin and std::cos, including at 100, which
        // needs range reduction.
        EXPECT_FLOAT_EQ (sines[i], std::sin (in[i])) << in[i];
        EXPECT_FLOAT_EQ (cosines[i], std::cos (in[i])) << in[i];
    }
}

/// A spectrum of N = 16 in split form and packed in the installed flavour's order.
struct SplitSpectrum
{
    // With N = 16 there are 9 real parts (DC to Nyquist) and 7 imaginary parts (bins 1 to 7),
    // because DC and Nyquist have no imaginary part.
    static constexpr int size = 16;
    static constexpr int half = size / 2;

    explicit SplitSpectrum (std::uint32_t seed)
        : re (testsignals::noise (half + 1, seed, 1.0f)), im (testsignals::noise (half - 1, seed + 1, 1.0f)), packed (size)
    {
        // Packed in the layout of whichever flavour is installed, so it must be built after the
        // test selects its flavour.
        vectorFunctionTable.packSpectrum (packed.data(), re.data(), im.data(), size);
    }

    std::complex<float> bin (int k) const
    {
        // Example: bin 3 is (re[3], im[2]), while bins 0 and 8 get an imaginary part of zero.
        return { re[at (k)], k == 0 || k == half ? 0.0f : im[at (k - 1)] };
    }

    std::vector<float> re;
    std::vector<float> im;
    std::vector<float> packed;
};

std::complex<float> packedBin (const std::vector<float>& packed, int k)
{
    constexpr int half = SplitSpectrum::half;

    if (k == 0 || k == half)
        return { packed[at (k == 0 ? vectorFunctionTable.realIndex (0) : vectorFunctionTable.imagIndex (0, half))], 0.0f };

    return { packed[at (vectorFunctionTable.realIndex (k))], packed[at (vectorFunctionTable.imagIndex (k, half))] };
}

TEST_P (VectorLibrarySlots, PackingPutsEachBinWhereTheIndexSlotsSayAndBack)
{
    const SplitSpectrum spectrum (3u);

    for (int k = 0; k <= SplitSpectrum::half; ++k)
        EXPECT_EQ (packedBin (spectrum.packed, k), spectrum.bin (k)) << "bin " << k;

    std::vector<float> re (SplitSpectrum::half + 1, sentinel);
    std::vector<float> im (SplitSpectrum::half - 1, sentinel);
    // Unpacking must give back the exact split arrays, with no rounding.
    vectorFunctionTable.unpackSpectrum (re.data(), im.data(), spectrum.packed.data(), SplitSpectrum::size);
    EXPECT_EQ (re, spectrum.re);
    EXPECT_EQ (im, spectrum.im);
}

TEST_P (VectorLibrarySlots, SpectrumArithmeticWorksPerBin)
{
    constexpr int half = SplitSpectrum::half;
    const SplitSpectrum a (5u);
    const SplitSpectrum b (9u);

    auto sum = a.packed;
    // Add and multiply take the half length, while conjugate takes the full size N.
    vectorFunctionTable.spectrumAdd (sum.data(), b.packed.data(), half);
    auto product = a.packed;
    vectorFunctionTable.spectrumMultiply (product.data(), b.packed.data(), half);
    auto conjugate = a.packed;
    vectorFunctionTable.spectrumConjugate (conjugate.data(), SplitSpectrum::size);
    auto accumulated = b.packed;
    vectorFunctionTable.spectrumMultiplyAdd (accumulated.data(), a.packed.data(), b.packed.data(), half);

    for (int k = 0; k <= half; ++k)
    {
        SCOPED_TRACE (k);
        // Addition and conjugation only copy values or change signs, so they are compared exactly;
        // conjugating DC and Nyquist leaves them alone.
        EXPECT_EQ (packedBin (sum, k), a.bin (k) + b.bin (k));
        EXPECT_EQ (packedBin (conjugate, k), std::conj (a.bin (k)));

        // DC and Nyquist multiply as real numbers.
        const auto expectedProduct = a.bin (k) * b.bin (k);
        EXPECT_NEAR (packedBin (product, k).real(), expectedProduct.real(), 1e-6f);
        EXPECT_NEAR (packedBin (product, k).imag(), expectedProduct.imag(), 1e-6f);

        // DC and Nyquist of the multiply-add are the flavours' own business.
        if (k > 0 && k < half)
        {
            const auto expectedSum = b.bin (k) + a.bin (k) * b.bin (k);
            EXPECT_NEAR (packedBin (accumulated, k).real(), expectedSum.real(), 1e-6f);
            EXPECT_NEAR (packedBin (accumulated, k).imag(), expectedSum.imag(), 1e-6f);
        }
    }
}

TEST_P (VectorLibrarySlots, MagnitudeAndPhaseGiveHalfTheLengthAndLeaveTheSpectrum)
{
    constexpr int half = SplitSpectrum::half;
    const SplitSpectrum spectrum (13u);
    const auto packed = spectrum.packed;

    std::vector<float> magnitudes (half + 1, sentinel);
    std::vector<float> phases (half + 1, sentinel);
    // Both slots write half entries, bins 0 to 7, and read the packed spectrum without changing
    // it.
    vectorFunctionTable.spectrumMagnitude (magnitudes.data(), spectrum.packed.data(), half);
    vectorFunctionTable.spectrumPhase (phases.data(), spectrum.packed.data(), half);

    EXPECT_EQ (spectrum.packed, packed) << "the input is not changed";
    EXPECT_EQ (magnitudes[half], sentinel) << "no Nyquist magnitude";
    EXPECT_EQ (phases[half], sentinel);
    // Bin 0's magnitude is the size of the DC value alone; its phase is not checked.
    EXPECT_FLOAT_EQ (magnitudes[0], std::abs (spectrum.re[0]));

    for (int k = 1; k < half; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_FLOAT_EQ (magnitudes[at (k)], std::abs (spectrum.bin (k)));
        EXPECT_FLOAT_EQ (phases[at (k)], std::arg (spectrum.bin (k)));
    }
}

INSTANTIATE_FOR_EVERY_FLAVOUR (VectorLibrarySlots);

// The two flavours side by side ------------------------------------------------------------------

/// Runs `slot` on a copy of `input` under each flavour and returns both results.
template <typename Slot>
std::pair<std::vector<float>, std::vector<float>> underBothFlavours (const std::vector<float>& input, Slot slot)
{
    // Both results start as copies of the input, since each slot works in place.
    std::pair<std::vector<float>, std::vector<float>> results { input, input };

    const ScopedVectorLibraryFlavour restore (vectorLibraryPortable);
    slot (results.first);
    // The slot reads vectorFunctionTable at call time, so switching here makes the second call run
    // the accelerated flavour.
    selectVectorLibraryFlavour (vectorLibraryAccelerated);
    slot (results.second);
    return results;
}

TEST (VectorLibraryFlavours, AgreeOnEverySlotTheSystemUses)
{
    const auto a = awkwardValues();
    auto b = a;
    // Rotated by 11, unlike the per-flavour test, so other pairs of values meet.
    std::rotate (b.begin(), b.begin() + 11, b.end());
    const int n = count (a);

    struct SlotCase
    {
        const char* name;
        std::function<void (std::vector<float>&)> run;
        int ulps;
    };

    const SlotCase cases[] {
        { "clear", [&] (auto& x) { vectorFunctionTable.clear (x.data(), n - 3); }, 0 },
        { "add", [&] (auto& x) { vectorFunctionTable.add (x.data(), b.data(), n); }, 0 },
        { "addScalar", [&] (auto& x) { vectorFunctionTable.addScalar (x.data(), n, 3.5f); }, 0 },
        { "subtract", [&] (auto& x) { vectorFunctionTable.subtract (x.data(), b.data(), n); }, 0 },
        { "multiply", [&] (auto& x) { vectorFunctionTable.multiply (x.data(), b.data(), n); }, 0 },
        { "scale", [&] (auto& x) { vectorFunctionTable.scale (x.data(), n, 1.0f / 3.0f); }, 0 },
        { "divide", [&] (auto& x) { vectorFunctionTable.divide (x.data(), b.data(), n); }, 0 },
        { "in place onto itself", [&] (auto& x) { vectorFunctionTable.multiply (x.data() + 1, x.data(), n - 1); }, 0 },
        { "exponential", [&] (auto& x) { vectorFunctionTable.exponential (x.data(), n); }, 1 },
        { "logarithm", [&] (auto& x) { vectorFunctionTable.logarithm (x.data(), n, 1e-24f, 1e-24f); }, 1 },
        { "maxValueIndex",
          [&] (auto& x)
          {
              float value = 0.0f;
              unsigned index = 0;
              vectorFunctionTable.maxValueIndex (x.data(), &value, &index, n);
              // Turns the value and index into a two-entry vector, so the same loop compares them;
              // the index is exact as a float.
              x = { value, static_cast<float> (index) };
          },
          0 },
    };

    for (const auto& slotCase : cases)
    {
        SCOPED_TRACE (slotCase.name);
        const auto [portable, accelerated] = underBothFlavours (a, slotCase.run);
        ASSERT_EQ (portable.size(), accelerated.size());

        for (std::size_t i = 0; i < portable.size(); ++i)
        {
            // A case with zero ulps needs a bit-for-bit match, with NaN matching NaN and zeros
            // keeping their sign.
            const bool agree = sameResult (portable[i], accelerated[i])
                            || (slotCase.ulps > 0 && std::isfinite (portable[i]) && std::isfinite (accelerated[i])
                                && ulpDistance (portable[i], accelerated[i]) <= slotCase.ulps);
            ASSERT_TRUE (agree) << "entry " << i << " from " << a[i] << ": " << portable[i] << " against " << accelerated[i];
        }
    }

    // rms adds in lanes in one flavour and one after another in the other: the sums' rounding.
    const auto finite = testsignals::noise (1001, 2u, 1.0f);
    const auto [portableRms, acceleratedRms] = underBothFlavours (finite, [] (auto& x)
    {
        float result = 0.0f;
        vectorFunctionTable.rms (x.data(), &result, count (x));
        x = { result };
    });
    // Relative tolerance of a millionth of the portable result.
    EXPECT_NEAR (portableRms[0], acceleratedRms[0], 1e-6f * portableRms[0]);
}

TEST (VectorLibraryFlavours, AcceleratedExponentialAndLogarithmAreWithinOneUlpOfTheExactValue)
{
    const ScopedVectorLibraryFlavour restore (vectorLibraryAccelerated);

    // Every 613th float from the smallest subnormal to the largest positive one, and exp's whole
    // range in fine steps; references rounded once from double precision.
    std::vector<float> positives;
    // 0x7f800000 is the bit pattern of +infinity, so the steps cover positive finite floats only,
    // subnormals included.
    for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 613u)
        positives.push_back (std::bit_cast<float> (bits));

    std::vector<float> exponents;
    // Runs from where exp underflows in float to past where it overflows, so both ends are
    // checked.
    for (float x = -105.0f; x < 90.0f; x += 0.000731f)
        exponents.push_back (x);

    auto logs = positives;
    // Both floor parameters are zero, so even the smallest subnormals are compared with their own
    // logarithm.
    vectorFunctionTable.logarithm (logs.data(), count (logs), 0.0f, 0.0f);
    auto exps = exponents;
    vectorFunctionTable.exponential (exps.data(), count (exps));

    std::int64_t worstLog = 0;
    for (std::size_t i = 0; i < positives.size(); ++i)
        worstLog = std::max (worstLog, ulpDistance (logs[i], static_cast<float> (std::log (static_cast<double> (positives[i])))));

    std::int64_t worstExp = 0;
    for (std::size_t i = 0; i < exponents.size(); ++i)
    {
        const auto expected = static_cast<float> (std::exp (static_cast<double> (exponents[i])));
        // Where the rounded reference overflows to infinity the slot must give exactly infinity.
        // Elsewhere it must stay finite; underflow to zero counts as finite.
        ASSERT_TRUE (std::isfinite (expected) ? std::isfinite (exps[i]) : exps[i] == expected) << exponents[i];
        if (std::isfinite (expected))
            worstExp = std::max (worstExp, ulpDistance (exps[i], expected));
    }

    EXPECT_LE (worstLog, 1);
    EXPECT_LE (worstExp, 1);
}
} // namespace
