/*
 * Tests the FFT library's ComplexVector, which holds one block with the real run followed by the
 * imaginary run. The tests cover allocation and its failures, element-wise arithmetic that stops
 * at the shorter length, multiplication that matches std::complex<float> including infinities,
 * partial copies, and routing memory through the library's counted routines. For every flavour,
 * the packed-spectrum conversions are checked against that flavour's installed FFT and the
 * double-precision DFT reference. The helpers valuesOf and assign convert to and from std::complex
 * vectors.
 */
#include "ChvxfFFT_If.h"
#include "Algorithms/FftLibrary/ComplexVector.h"
#include "DftReference.h"
#include "FlavourTestSupport.h"
#include "ScopedMemoryHooks.h"
#include "TestSignals.h"

#include "Algorithms/VectorLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <new>
#include <vector>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

std::size_t at (int index)
{
    return static_cast<std::size_t> (index);
}

std::vector<std::complex<float>> valuesOf (const ComplexVector& vector)
{
    std::vector<std::complex<float>> values;

    for (int i = 0; i < vector.getLength(); ++i)
        values.emplace_back (vector.getReal()[i], vector.getImag()[i]);

    return values;
}

// Allocating first sets the length to the number of values before they are written.
void assign (ComplexVector& vector, const std::vector<std::complex<float>>& values)
{
    vector.allocate (static_cast<int> (values.size()));

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        vector.getReal()[i] = values[i].real();
        vector.getImag()[i] = values[i].imag();
    }
}

// NaN never equals itself, so two NaNs count as equal here.
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || a == b;
}

TEST (FftComplexVector, AllocateGivesZerosAndRefusesImpossibleLengths)
{
    ComplexVector vector;
    EXPECT_EQ (vector.getLength(), 0);

    vector.allocate (5);
    ASSERT_EQ (vector.getLength(), 5);
    EXPECT_EQ (valuesOf (vector), std::vector<std::complex<float>> (5));
    // Both runs share one allocation, with the imaginary run starting right after length reals.
    EXPECT_EQ (vector.getImag(), vector.getReal() + 5) << "one block, real run first";

    vector.allocate (0);
    EXPECT_EQ (vector.getLength(), 0);
    EXPECT_EQ (vector.getReal(), nullptr);

    for (const int impossible : { -1, 268435454, std::numeric_limits<int>::max() })
    {
        vector.allocate (3);
        // A failed allocation throws and leaves the vector empty, even though it held 3 values
        // just before.
        EXPECT_THROW (vector.allocate (impossible), std::bad_alloc) << impossible;
        EXPECT_EQ (vector.getLength(), 0) << impossible;
        EXPECT_EQ (vector.getReal(), nullptr) << impossible;
    }
}

TEST (FftComplexVector, ElementWiseArithmeticStopsAtTheShorterLength)
{
    ComplexVector five;
    ComplexVector three;
    assign (five, { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 } });
    assign (three, { { 1, 1 }, { 0, 2 }, { -1, 0.5f } });

    // Only the first three elements change: {1,2} + {1,1} = {2,3}, while elements 3 and 4 keep
    // their values.
    five.add (three);
    EXPECT_EQ (valuesOf (five), (std::vector<std::complex<float>> { { 2, 3 }, { 3, 6 }, { 4, 6.5f }, { 7, 8 }, { 9, 10 } }));

    five.subtract (three);
    EXPECT_EQ (valuesOf (five), (std::vector<std::complex<float>> { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 } }));

    // The complex product is (1·1 − 2·1, 1·1 + 2·1) = (−1, 3) for the first element.
    five.multiply (three);
    EXPECT_EQ (valuesOf (five), (std::vector<std::complex<float>> { { -1, 3 }, { -8, 6 }, { -8, -3.5f }, { 7, 8 }, { 9, 10 } }));

    // The shorter vector keeps its length and adds only the first three elements of the longer
    // one: {1,1} + {−1,3} = {0,4}.
    three.add (five);
    EXPECT_EQ (three.getLength(), 3);
    EXPECT_EQ (valuesOf (three), (std::vector<std::complex<float>> { { 0, 4 }, { -8, 8 }, { -9, -3 } }));
}

TEST (FftComplexVector, MultiplyFollowsComplexFloatIncludingInfinities)
{
    // Products whose naive form gives NaN but whose complex-float product recovers an infinity.
    const std::vector<std::complex<float>> left { { infinity, notANumber }, { infinity, 0 }, { notANumber, 1 }, { 0, 0 } };
    const std::vector<std::complex<float>> right { { 1, 0 }, { 0, infinity }, { 2, 3 }, { infinity, 1 } };

    ComplexVector product;
    ComplexVector factor;
    assign (product, left);
    assign (factor, right);
    product.multiply (factor);

    const auto values = valuesOf (product);

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        const auto expected = left[i] * right[i];
        EXPECT_TRUE (sameFloat (values[i].real(), expected.real()) && sameFloat (values[i].imag(), expected.imag()))
            << i << ": " << values[i] << " instead of " << expected;
    }

    // For infinity times NaN, at least one part of the product must come out infinite rather than
    // NaN.
    EXPECT_TRUE (std::isinf (values[0].real()) || std::isinf (values[0].imag()));
}

