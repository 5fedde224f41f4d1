/*
 * Checks the halvex vector routines on float views: copying, filling and clearing, reductions,
 * element-wise real arithmetic, left shifts and the sliding-window append, split-layout complex
 * arithmetic, the hypot-accurate magnitude, and raw float allocation. Each test wraps std::vector
 * buffers in views through the two helpers and compares whole buffers, which shows that elements
 * outside a view stay untouched. The complex tests share one padded fixture whose real and
 * imaginary runs sit apart. The allocation test also checks that a failed request throws and
 * leaves the vector empty.
 */
#include "FlavourTestSupport.h"

#include "Algorithms/ComplexVector.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace
{
using halvex::ComplexSplitLayout;
using halvex::ComplexVectorView;
using halvex::VectorView;

// The view points into the vector's storage without copying it, so it stays valid only while the
// vector lives and is not reallocated.
VectorView<float> viewOf (std::vector<float>& values)
{
    return { values.data(), values.size() };
}

// A const reference also binds a braced list such as { 1, 2 }; that temporary lives only to the
// end of the full expression, which is enough since each call uses the view within its own
// statement.
VectorView<float const> constViewOf (const std::vector<float>& values)
{
    return { values.data(), values.size() };
}

class VectorOperationsTest : public FlavourTest
{
};

// Every TEST_P below runs once for each parameter this instantiation supplies.
INSTANTIATE_FOR_EVERY_FLAVOUR (VectorOperationsTest);

TEST_P (VectorOperationsTest, CopyMovesTheSourceAndToleratesOverlap)
{
    std::vector<float> destination { 9, 9, 9 };
    // An empty source copies nothing; a shorter source then overwrites only the destination's
    // first elements and leaves the rest.
    halvex::copy (viewOf (destination), {});
    EXPECT_EQ (destination, (std::vector<float> { 9, 9, 9 }));

    halvex::copy (viewOf (destination), constViewOf ({ 1, 2 }));
    EXPECT_EQ (destination, (std::vector<float> { 1, 2, 9 }));

    // Overlapping both ways gives what a copy from a separate buffer gives.
    std::vector<float> forwards { 0, 1, 2, 3, 4, 5 };
    // The destination starts two past the source: reading front to back while writing would give
    // 0, 1, 0, 1, 0, 1, so the expected 0, 1, 0, 1, 2, 3 shows the source is read as it was before
    // the copy.
    halvex::copy ({ forwards.data() + 2, 4 }, { forwards.data(), 4 });
    EXPECT_EQ (forwards, (std::vector<float> { 0, 1, 0, 1, 2, 3 }));

    std::vector<float> backwards { 0, 1, 2, 3, 4, 5 };
    // The destination sits two before the source: elements 2 to 5 land on 0 to 3, and the last two
    // keep their values.
    halvex::copy ({ backwards.data(), 4 }, { backwards.data() + 2, 4 });
    EXPECT_EQ (backwards, (std::vector<float> { 2, 3, 4, 5, 4, 5 }));
}

TEST_P (VectorOperationsTest, FillAndClear)
{
    std::vector<float> values (5, 3.0f);
    const auto filled = halvex::fill ({ values.data() + 1, 3 }, 7.0f);
    // fill returns the view it wrote, checked here by its data pointer.
    EXPECT_EQ (filled.data, values.data() + 1);
    EXPECT_EQ (values, (std::vector<float> { 3, 7, 7, 7, 3 }));

    halvex::clear ({ values.data(), 4 });
    EXPECT_EQ (values, (std::vector<float> { 0, 0, 0, 0, 3 }));

    // Clearing an empty view must do nothing and not fault.
    halvex::clear (halvex::VectorView<float> {});
}

TEST_P (VectorOperationsTest, Reductions)
{
    // The sum of no elements is zero.
    EXPECT_EQ (halvex::sum ({}), 0.0f);
    // Added in index order: 1e8 + 1 rounds back to 1e8 in single precision.
    EXPECT_EQ (halvex::sum (constViewOf ({ 1e8f, 1.0f, -1e8f })), 0.0f);
    EXPECT_EQ (halvex::sum (constViewOf ({ 1.5f, 2.0f, -0.5f })), 3.0f);

    // The squares 9, 16, 9 and 16 add to 50; over four elements that is 12.5, whose square root is
    // the RMS.
    EXPECT_FLOAT_EQ (halvex::rms (constViewOf ({ 3.0f, -4.0f, 3.0f, -4.0f })), std::sqrt (12.5f));
    EXPECT_EQ (halvex::maxValue (constViewOf ({ 1.0f, 3.0f, 3.0f, 2.0f })), 3.0f);
    // With only negative elements the answer is -2, not 0.
    EXPECT_EQ (halvex::maxValue (constViewOf ({ -5.0f, -2.0f })), -2.0f);

    EXPECT_EQ (halvex::peakMagnitude ({}), 0.0f);
    // The peak is the largest absolute value, returned as positive: -3 outranks 2.
    EXPECT_EQ (halvex::peakMagnitude (constViewOf ({ -3.0f, 2.0f })), 3.0f);
    EXPECT_EQ (halvex::peakMagnitude (constViewOf ({ 1.0f, 5.0f, -2.0f })), 5.0f);
    EXPECT_EQ (halvex::peakMagnitude (constViewOf ({ -1.0f, -5.0f, -2.0f })), 5.0f);
    EXPECT_EQ (halvex::peakMagnitude (constViewOf ({ 0.25f })), 0.25f);
}

TEST_P (VectorOperationsTest, RealArithmeticUsesTheFirstViewsSize)
{
    std::vector<float> a { 1, 2, 3, 4 };
    const std::vector<float> b { 10, 20, 30, 40, 50 };

    // Only the first view's three elements change; a[3] keeps 4, and b's last two values are never
    // used.
    halvex::add ({ a.data(), 3 }, constViewOf (b));
    EXPECT_EQ (a, (std::vector<float> { 11, 22, 33, 4 }));

    halvex::add (viewOf (a), 1.0f);
    EXPECT_EQ (a, (std::vector<float> { 12, 23, 34, 5 }));

    // Element-wise: 12×10, 23×20, 34×30 and 5×40; b's fifth value of 50 has no partner.
    halvex::multiply (viewOf (a), constViewOf (b));
    EXPECT_EQ (a, (std::vector<float> { 120, 460, 1020, 200 }));

    // Dividing by the same gains returns exactly the values from before the multiply.
    halvex::divide (viewOf (a), constViewOf (b));
    EXPECT_EQ (a, (std::vector<float> { 12, 23, 34, 5 }));

    halvex::multiply (viewOf (a), 0.5f);
    EXPECT_EQ (a, (std::vector<float> { 6, 11.5f, 17, 2.5f }));
}

TEST_P (VectorOperationsTest, ShiftLeftSlidesAndZeroFills)
{
    std::vector<float> values { 1, 2, 3, 4, 5 };
    halvex::shiftLeft (viewOf (values), 0);
    EXPECT_EQ (values, (std::vector<float> { 1, 2, 3, 4, 5 }));

    halvex::shiftLeft (viewOf (values), 2);
    // Shifting by two moves elements 2 to 4 to the front and zeros the two freed slots.
    EXPECT_EQ (values, (std::vector<float> { 3, 4, 5, 0, 0 }));

    // A shift by the whole size leaves only zeros.
    halvex::shiftLeft (viewOf (values), values.size());
    EXPECT_EQ (values, (std::vector<float> (5, 0.0f)));
}

TEST_P (VectorOperationsTest, ShiftAndAppendIsOneStepOfASlidingWindow)
{
    std::vector<float> window { 1, 2, 3, 4, 5 };
    halvex::shiftAndAppend (viewOf (window), {});
    EXPECT_EQ (window, (std::vector<float> { 1, 2, 3, 4, 5 }));

    // Appending two values drops the two oldest, like one hop of a window.
    halvex::shiftAndAppend (viewOf (window), constViewOf ({ 6, 7 }));
    EXPECT_EQ (window, (std::vector<float> { 3, 4, 5, 6, 7 }));

    // Appending as many values as the window holds replaces it entirely.
    halvex::shiftAndAppend (viewOf (window), constViewOf ({ 10, 11, 12, 13, 14 }));
    EXPECT_EQ (window, (std::vector<float> { 10, 11, 12, 13, 14 }));
}

// Complex operations are checked on views with a non-zero offset and a gap between the runs, so a
// mix-up of offset, imagOffset and size shows.
struct SplitFixture
{
    // Layout: [pad, re0, re1, re2, pad, pad, im0, im1, im2, pad]
    std::vector<float> elements { -1, 1, 2, 3, -1, -1, 10, 20, 30, -1 };
    // With these arguments the real parts sit at indices 1 to 3 and the imaginary parts at 6 to 8,
    // as the expected buffers below show; the -1 pads must never change.
    ComplexVectorView<float, ComplexSplitLayout> view { elements.data(), 5, 1, 3 };
};

TEST_P (VectorOperationsTest, ComplexTimesAndOverRealGainsScaleBothParts)
{
    SplitFixture fixture;
    const std::vector<float> gains { 2, 0.5f, -1 };

    // Each gain scales both parts of its element: element 1 goes from 2 + 20i to 1 + 10i.
    halvex::multiply (fixture.view, constViewOf (gains));
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 2, 1, -3, -1, -1, 20, 10, -30, -1 }));

    halvex::divide (fixture.view, constViewOf (gains));
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 1, 2, 3, -1, -1, 10, 20, 30, -1 }));

    halvex::multiply (fixture.view, 2.0f);
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 2, 4, 6, -1, -1, 20, 40, 60, -1 }));
}

