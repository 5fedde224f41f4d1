#pragma once

#include "Algorithms/CosineTransform.h"
#include "Algorithms/FloatArray.h"

#include <cstddef>
#include <cstdint>

/// The spectral envelope of one magnitude spectrum, by iterative cepstral smoothing: the log
/// magnitude spectrum is smoothed by keeping its L lowest cepstral coefficients, raised to the
/// larger of itself and the smooth curve, and smoothed again until the smooth curve lies no more
/// than 1.0 (natural-log units) below the raised spectrum anywhere. The envelope is the
/// exponential of the last smooth curve, so it runs along the spectrum's peaks (its formants)
/// rather than through its harmonics.
///
/// Units: N = fftSize samples per frame; magnitudes in and envelope out are linear, N / 2 + 1
/// values (bins 0 to N / 2). The resolution is in Hz: a larger value keeps fewer cepstral
/// coefficients (L = sampleRate x 0.833 / resolution, limited to 1 ... N / 2) and gives a
/// smoother envelope.
/// Guarantee, for finite magnitudes: every envelope value is positive, and at bins 0 to N / 2 - 1
/// at least exp (-1) times the bin's magnitude (magnitudes below 1e-24 counting as 1e-24) unless
/// the estimate stopped at its cap of passes (see getMaxPasses()), which real signals never reach.
/// The log spectrum and the smooth curve are kept over bins 0 to N / 2 only: both are halves of
/// even sequences, so the cepstrum is real and even, and each transform is a cosine transform of
/// N / 2 + 1 values, which costs one real FFT of N / 2 points.
/// Ownership: owns its arrays and its transform. Instances made with new live in the vector
/// library's memory. Not copyable.
/// Threads: prepare() off the audio thread; setResolution() and estimate() on one thread at a
/// time (the audio thread). The transform belongs to the vector-library flavour installed at
/// prepare(); the estimator must be prepared again (or destroyed) under that same flavour.
/// Real-time: estimate() and setResolution() allocate nothing and take no lock; prepare()
/// allocates.
class SpectralEnvelopeEstimation
{
public:
    /// Empty; installs the vector library when nothing has yet.
    SpectralEnvelopeEstimation();
    virtual ~SpectralEnvelopeEstimation();

    SpectralEnvelopeEstimation (const SpectralEnvelopeEstimation&) = delete;
    SpectralEnvelopeEstimation& operator= (const SpectralEnvelopeEstimation&) = delete;

    /// Sizes every array for N = fftSize, creates the transform and sets the resolution to 350 Hz.
    /// Pre: fftSize is a power of two, at least 8 (the transform takes N / 2 points). Otherwise
    /// throws std::runtime_error "Cannot prepare, condition violated: ..." and the estimator stays
    /// unprepared until a later prepare() succeeds. Throws std::bad_alloc when memory runs out.
    void prepare (int fftSize, float sampleRate);

    /// Sets the lifter for a resolution in Hz: L = sampleRate x 0.833 / resolutionHz truncated,
    /// at least 1 and at most N / 2; 0 Hz gives N / 2. Range checks are the caller's. Before a
    /// successful prepare() it changes nothing (prepare() sets 350 Hz).
    void setResolution (float resolutionHz) noexcept;

    /// Writes the envelope of `magnitudes` to `envelope`. Both hold N / 2 + 1 floats; the last
    /// magnitude (Nyquist) is not read. The passes repeat until the smooth curve comes within the
    /// threshold, the difference stops being a number, or getMaxPasses() passes have run; each
    /// pass costs two cosine transforms (real FFTs of N / 2 points).
    /// Pre: a successful prepare(); the two arrays do not overlap the estimator's own.
    void estimate (const float* magnitudes, float* envelope) noexcept;

    /// The most passes one estimate runs: max (leastPassCap, N / L).
    ///
    /// Each pass lifts the smooth curve by what the lifter lets through, so the passes a spectrum
    /// needs grow with its depth and with N / L, the spectrum's length over the lifter's. Measured
    /// with the engine (frames of 1024, 2048 and 4096 samples, resolutions 160 to 1200 Hz):
    /// - voice-like and music-like signals need at most 31 passes from 44.1 to 192 kHz, 36 at
    ///   22.05 kHz and 68 at 11.025 kHz (where N / L reaches 146 at 1200 Hz); steady sines and
    ///   square waves at most 40 from 44.1 kHz on (full-scale noise at most 5, a lone sample in
    ///   silence 1), and 142 at 11.025 kHz, where pulse trains, constant signals and sines centred
    ///   on a bin need up to 164 and stop at the cap of 146 (1200 Hz);
    /// - spectra with nothing but one peak over silence, uncapped, need up to 171 passes at
    ///   44.1 kHz, 158 at 48 kHz, 157 at 96 kHz and 155 at 192 kHz (1200 Hz), and 800 at
    ///   11.025 kHz.
    /// The cap leaves real material untouched and bounds the worst hop of the engine (four
    /// estimates with a carrier) to at most about 0.6 ms of its 5.3 ms at 48 kHz, 1.4 ms at
    /// 96 kHz, 2.8 ms at 192 kHz and 1.9 ms of 23 ms at 11.025 kHz on the machine where it was
    /// measured, with passes of two full-length real FFTs (twice what a pass costs now).
    /// A capped estimate may stay more than the threshold below a peak; it is still positive and
    /// finite for finite magnitudes.
    [[nodiscard]] int getMaxPasses() const noexcept { return maxPasses; }

    /// The fewest passes any lifter may run before the estimate stops at the cap.
    static constexpr int leastPassCap = 48;

    /// L, the number of cepstral coefficients the lifter keeps; 0 before prepare().
    [[nodiscard]] int getLifterLength() const noexcept { return lifterLength; }

    /// Smoothing passes of the last estimate() (1 to getMaxPasses()); 0 before the first.
    [[nodiscard]] int getLastPassCount() const noexcept { return lastPassCount; }

    /// Passes of every estimate() since construction or resetPassCounts(), for measuring the cost
    /// on real signals. Counting does not change any result.
    struct PassCounts
    {
        std::uint64_t estimates = 0; ///< estimate() calls
        std::uint64_t passes = 0;    ///< their passes, summed
        int mostPasses = 0;          ///< the largest count of a single call
    };

    [[nodiscard]] PassCounts getPassCounts() const noexcept { return passCounts; }
    void resetPassCounts() noexcept { passCounts = {}; }

    /// Instances made with new live in the vector library's memory.
    static void* operator new (std::size_t bytes);
    static void operator delete (void* pointer) noexcept;

private:
    void computeLifter() noexcept;

    int fftSize = 0; ///< N; 0 while unprepared
    int lifterLength = 0;
    float stopThreshold = 0.0f;
    float sampleRate = 0.0f;

    FloatArray logSpectrum;       ///< N / 2 + 1: log magnitudes, raised pass by pass
    FloatArray cepstrum;          ///< N / 2 + 2: the cepstrum of the current pass (and the transform's scratch)
    FloatArray smoothLogSpectrum; ///< N / 2 + 2: the smooth curve of the latest pass (and the transform's scratch)
    FloatArray lifter;            ///< N / 2 + 1 weights per quefrency
    FloatArray previousCepstrum;  ///< N / 2 + 1: the liftered cepstrum of the previous pass

    CosineTransform cosineTransform; ///< of N / 2 + 1 values

    int maxPasses = leastPassCap;
    int lastPassCount = 0;
    PassCounts passCounts;
};
