#include "Algorithms/SpectralEnvelopeEstimation.h"

#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorLibrary.h"
#include "Algorithms/CosineTransform.h"
#include "TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr const char* cannotPrepare = "Cannot prepare";

// Magnitudes below this count as this before the logarithm, so silence has a finite log.
constexpr float magnitudeFloor = 1e-24f;

// How far (natural-log units) the smooth curve may stay below the raised log spectrum.
constexpr float passStopThreshold = 1.0f;

constexpr float resolutionOfPreparation = 350.0f;

// L = sampleRate x this / resolution.
constexpr float lifterLengthPerRatio = 0.833f;

constexpr float pi = 3.1415927f;

// Log values up to this size keep every transform of them finite: even summed over the longest
// frame they stay far below the largest float. Log values never fall below ln (1e-24) (about
// -55.3), since the passes only raise them.
constexpr float largestSafeLogValue = 1e30f;

void copyFloats (float* destination, const float* source, int count) noexcept
{
    if (count > 0)
        std::memcpy (destination, source, static_cast<std::size_t> (count) * sizeof (float));
}

void clearFloats (float* destination, int count) noexcept
{
    if (count > 0)
        std::memset (destination, 0, static_cast<std::size_t> (count) * sizeof (float));
}

/// True when every value is at most largestSafeLogValue (and so not a number nor infinite).
HALVEX_TARGET_CLONES bool staysSafe (const float* logValues, int count) noexcept
{
    unsigned safe = ~0u;

    for (int i = 0; i < count; ++i)
        safe &= logValues[i] <= largestSafeLogValue ? ~0u : 0u;

    return safe != 0;
}

/// cepstrum = previous + lifter x (cepstrum - previous) over [0, count), and previous = the
/// result: coefficients under the lifter follow the new cepstrum, those outside it keep the
/// previous pass's values, and the taper blends the two. Each element takes the vector library's
/// subtract, multiply and add, in that order, in one loop; not cloned for AVX2, where the product
/// could be fused into the sum.
void blend (float* cepstrum, float* previous, const float* lifter, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float blended = (cepstrum[i] - previous[i]) * lifter[i] + previous[i];
        cepstrum[i] = blended;
        previous[i] = blended;
    }
}

struct RaiseResult
{
    bool gapExceedsThreshold = false; ///< the stop test fails: another pass follows
    bool staysSafe = true;            ///< every raised value is at most largestSafeLogValue
};

/// One loop for the end of a pass: smooth = transformed x scale (the vector library's scale),
/// log = the larger of log and smooth (its maximum, element by element), then whether any gap
/// log - smooth exceeds the threshold. The largest gap decides only that comparison, and a gap
/// that is not a number never exceeds it, just as it never becomes the largest. The product is
/// stored and compared as well as subtracted, so no level fuses it into the subtraction.
HALVEX_TARGET_CLONES RaiseResult raiseToSmoothCurve (float* logValues, float* smoothValues, int size, float scale, float threshold) noexcept
{
    unsigned exceeds = 0;
    unsigned safe = ~0u;

    for (int i = 0; i < size; ++i)
    {
        const float smooth = smoothValues[i] * scale;
        const float raised = logValues[i] > smooth ? logValues[i] : smooth;
        smoothValues[i] = smooth;
        logValues[i] = raised;
        // Whole masks rather than single bits: each comparison's result is then merged as it is.
        exceeds |= raised - smooth > threshold ? ~0u : 0u;
        safe &= raised <= largestSafeLogValue ? ~0u : 0u;
    }

    return { exceeds != 0, safe != 0 };
}
} // namespace

SpectralEnvelopeEstimation::SpectralEnvelopeEstimation()
{
    initVectorLibrary (-1);
}

SpectralEnvelopeEstimation::~SpectralEnvelopeEstimation() = default;

void* SpectralEnvelopeEstimation::operator new (std::size_t bytes)
{
    return allocateMemory (bytes, 16);
}

void SpectralEnvelopeEstimation::operator delete (void* pointer) noexcept
{
    freeMemory (pointer);
}

void SpectralEnvelopeEstimation::prepare (int newFftSize, float newSampleRate)
{
    fftSize = 0;
    lifterLength = 0;
    stopThreshold = passStopThreshold;
    sampleRate = newSampleRate;

    // The transform refuses lengths it cannot take and stays unprepared; estimate() has nothing
    // to run without it, so the preparation fails here, before anything is sized. Arrays sized
    // for one length and a transform of another must never meet: a failed preparation leaves the
    // estimator unprepared.
    const int fftCreateInstanceResult = cosineTransform.prepare (newFftSize);
    HALVEX_CHECK_CONDITION (cannotPrepare, fftCreateInstanceResult == 0, 69);

    try
    {
        const int numBins = newFftSize / 2 + 1;
        logSpectrum.allocate (numBins);
        cepstrum.allocate (numBins + 1);
        smoothLogSpectrum.allocate (numBins + 1);
        lifter.allocate (numBins);
        previousCepstrum.allocate (numBins);
    }
    catch (...)
    {
        cosineTransform.release();
        throw;
    }

    fftSize = newFftSize;
    setResolution (resolutionOfPreparation);
}

