#pragma once

#include "ChvxfFFT_If.h"

struct fftwf_plan_s;

/// The FFT class of the accelerated flavour, on FFTW (single precision). Its packed spectrum is the
/// accelerated order: Re X0 ... Re X(N/2 - 1), X(N/2), Im X1 ... Im X(N/2 - 1).
/// Its plans come from `FftwPlanCache` at creation (planned there under the library's planner
/// lock, shared with every instance of the same length and planning rigour, never destroyed);
/// forward and inverse only execute them on the instance's own arrays. Contract otherwise as
/// `ChvxfFFT_If`.
class ChvxfFFTAltiVec final : public ChvxfFFT_If
{
public:
    /// The vector-library slots: 0, or `fftErrorUnsupported` for an unsupported size (instance
    /// null) or, when destroying, for a null instance or one of another class (left alive).
    /// Creation throws std::bad_alloc when memory runs out or FFTW cannot make a plan, after
    /// releasing the partial instance.
    static int createInstance (ChvxfFFT_If** instance, int blockSize, int zeroPadFactor, int windowType);
    static int destroyInstance (ChvxfFFT_If** instance);

    /// Makes FFTW's planner safe against planner calls from other code in the process (the plug-in
    /// framework plans its own FFTs with FFTW). Idempotent; the library calls it when it installs
    /// the accelerated flavour, before other threads run.
    static void makePlannerThreadSafe();

    ~ChvxfFFTAltiVec() override;

    void forward (float* out, const float* in) override;
    void inverse (float* out, const float* in) override;

    /// Straight between FFTW's interleaved bins and the split parts, without the packed order.
    void forwardSplit (float* re, float* im, const float* in, int numBins) override;
    void inverseSplit (float* out, const float* re, const float* im, float scale, int numBins) override;

    /// FFTW's own output order: the transform writes straight into bins where the plan can.
    void forwardInterleaved (float* bins, const float* in) override;

    /// Takes the shared forward and inverse plans of its length, planning them when this is the
    /// first instance of that length in the process; returns 0. Throws std::bad_alloc when FFTW
    /// cannot plan.
    int createSetup() override;
    void destroySetup() override;
    void init() override;

private:
    friend class ChvxfFFT_If;

    ChvxfFFTAltiVec (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse) noexcept;

    /// The frame (padded, windowed) into `spectrum`.
    void transformForward (const float* in);

    /// `spectrum` (overwritten) into blockSize samples of out.
    void transformInverse (float* out);

    int halfSize = 0;                    ///< N / 2
    fftwf_plan_s* forwardPlan = nullptr; ///< frame -> spectrum, shared, not owned
    fftwf_plan_s* inversePlan = nullptr; ///< spectrum -> frame (overwrites spectrum), shared, not owned
    float* frame = nullptr;              ///< N real samples
    float* spectrum = nullptr;           ///< N / 2 + 1 interleaved complex bins
    int windowType = 0;
};
