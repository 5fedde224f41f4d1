#include "Algorithms/SpectralEnvelopeEstimation.h"

#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorLibrary.h"
#include "ChvxfFFT_If.h"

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

void copyFloats (float* destination, const float* source, int count) noexcept
{
    if (count > 0)
        std::memcpy (destination, source, static_cast<std::size_t> (count) * sizeof (float));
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

        spectrumWork.allocate (fftSize);
        logSpectrum.allocate (fftSize);
        smoothLogSpectrum.allocate (fftSize);

        const int numBins = fftSize / 2 + 1;
        cepstrum.allocate (numBins);
        previousCepstrum.allocate (numBins);
        lifterSpectrum.allocate (numBins);

        lifter.allocate (lifterSpectrum.getLength());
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
    if (! (quotient < static_cast<float> (half)))
        lifterLength = half;
    else if (quotient < 1.0f)
        lifterLength = 1;
    else
        lifterLength = static_cast<int> (quotient);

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

    lifterSpectrum.setReal (lifter.count, lifter.data);
}

void SpectralEnvelopeEstimation::blendTowards (float* run, const float* previousRun) noexcept
{
    const int length = lifter.count;
    vectorFunctionTable.subtract (run, previousRun, length);
    vectorFunctionTable.multiply (run, lifterSpectrum.getReal(), length);
    vectorFunctionTable.add (run, previousRun, length);
}

void SpectralEnvelopeEstimation::estimate (const float* magnitudes, float* envelope) noexcept
{
    const int size = fftSize;
    const int half = size / 2;

    float* const logValues = logSpectrum.data;
    float* const smoothValues = smoothLogSpectrum.data;
    float* const work = spectrumWork.data;

    copyFloats (logValues, magnitudes, half);
    vectorFunctionTable.logarithm (logValues, half, magnitudeFloor, magnitudeFloor);

    // The cepstrum is the transform of a full, even period of the log spectrum. The Nyquist
    // magnitude is not read: its slot repeats the bin below it.
    for (int k = 1; k < half; ++k)
        logValues[size - k] = logValues[k];

    logValues[half] = logValues[half - 1];

    previousCepstrum.clear();

    const float inverseSize = 1.0f / static_cast<float> (size);
    int passes = 0;

    for (;;)
    {
        ++passes;

        fft->forward (work, logValues);
        cepstrum.copyFromPacked (work);

        // cepstrum = previous + lifter x (cepstrum - previous): coefficients under the lifter
        // follow the new cepstrum, those outside it keep the previous pass's values, and the
        // taper blends the two. The lifter is real, so each run is scaled on its own, which is
        // the complex product without its terms that multiply by an imaginary part of 0.
        blendTowards (cepstrum.getReal(), previousCepstrum.getReal());
        blendTowards (cepstrum.getImag(), previousCepstrum.getImag());
        previousCepstrum.copyFrom (cepstrum);

        cepstrum.copyToPacked (work);
        fft->inverse (smoothValues, work);
        vectorFunctionTable.scale (smoothValues, size, inverseSize);

        vectorFunctionTable.maximum (logValues, smoothValues, size);

        copyFloats (work, logValues, size);
        vectorFunctionTable.subtract (work, smoothValues, size);

        float largestGap = 0.0f;
        unsigned largestGapIndex = 0;
        vectorFunctionTable.maxValueIndex (work, &largestGap, &largestGapIndex, size);

        if (! (largestGap > stopThreshold))
            break;
    }

    lastPassCount = passes;
    ++passCounts.estimates;
    passCounts.passes += static_cast<std::uint64_t> (passes);
    passCounts.mostPasses = std::max (passCounts.mostPasses, passes);

    copyFloats (envelope, smoothValues, half + 1);
    vectorFunctionTable.exponential (envelope, half + 1);
}