TEST (FftComplexVector, SetRealCopyFromAndClear)
{
    ComplexVector vector;
    assign (vector, { { 1, 1 }, { 2, 2 }, { 3, 3 } });

    const float longer[] { 7, 8, 9, 10 };
    // The count is cut to the vector's length: with 4 given and length 3, only three reals are
    // written, and the imaginary parts are kept.
    vector.setReal (4, longer);
    EXPECT_EQ (valuesOf (vector), (std::vector<std::complex<float>> { { 7, 1 }, { 8, 2 }, { 9, 3 } }));

    // A count of 1 overwrites only the first real part.
    vector.setReal (1, longer + 3);
    EXPECT_EQ (valuesOf (vector), (std::vector<std::complex<float>> { { 10, 1 }, { 8, 2 }, { 9, 3 } }));

    ComplexVector copy;
    copy.allocate (2);
    // The copy takes as many values as its own length, here 2.
    copy.copyFrom (vector);
    EXPECT_EQ (valuesOf (copy), (std::vector<std::complex<float>> { { 10, 1 }, { 8, 2 } }));

    // From a shorter vector only its values, never beyond its storage.
    ComplexVector longerVector;
    assign (longerVector, { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 5, 5 } });
    longerVector.copyFrom (copy);
    EXPECT_EQ (valuesOf (longerVector), (std::vector<std::complex<float>> { { 10, 1 }, { 8, 2 }, { 0, 0 }, { 5, 5 } }));

    // clear zeroes both parts but keeps the length.
    vector.clear();
    EXPECT_EQ (valuesOf (vector), std::vector<std::complex<float>> (3));
}

TEST (FftComplexVector, ObjectsComeFromTheLibrarysMemoryRoutines)
{
    const ScopedLibraryMemoryCounter counter;

    auto* vector = new ComplexVector();
    vector->allocate (8);
    delete vector;

    // The test expects both the object's own new/delete and its storage to go through the counted
    // library routines.
    EXPECT_EQ (counter.allocations(), 2) << "the object and its storage";
    EXPECT_EQ (counter.releases(), 2);
}

// Packed conversions, through each flavour's own FFT ------------------------------------------

class FftComplexVectorPacking : public FlavourTest
{
};

TEST_P (FftComplexVectorPacking, CopyFromPackedReadsTheBinsWhereTheInstalledTransformPutsThem)
{
    constexpr int size = 64;
    ChvxfFFT_If* fft = nullptr;
    // The transform is created through the installed function table, so each flavour uses its own
    // packing.
    ASSERT_EQ (vectorFunctionTable.fftCreateInstance (&fft, size, 1, 0), 0);

    const auto frame = testsignals::noise (size, 8u, 1.0f);
    const auto expected = dft::forward (frame);
    std::vector<float> packed (size);
    fft->forward (packed.data(), frame.data());

    ComplexVector bins;
    bins.allocate (size / 2 + 1);
    // DC and Nyquist imaginary parts are preset to 99 to prove that copyFromPacked writes zero
    // into them.
    bins.getImag()[0] = bins.getImag()[size / 2] = 99.0f;
    bins.copyFromPacked (packed.data());

    const double tolerance = dft::roundingBound (size, dft::norm (frame));

    for (int k = 0; k <= size / 2; ++k)
    {
        EXPECT_NEAR (bins.getReal()[k], expected[at (k)].real(), tolerance) << "bin " << k;
        EXPECT_NEAR (bins.getImag()[k], expected[at (k)].imag(), tolerance) << "bin " << k;
    }

    EXPECT_EQ (bins.getImag()[0], 0.0f);
    EXPECT_EQ (bins.getImag()[size / 2], 0.0f);

    // And back: the installed inverse of copyToPacked returns N times the frame.
    std::vector<float> repacked (size);
    bins.copyToPacked (repacked.data());
    std::vector<float> output (size);
    fft->inverse (output.data(), repacked.data());

    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_NEAR (output[i], size * frame[i], 2.0 * dft::roundingBound (size, dft::norm (packed))) << "sample " << i;

    // The instance is destroyed through the same table that created it.
    EXPECT_EQ (vectorFunctionTable.fftDestroyInstance (&fft), 0);
}

TEST_P (FftComplexVectorPacking, ConversionsOfShortVectorsStayInsideTheirValues)
{
    for (const int length : { 1, 2, 3 })
    {
        SCOPED_TRACE (length);
        ComplexVector vector;
        vector.allocate (length);

        for (int i = 0; i < length; ++i)
        {
            vector.getReal()[i] = static_cast<float> (i + 1);
            vector.getImag()[i] = static_cast<float> (10 * (i + 1));
        }

        // For lengths 1 and 2 the packed form has as many floats as values, and from 3 it has
        // 2·length − 2: 4 for length 3; one extra float guards the end.
        const int packedLength = length < 3 ? length : 2 * length - 2;
        std::vector<float> packed (at (packedLength) + 1, -1.0f);
        vector.copyToPacked (packed.data());
        EXPECT_EQ (packed.back(), -1.0f) << "nothing written beyond the packed spectrum";

        // The reals are cleared and then restored from the packed form alone.
        vector.clear();
        vector.copyFromPacked (packed.data());

        for (int i = 0; i < length; ++i)
            EXPECT_EQ (vector.getReal()[i], static_cast<float> (i + 1));

        const auto imaginary = valuesOf (vector);
        // The DC and last imaginary parts come back as zero; only for length 3 does the middle
        // imaginary part, 20, survive.
        EXPECT_EQ (imaginary.front().imag(), 0.0f);
        EXPECT_EQ (imaginary.back().imag(), 0.0f);

        if (length == 3)
        {
            EXPECT_EQ (imaginary[1].imag(), 20.0f);
        }
    }
}

// Runs both packing tests once for each flavour.
INSTANTIATE_FOR_EVERY_FLAVOUR (FftComplexVectorPacking);
} // namespace
