#include "ChvxfFFTAltiVec.h"
#include "FftwPlanCache.h"
#include "TargetClones.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

namespace
{
// FFTW picks its SIMD codelets by the arrays' alignment when planning; its own allocator gives every
// instance the same alignment as the shared plans' planning arrays, so every instance of a size
// runs the same code and yields identical results.
float* allocateFftwFloats (int count)
{
    if (auto* block = fftwf_alloc_real (static_cast<std::size_t> (count)))
        return block;

    throw std::bad_alloc();
}

// The copies between FFTW's interleaved bins and the packed order, which run for every transform:
// both parts of a bin are moved in the same step, so that whole vectors are read and split (or
// interleaved and written) rather than every other float visited twice.

/// packed[k] = Re bins[k] for k = 1 .. half - 1, packed[half + k] = Im bins[k].
HALVEX_TARGET_CLONES void splitBins (float* packed, const float* bins, int half)
{
    float* const imaginaryParts = packed + half;

    for (int k = 1; k < half; ++k)
    {
        packed[k] = bins[2 * k];
        imaginaryParts[k] = bins[2 * k + 1];
    }
}

/// re[k] = Re bins[k], im[k] = Im bins[k] for k below numBins (at most half + 1), with 0 for the
/// imaginary parts of DC and Nyquist.
HALVEX_TARGET_CLONES void deinterleaveBins (float* re, float* im, const float* bins, int half, int numBins)
{
    for (int k = 0; k < numBins; ++k)
    {
        re[k] = bins[2 * k];
        im[k] = bins[2 * k + 1];
    }

    if (numBins > 0)
        im[0] = 0.0f;

    if (numBins > half)
        im[half] = 0.0f;
}

/// bins[k] = (re[k], im[k]) x scale for k below numBins, 0 from there to half, with 0 for the
/// imaginary parts of DC and Nyquist: the products the packed path forms when it scales the
/// packed spectrum.
HALVEX_TARGET_CLONES void interleaveScaledBins (float* bins, const float* re, const float* im, int half, int numBins, float scale)
{
    for (int k = 0; k < numBins; ++k)
    {
        bins[2 * k] = re[k] * scale;
        bins[2 * k + 1] = im[k] * scale;
    }

    for (int k = std::max (numBins, 0); k <= half; ++k)
    {
        bins[2 * k] = 0.0f;
        bins[2 * k + 1] = 0.0f;
    }

    bins[1] = 0.0f;
    bins[2 * half + 1] = 0.0f;
}

/// The reverse of splitBins.
HALVEX_TARGET_CLONES void interleaveBins (float* bins, const float* packed, int half)
{
    const float* const imaginaryParts = packed + half;

    for (int k = 1; k < half; ++k)
    {
        bins[2 * k] = packed[k];
        bins[2 * k + 1] = imaginaryParts[k];
    }
}
} // namespace

int ChvxfFFTAltiVec::createInstance (ChvxfFFT_If** instance, int blockSize, int zeroPadFactor, int windowType)
{
    return createInstanceOf<ChvxfFFTAltiVec> (instance, blockSize, zeroPadFactor, windowType);
}

int ChvxfFFTAltiVec::destroyInstance (ChvxfFFT_If** instance)
{
    return destroyInstanceOf<ChvxfFFTAltiVec> (instance);
}

void ChvxfFFTAltiVec::makePlannerThreadSafe()
{
    static const bool madeSafe = (fftwf_make_planner_thread_safe(), true);
    (void) madeSafe;
}

ChvxfFFTAltiVec::ChvxfFFTAltiVec (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse) noexcept
    : ChvxfFFT_If (fftSizeToUse, blockSizeToUse), windowType (windowTypeToUse)
{
}

ChvxfFFTAltiVec::~ChvxfFFTAltiVec()
{
    destroySetup();
    fftwf_free (spectrum);
    fftwf_free (frame);
}

void ChvxfFFTAltiVec::init()
{
    allocateWindow();
    halfSize = fftSize / 2;
    frame = allocateFftwFloats (fftSize);
    spectrum = allocateFftwFloats (fftSize + 2);
    fillWindow (windowType);
    createSetup();
}