TEST_P (VectorOperationsTest, ComplexSumAndMagnitude)
{
    SplitFixture fixture;
    halvex::ComplexVector<float, ComplexSplitLayout> other;
    other.resize (3);
    const std::vector<float> otherValues { 2, 1, 0, -6, 4, 0 };
    // The six values fill the storage as the reals 2, 1, 0 followed by the imaginaries -6, 4, 0,
    // as the sums below show.
    halvex::copy (other.storage, constViewOf (otherValues));

    // Element-wise sums: element 0 becomes 1 + 2 = 3 and 10 - 6 = 4, element 1 becomes 3 + 24i,
    // and element 2 becomes 3 + 30i.
    halvex::add (fixture.view, other);
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 3, 3, 3, -1, -1, 4, 24, 30, -1 }));

    std::vector<float> magnitudes (4, -7.0f);
    // The output length follows the complex view's three elements, so the fourth slot keeps its -7
    // sentinel; element 0 is 3 + 4i, with magnitude 5.
    halvex::magnitude (fixture.view, viewOf (magnitudes));
    EXPECT_FLOAT_EQ (magnitudes[0], 5.0f);
    EXPECT_FLOAT_EQ (magnitudes[1], std::sqrt (9.0f + 576.0f));
    EXPECT_FLOAT_EQ (magnitudes[2], std::sqrt (909.0f));
    EXPECT_EQ (magnitudes[3], -7.0f);
}

