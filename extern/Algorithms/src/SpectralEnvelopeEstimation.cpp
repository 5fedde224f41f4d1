#include "Algorithms/SpectralEnvelopeEstimation.h"

#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorLibrary.h"
#include "ChvxfFFT_If.h"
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

/// cepstrum = previous + lifter x (cepstrum - previous) over [begin, end), and previous = the
/// result: coefficients under the lifter follow the new cepstrum, those outside it keep the
/// previous pass's values, and the taper blends the two. The lifter is real, so each part is
/// scaled on its own, which is the complex product without its terms that multiply by an
/// imaginary part of 0. Each element takes the vector library's subtract, multiply and add, in
/// that order, in one loop; not cloned for AVX2, where the product could be fused into the sum.
void blend (float* cepstrum, float* previous, const float* lifter, int begin, int end) noexcept
{
    for (int i = begin; i < end; ++i)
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

SpectralEnvelopeEstimation::~SpectralEnvelopeEstimation()
{
    if (fft != nullptr)
        vectorFunctionTable.fftDestroyInstance (&fft);
}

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
    fftSize = newFftSize;
    stopThreshold = passStopThreshold;
    sampleRate = newSampleRate;

    try
    {
        if (fft != nullptr)
            vectorFunctionTable.fftDestroyInstance (&fft);

        // The library refuses lengths it cannot transform and leaves no instance; estimate() has
        // nothing to run without one, so the preparation fails here, before anything is sized.
        const int fftCreateInstanceResult = vectorFunctionTable.fftCreateInstance (&fft, fftSize, 1, 0);
        HALVEX_CHECK_CONDITION (cannotPrepare, fftCreateInstanceResult == 0, 69);

        const int splitSize = 2 * (fftSize / 2 + 1);
        cepstrum.allocate (splitSize);
        logSpectrum.allocate (fftSize);
        smoothLogSpectrum.allocate (fftSize);
        lifter.allocate (fftSize / 2 + 1);
        splitLifter.allocate (splitSize);
        previousCepstrum.allocate (splitSize);

        // The new lifter arrays hold no weights yet, whatever length the last lifter had.
        lifterLength = 0;
    }
    catch (...)
    {
        // Arrays sized for one length and an instance of another must never meet: a failed
        // preparation leaves the estimator unprepared.
        if (fft != nullptr)
            vectorFunctionTable.fftDestroyInstance (&fft);

        fft = nullptr;
        fftSize = 0;
        lifterLength = 0;
        throw;
    }

    setResolution (resolutionOfPreparation);
}

void SpectralEnvelopeEstimation::setResolution (float resolutionHz) noexcept
{
    if (fft == nullptr)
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

    // The weight of a bin applies to its real and its imaginary part alike.
    copyFloats (splitLifter.data, lifter.data, lifter.count);
    copyFloats (splitLifter.data + lifter.count, lifter.data, lifter.count);

    // Every weight from bin L on is 0: outside the first L bins' real and imaginary parts.
    keptRuns[0] = { 0, lifterLength };
    keptRuns[1] = { lifter.count, lifter.count + lifterLength };
}

void SpectralEnvelopeEstimation::clearKeptRuns (float* coefficients) const noexcept
{
    for (const auto& run : keptRuns)
        clearFloats (coefficients + run.begin, run.end - run.begin);
}

void SpectralEnvelopeEstimation::clearOutsideKeptRuns (float* coefficients) const noexcept
{
    const auto [first, second] = keptRuns;
    clearFloats (coefficients + first.end, second.begin - first.end);
    clearFloats (coefficients + second.end, cepstrum.count - second.end);
}

void SpectralEnvelopeEstimation::estimate (const float* magnitudes, float* envelope) noexcept
{
    const int size = fftSize;
    const int half = size / 2;

    float* const logValues = logSpectrum.data;
    float* const smoothValues = smoothLogSpectrum.data;
    float* const coefficients = cepstrum.data;
    float* const previous = previousCepstrum.data;
    const float* const weights = splitLifter.data;
    float* const imaginaryParts = coefficients + half + 1;
    const int splitSize = cepstrum.count;

    copyFloats (logValues, magnitudes, half);
    vectorFunctionTable.logarithm (logValues, half, magnitudeFloor, magnitudeFloor);

    // The cepstrum is the transform of a full, even period of the log spectrum. The Nyquist
    // magnitude is not read: its slot repeats the bin below it.
    for (int k = 1; k < half; ++k)
        logValues[size - k] = logValues[k];

    logValues[half] = logValues[half - 1];

    // Outside the kept runs the lifter's weight is 0, so there every pass computes
    // (new - previous) x 0 + previous, which stays exactly +0 from the cleared start as long as
    // the transforms give finite coefficients. They do while every log value is safe, and only
    // then are those coefficients left out (the inverse transform counts them as 0) instead of
    // taken out of the transform and blended, and the previous pass's values there, always 0, are
    // neither read nor written. From the first pass
    // that transforms an unsafe value (not a number, infinite or huge) on, every coefficient is
    // blended, so that whatever the arithmetic makes of such values comes out as it always has.
    bool blendsOnlyKeptRuns = staysSafe (logValues, half);

    clearKeptRuns (previous);

    if (! blendsOnlyKeptRuns)
        clearOutsideKeptRuns (previous);

    const float inverseSize = 1.0f / static_cast<float> (size);
    int passes = 0;

    for (;;)
    {
        ++passes;

        // Bins the lifter zeroes are neither taken out of the transform nor handed back to it
        // (the inverse counts them as 0) while only the kept runs are blended.
        const int numBins = blendsOnlyKeptRuns ? lifterLength : half + 1;
        fft->forwardSplit (coefficients, imaginaryParts, logValues, numBins);

        if (blendsOnlyKeptRuns)
        {
            for (const auto& run : keptRuns)
                blend (coefficients, previous, weights, run.begin, run.end);
        }
        else
        {
            blend (coefficients, previous, weights, 0, splitSize);
        }

        fft->inverseSplit (smoothValues, coefficients, imaginaryParts, 1.0f, numBins);

        const auto raise = raiseToSmoothCurve (logValues, smoothValues, size, inverseSize, stopThreshold);

        if (! raise.gapExceedsThreshold || passes >= maxPasses)
            break;

        if (blendsOnlyKeptRuns && ! raise.staysSafe)
        {
            blendsOnlyKeptRuns = false;
            clearOutsideKeptRuns (previous);
        }
    }

    lastPassCount = passes;
    ++passCounts.estimates;
    passCounts.passes += static_cast<std::uint64_t> (passes);
    passCounts.mostPasses = std::max (passCounts.mostPasses, passes);

    copyFloats (envelope, smoothValues, half + 1);
    vectorFunctionTable.exponential (envelope, half + 1);
}
