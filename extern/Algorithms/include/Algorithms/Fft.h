#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/VectorView.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// Multichannel real FFT: turns blocks of real samples into split-layout spectra and back, one
/// channel after the other, with an analysis window applied inside the forward transform.
///
/// Units: blockSize samples per channel in; N = blockSize x zeroPadFactor is the transform length;
/// getNumFftBins() = N / 2 + 1 bins per channel out (bin k at k x sampleRate / N Hz). The imaginary
/// parts of DC and Nyquist are written as 0 and ignored on the way back.
/// Scaling: forward yields the DFT of (window x windowScale x samples) with no other scaling;
/// inverse divides by N and by windowScale, so inverse (forward (x)) = window x x. windowScale is
/// 1 (`none`), 2 / sum (window) (`windowSum`: a full-scale sine reads 1 in its bin) or
/// 2 / sqrt (rms (window)^2 x blockSize x N) (`windowEnergy`).
/// Ownership: owns its FFT instance, with the instance's work memory; move-only.
/// Threads: prepare() and reset() off the audio thread; forward() and inverse() on one thread at a
/// time (they share the instance's work memory).
/// Real-time: forward() and inverse() allocate nothing; a broken precondition makes them throw
/// std::runtime_error before anything is written. prepare() allocates.
class Fft
{
public:
    enum class Normalisation : std::int32_t
    {
        none = 0,
        windowSum = 1,
        windowEnergy = 2 ///< any other value behaves as `none`
    };

    /// Fills the whole view with a window.
    using WindowFunction = void (*) (halvex::VectorView<float>);

    struct Parameters
    {
        /// Samples per channel and block; greater than 0 and a multiple of 32. The transform further
        /// needs a power of two.
        std::size_t blockSize = 0;

        /// Must not be null.
        WindowFunction analysisWindow = nullptr;

        /// Transform length over block size; a power of two, at least 1.
        std::size_t zeroPadFactor = 1;

        Normalisation normalisation = Normalisation::none;
    };

    Fft();
    ~Fft();

    Fft (Fft&&) noexcept;
    Fft& operator= (Fft&&) noexcept;
    Fft (const Fft&) = delete;
    Fft& operator= (const Fft&) = delete;

    /// Checks the parameters, creates the transform and installs the scaled window. The new state
    /// replaces the old one only when it is complete: when this throws (std::runtime_error
    /// "Cannot prepare, ..." for unusable parameters, std::bad_alloc) the previous preparation
    /// stays in force.
    void prepare (Parameters parameters);

    /// Transforms every channel of `inputSamples` into the channel of the same index of
    /// `outputSpectrum`. Pre: prepared; same channel counts; blockSize samples in; getNumFftBins()
    /// bins out. Otherwise throws "Cannot process, ..." and writes nothing.
    void forward (halvex::AudioBlockView<float const> inputSamples,
                  halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> outputSpectrum);

    /// The reverse of `forward`. Pre: prepared; same channel counts; getNumFftBins() bins in;
    /// blockSize samples out. Otherwise throws "Cannot process, ..." and writes nothing.
    void inverse (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> inputSpectrum,
                  halvex::AudioBlockView<float> outputSamples);

    /// Bins per channel: N / 2 + 1; 0 while unprepared.
    [[nodiscard]] std::size_t getNumFftBins() const noexcept;

    /// Releases the transform; the object is unprepared afterwards.
    void reset() noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> pimpl;
};

/// Every element 1.
void rectangularWindow (halvex::VectorView<float> window) noexcept;

/// A symmetric Hann window of n + 2 points without its two zero end points:
/// w[i] = 0.5 (1 - cos (2 pi (i + 1) / (n + 1))), so no element is zero.
void hannWindow (halvex::VectorView<float> window) noexcept;