void SpectralEnvelopeEstimation::setResolution (float resolutionHz) noexcept
{
    if (fftSize == 0)
        return;

    const int half = fftSize / 2;
    const float quotient = sampleRate * lifterLengthPerRatio / resolutionHz;

    // Compared as floats first: 0 Hz gives an infinite quotient, which no integer holds. A lifter
    // without a coefficient would never let the smooth curve rise, so L stays at least 1.
    int newLifterLength = 0;

    if (! (quotient < static_cast<float> (half)))
        newLifterLength = half;
    else if (quotient < 1.0f)
        newLifterLength = 1;
    else
        newLifterLength = static_cast<int> (quotient);

    // The weights depend on L alone, and the engine sets the resolution again before every
    // block, mostly to the value it already has.
    if (newLifterLength == lifterLength)
        return;

    lifterLength = newLifterLength;
    maxPasses = std::max (leastPassCap, fftSize / lifterLength);
    computeLifter();
}

void SpectralEnvelopeEstimation::computeLifter() noexcept
{
    const float taperLength = static_cast<float> (2 * lifterLength - 1);

    for (int i = 0; i < lifterLength; ++i)
    {
        const float weight = std::cos (pi * static_cast<float> (i) / taperLength);
        lifter.data[i] = weight * weight;
    }

    for (int i = lifterLength; i < lifter.count; ++i)
        lifter.data[i] = 0.0f;
}

void SpectralEnvelopeEstimation::estimate (const float* magnitudes, float* envelope) noexcept
{
    const int half = fftSize / 2;
    const int numBins = half + 1;

    float* const logValues = logSpectrum.data;
    float* const smoothValues = smoothLogSpectrum.data;
    float* const coefficients = cepstrum.data;
    float* const previous = previousCepstrum.data;
    const float* const weights = lifter.data;

    // The log spectrum is one half of a full, even period (bins 0 to N/2); its DFT, the cepstrum,
    // is real and even too, and the cosine transform takes one half to the other. The Nyquist
    // magnitude is not read: its slot repeats the bin below it.
    copyFloats (logValues, magnitudes, half);
    vectorFunctionTable.logarithm (logValues, half, magnitudeFloor, magnitudeFloor);
    logValues[half] = logValues[half - 1];

    // From coefficient L on the lifter's weight is 0, so there every pass computes
    // (new - previous) x 0 + previous, which stays exactly +0 from the cleared start as long as
    // the transform gives finite coefficients. It does while every log value is safe, and only
    // then are those coefficients neither computed nor handed back (the transform counts them as
    // 0), and the previous pass's values there, always 0, neither read nor written. From the
    // first pass that transforms an unsafe value (not a number, infinite or huge) on, every
    // coefficient is computed and blended, so that whatever the arithmetic makes of such values
    // comes out of the passes.
    bool blendsOnlyLiftered = staysSafe (logValues, half);
    clearFloats (previous, blendsOnlyLiftered ? lifterLength : numBins);

    const float inverseSize = 1.0f / static_cast<float> (fftSize);
    int passes = 0;

    for (;;)
    {
        ++passes;

        const int numCoefficients = blendsOnlyLiftered ? lifterLength : numBins;
        cosineTransform.transform (coefficients, logValues, numBins, numCoefficients);
        blend (coefficients, previous, weights, numCoefficients);
        cosineTransform.transform (smoothValues, coefficients, numCoefficients, numBins);

        const auto raise = raiseToSmoothCurve (logValues, smoothValues, numBins, inverseSize, stopThreshold);

        if (! raise.gapExceedsThreshold || passes >= maxPasses)
            break;

        if (blendsOnlyLiftered && ! raise.staysSafe)
        {
            blendsOnlyLiftered = false;
            clearFloats (previous + lifterLength, numBins - lifterLength);
        }
    }

    lastPassCount = passes;
    ++passCounts.estimates;
    passCounts.passes += static_cast<std::uint64_t> (passes);
    passCounts.mostPasses = std::max (passCounts.mostPasses, passes);

    copyFloats (envelope, smoothValues, numBins);
    vectorFunctionTable.exponential (envelope, numBins);
}
