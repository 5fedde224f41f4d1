#pragma once

#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/ComplexAudioBlockView.h"
#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/SpectralEnvelopeEstimation.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorView.h"

#include <cstddef>
#include <cstdint>

/// The per-frame shifting step: for each main channel it estimates the spectral envelope, flattens
/// the spectrum by it (or, in carrier mode, flattens the carrier's spectrum by the carrier's own
/// envelope), re-imposes the envelope warped per band (low band below the split bin, high band
/// from it up), applies the band gains, restores the unprocessed bins of switched-off bands and
/// mixes the result with the unprocessed spectrum. The harmonics stay where they are; only the
/// envelope that weights them moves.
///
/// Units: N = fftSize samples per frame; spectra have B = N / 2 + 1 bins (bin k at
/// k x sampleRate / N Hz), split layout. Shifts in semitones (a positive shift moves the envelope
/// up: bin k reads the envelope at k / 2^(shift / 12)); gains and wet linear; frequencies in Hz.
/// Per bin of a main channel, outside a switched-off band:
///     wet x gain x W[k] x F[k] + (1 - wet) x X[k]
/// with X the input bin, W the warped envelope and F the flattened bin: X / (E + 1e-24) with E the
/// input's envelope, the carrier's bin over (its envelope + 1e-24) in carrier mode, or 0 while the
/// carrier gate is closed. A switched-off band passes X. The Nyquist bin gets (1 - wet) x X, or X
/// when the high band is switched off.
/// Ownership: owns its estimator, envelopes and dry copy; not copyable.
/// Threads: prepare() off the audio thread; the setters, process() and the envelope views on one
/// thread at a time (the audio thread), settings before process(). Nothing is atomic.
/// Real-time: process() and the setters allocate nothing and take no lock; prepare() allocates.
class SpectralShiftCore
{
public:
    struct PrepareSpec
    {
        float sampleRate = 44100.0f;  ///< Hz
        std::uint64_t fftSize = 1024; ///< N: a power of two, at least 4
        std::uint64_t numChannels = 0; ///< main channels
    };

    SpectralShiftCore() = default;

    /// Prepares the estimator (which resets the resolution to 350 Hz), sizes the envelopes (zeroed)
    /// and the dry copy for the frame and limits the split bin to N / 2. Every other setting is
    /// kept. Throws std::runtime_error "Cannot prepare, ..." for an fftSize the transform refuses
    /// (before anything else changes), and std::bad_alloc; after a throw, prepare again before
    /// process().
    void prepare (PrepareSpec settings);

    /// Turns the input spectra of one frame into the output spectra.
    /// Pre: prepare() ran; both blocks have B bins; the input has numChannels channels, or
    /// 2 x numChannels in carrier mode (the carrier of main channel c is input channel
    /// numChannels + c); the output has at least numChannels channels and is either the input
    /// block itself or shares no memory with it. Nothing is checked. Output channels from
    /// numChannels on are not written.
    void process (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> input,
                  halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> output) noexcept;

    /// The input envelope of the last main channel processed (B values; with 1e-24 added outside
    /// carrier mode). Valid until the next prepare().
    [[nodiscard]] halvex::VectorView<float const> getInputEnvelope() const noexcept;

    /// The warped envelope of the last main channel processed (B values; the Nyquist value is 0).
    /// Valid until the next prepare().
    [[nodiscard]] halvex::VectorView<float const> getShiftedEnvelope() const noexcept;

    /// Result of the two setters with a range.
    enum SetterResult : std::int32_t
    {
        accepted = 0,
        rejected = 2
    };

    /// The first bin of the high band: ceil (f / sampleRate x fftSize), a negative product giving
    /// 0, at most N / 2. Rejects 0 Hz, not-a-number and anything of at least sampleRate / 2,
    /// keeping the previous split.
    std::int32_t setSplitFrequency (float frequencyHz) noexcept;

    /// The estimator's resolution in Hz. Rejects values below 0, not-a-number and anything of at
    /// least sampleRate / 2, keeping the previous resolution. 0 Hz is the finest the estimator has.
    std::int32_t setResolution (float resolutionHz) noexcept;

    /// Semitones; any value is accepted (returns 0).
    std::int32_t setLowShift (float semitones) noexcept;
    std::int32_t setHighShift (float semitones) noexcept;

    /// Linear gains of each band's processed bins.
    void setLowGain (float gain) noexcept { lowGain = gain; }
    void setHighGain (float gain) noexcept { highGain = gain; }

    /// A switched-off band passes its input bins unprocessed.
    void setLowBandOff (bool isOff) noexcept { lowBandOff = isOff; }
    void setHighBandOff (bool isOff) noexcept { highBandOff = isOff; }

    /// Share of the processed spectrum in the output, 0 to 1.
    void setWet (float wetAmount) noexcept { wet = wetAmount; }

    void setCarrierEnabled (bool isEnabled) noexcept { carrierEnabled = isEnabled; }

    /// The carrier gate is open while the carrier's largest bin magnitude exceeds
    /// threshold x N / 2.
    void setGateThreshold (float threshold) noexcept { gateThreshold = threshold; }

    /// The first bin of the high band (bins below it form the low band).
    [[nodiscard]] std::uint64_t getSplitBin() const noexcept { return splitBin; }

    /// The estimator, for its lifter length and pass counts.
    [[nodiscard]] const SpectralEnvelopeEstimation& getEnvelopeEstimation() const noexcept { return envelopeEstimation; }

    /// Restarts the estimator's pass counts (see SpectralEnvelopeEstimation::getPassCounts).
    void resetPassCounts() noexcept { envelopeEstimation.resetPassCounts(); }

private:
    /// The bins [begin, end) of one band: those below readableEnd read the envelope at their
    /// source bin, the rest have no source inside the frame and get 0.
    struct WarpBand
    {
        std::size_t begin = 0;
        std::size_t readableEnd = 0;
        std::size_t end = 0;
    };

    void computeWarpSources() noexcept;

    /// Fills warpSources for the bins [firstBin, endBin) and returns their band.
    WarpBand computeWarpBand (std::size_t firstBin, std::size_t endBin, float shiftSemitones) noexcept;
    void warpEnvelope() noexcept;
    void changeSetting (float& setting, float value) noexcept;

    SpectralEnvelopeEstimation envelopeEstimation;
    halvex::Vector<float> magnitude;
    halvex::Vector<float> inputEnvelope;
    halvex::Vector<float> carrierEnvelope;
    halvex::Vector<float> shiftedEnvelope;
    halvex::ComplexAudioBlock<float, halvex::ComplexSplitLayout> drySpectrum;

    /// For each bin below N / 2 that has one, the envelope bin that the warp reads, and the two
    /// bands. They depend only on the shifts, the split bin and N, so they are recomputed only
    /// when one of those changes rather than for every channel of every frame.
    halvex::Vector<std::uint32_t> warpSources;
    WarpBand warpBands[2];
    bool warpSourcesAreCurrent = false;

    float gateThreshold = 1e-10f;
    float lowShift = 0.0f;
    float highShift = 0.0f;
    float wet = 1.0f;
    float highGain = 1.0f;
    float lowGain = 1.0f;
    float sampleRate = 44100.0f;
    bool carrierEnabled = false;
    bool lowBandOff = false;
    bool highBandOff = false;
    std::uint64_t fftSize = 1024;
    std::uint64_t numChannels = 0;
    std::uint64_t splitBin = 8;
};