int ChvxfFFTAltiVec::createSetup()
{
    makePlannerThreadSafe();

    // Shared with every instance of this length (see FftwPlanCache): planned once per process,
    // and from the machine's wisdom once planned there before.
    const auto plans = FftwPlanCache::plansFor (fftSize, getFftPlanning());
    forwardPlan = plans.forward;
    inversePlan = plans.inverse;
    return 0;
}

void ChvxfFFTAltiVec::destroySetup()
{
    // The plans belong to the cache, which keeps them for later instances.
    forwardPlan = nullptr;
    inversePlan = nullptr;
}

void ChvxfFFTAltiVec::transformForward (const float* in)
{
    // A frame that needs neither padding nor a window (or only a window of ones) is transformed
    // where it lies. The plan runs the same code on any array of the SIMD alignment it was made
    // for (so the results are the same), and an out-of-place real transform leaves its input as
    // it is.
    auto* const input = const_cast<float*> (in);
    const bool appliesWindow = windowType != 0 && ! windowIsAllOnes();

    if (! appliesWindow && blockSize == fftSize && fftwf_alignment_of (input) == fftwf_alignment_of (frame))
    {
        fftwf_execute_dft_r2c (forwardPlan, input, reinterpret_cast<fftwf_complex*> (spectrum));
        return;
    }

    std::memcpy (frame, in, static_cast<std::size_t> (blockSize) * sizeof (float));
    vectorFunctionTable.clear (frame + blockSize, fftSize - blockSize);

    if (appliesWindow)
        vectorFunctionTable.multiply (frame, window, blockSize);

    fftwf_execute_dft_r2c (forwardPlan, frame, reinterpret_cast<fftwf_complex*> (spectrum));
}

void ChvxfFFTAltiVec::transformInverse (float* out)
{
    // Unnormalised, like the forward transform: N times the frame. Without padding the whole frame
    // is wanted, and goes straight to out when the plan can write there (see transformForward).
    if (blockSize == fftSize && fftwf_alignment_of (out) == fftwf_alignment_of (frame))
    {
        fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spectrum), out);
        return;
    }

    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spectrum), frame);
    std::memcpy (out, frame, static_cast<std::size_t> (blockSize) * sizeof (float));
}

void ChvxfFFTAltiVec::forward (float* out, const float* in)
{
    transformForward (in);

    // FFTW's plain DFT, interleaved; out gets the real run (with the Nyquist value at N/2) and then
    // the imaginary parts of bins 1 to N/2 - 1.
    const float* bins = spectrum;
    const int half = halfSize;

    out[0] = bins[0];
    splitBins (out, bins, half);
    out[half] = bins[2 * half];
}

void ChvxfFFTAltiVec::inverse (float* out, const float* in)
{
    float* bins = spectrum;
    const int half = halfSize;

    bins[0] = in[0];
    bins[1] = 0.0f;
    interleaveBins (bins, in, half);
    bins[2 * half] = in[half];
    bins[2 * half + 1] = 0.0f;

    transformInverse (out);
}

void ChvxfFFTAltiVec::forwardSplit (float* re, float* im, const float* in, int numBins)
{
    transformForward (in);
    deinterleaveBins (re, im, spectrum, halfSize, std::min (numBins, halfSize + 1));
}

void ChvxfFFTAltiVec::forwardInterleaved (float* bins, const float* in)
{
    // The plan runs the same code on any output of the alignment it was made for (see
    // transformForward), so writing there directly gives the bits the copy would.
    auto* const input = const_cast<float*> (in);
    const bool appliesWindow = windowType != 0 && ! windowIsAllOnes();

    if (! appliesWindow && blockSize == fftSize && fftwf_alignment_of (input) == fftwf_alignment_of (frame)
        && fftwf_alignment_of (bins) == fftwf_alignment_of (spectrum))
    {
        fftwf_execute_dft_r2c (forwardPlan, input, reinterpret_cast<fftwf_complex*> (bins));
    }
    else
    {
        transformForward (in);
        std::memcpy (bins, spectrum, static_cast<std::size_t> (fftSize + 2) * sizeof (float));
    }

    bins[1] = 0.0f;
    bins[fftSize + 1] = 0.0f;
}

void ChvxfFFTAltiVec::inverseSplit (float* out, const float* re, const float* im, float scale, int numBins)
{
    interleaveScaledBins (spectrum, re, im, halfSize, std::min (numBins, halfSize + 1), scale);
    transformInverse (out);
}