TEST_P (VectorOperationsTest, ComplexCopyAndClearTouchOnlyTheViewsParts)
{
    SplitFixture fixture;
    halvex::ComplexVector<float, ComplexSplitLayout> source;
    source.resize (3);
    const std::vector<float> sourceValues { 7, 8, 9, -7, -8, -9 };
    halvex::copy (source.storage, constViewOf (sourceValues));

    // Only the three real and three imaginary slots take the source values; the pads keep -1.
    halvex::copy (fixture.view, source);
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 7, 8, 9, -1, -1, -7, -8, -9, -1 }));

    halvex::clear (fixture.view);
    EXPECT_EQ (fixture.elements, (std::vector<float> { -1, 0, 0, 0, -1, -1, 0, 0, 0, -1 }));
}

TEST_P (VectorOperationsTest, PreciseMagnitudeIsTheHypotOfItsParts)
{
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Parts whose squares overflow or underflow a float, a subnormal, signs, zeros, and parts
    // that are not numbers or infinite.
    const std::vector<float> real { 3.0f, -5.0f, 2e38f, 1e-30f, 1e-40f, 0.0f, largest, infinity, 1.0f };
    const std::vector<float> imag { 4.0f, 12.0f, 1e38f, -1e-30f, 0.0f, 0.0f, largest, 1.0f, std::nanf ("") };

    std::vector<float> parts (real);
    parts.insert (parts.end(), imag.begin(), imag.end());
    // The imaginary parts follow straight after the real ones, starting at index real.size().
    const ComplexVectorView<float const, ComplexSplitLayout> values { parts.data(), real.size(), 0, real.size() };

    // One slot more than the inputs, preset to -7, catches any write past the view.
    std::vector<float> magnitudes (real.size() + 1, -7.0f);
    halvex::preciseMagnitude (values, viewOf (magnitudes));

    for (std::size_t i = 0; i < real.size(); ++i)
    {
        SCOPED_TRACE (i);
        // hypot gives 1e-40 for the subnormal, infinity for two float maxima or an infinite part,
        // and NaN for 1 with NaN.
        const float expected = std::hypot (real[i], imag[i]);

        // NaN equals nothing, so a NaN result is checked with isnan instead.
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (magnitudes[i]));
        else
            EXPECT_FLOAT_EQ (magnitudes[i], expected);
    }

    EXPECT_EQ (magnitudes.back(), -7.0f);
}

TEST_P (VectorOperationsTest, AllocateAndFreeFloats)
{
    // The 1024-float block is cleared and summed to show it is writable over its whole length.
    float* block = halvex::allocateFloats (1024);
    ASSERT_NE (block, nullptr);
    halvex::clear ({ block, 1024 });
    EXPECT_EQ (halvex::sum ({ block, 1024 }), 0.0f);
    halvex::freeFloats (block);

    // Freeing a null pointer must be accepted.
    halvex::freeFloats (nullptr);

    // A request for the largest size_t count of floats cannot be met and must throw
    // std::bad_alloc.
    EXPECT_THROW ((void) halvex::allocateFloats (std::numeric_limits<std::size_t>::max()), std::bad_alloc);

    halvex::Vector<float> vector;
    // A resize too large to satisfy must throw and leave the vector with no data and owning
    // nothing.
    EXPECT_THROW (vector.resize (std::numeric_limits<std::size_t>::max() / 8), std::bad_alloc);
    EXPECT_EQ (vector.data, nullptr);
    EXPECT_FALSE (vector.owns);
}
} // namespace
