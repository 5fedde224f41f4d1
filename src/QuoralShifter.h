#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/BlockSize.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/Fft.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/OverlapAddStep.h"
#include "Algorithms/PushWrapper.h"
#include "Algorithms/SpectralEnvelopeEstimation.h"
#include "Algorithms/SpectralShiftCore.h"
#include "Algorithms/Vector.h"

#include <cstddef>
#include <cstdint>

/// The complete shifting engine: reshapes the spectral envelope of a stereo signal per band
/// without changing its pitch, optionally imposing it on a stereo carrier instead.
///
/// Blocks of any length up to the prepared maximum are cut into hops of a quarter frame; per hop
/// the newest frame is Hann-windowed, transformed, reshaped by a `SpectralShiftCore`, transformed
/// back and overlap-added (Hann synthesis window, normalised by the overlapped window sum).
///
/// Channels: every block has 4 channels. Input channels 0 and 1 (`numMainChannels`) carry the
/// signal whose envelope is shifted; input channels 2 and 3 (`numSideChannels`) carry the carrier,
/// read only while `Parameters::carrierEnabled` is set (they may hold anything finite otherwise).
/// Callers take output channels 0 and 1. Output channels 2 and 3 are always zero: nothing is
/// resynthesised there, and they are never left undefined.
///
/// Units: samples; the latency and the frame length N are equal: 1024 below 64000 Hz, 2048 from
/// 64000 to 128000 Hz, 4096 above 128000 Hz. After every prepare() the first N output samples
/// are exactly zero (the engine starts from a zero history, and the hops that a partial window
/// sum would normalise are silenced), then output is the processed input N samples late; with
/// `wet` 0 it is the input itself, N samples late (to float rounding).
/// Output is always finite: where the input holds samples that are not numbers, or samples so
/// large that the transforms overflow, the frames that hold them come out as silence, and the
/// output is as if they had never been there from two frames and a hop after the last of them.
/// Ownership: owns every buffer, the transform and the core; neither copyable nor movable (the
/// framing refers back to the engine). The owner holds it by pointer.
/// Threads: one thread at a time; prepare(), process() and release() must not overlap, and the
/// Parameters record is written by that same thread between blocks. No locks, no threads.
/// Real-time: process() allocates nothing and takes no lock; prepare() allocates and plans the
/// transforms. Checks that throw run before anything changes (see process()).
class SpectralShifter
{
public:
    static constexpr std::size_t numMainChannels = 2;
    static constexpr std::size_t numSideChannels = 2;

    /// Per-block settings, pushed into the core at the start of every process() call, so a
    /// change takes effect at a block boundary. The initial values only matter until the owner
    /// fills the record before its first block.
    struct Parameters
    {
        float lowShift = 0.0f;          ///< low-band envelope shift, semitones (positive moves up)
        float lowGain = 1.0f;           ///< linear gain of the low band's processed bins
        bool lowBandOff = false;        ///< the low band passes unprocessed
        float highShift = 0.0f;         ///< high-band envelope shift, semitones
        float highGain = 1.0f;          ///< linear gain of the high band's processed bins
        bool highBandOff = false;       ///< the high band passes unprocessed
        float resolution = 280.0f;      ///< envelope resolution, Hz; rejected values keep the last accepted one
        float splitFrequency = 640.0f;  ///< first frequency of the high band, Hz; 0 Hz and values at or above
                                        ///< half the sample rate are rejected and the last accepted one stays
        float wet = 1.0f;               ///< processed share, 0 to 1
        bool carrierEnabled = true;     ///< the carrier channels supply the fine structure
        float gateThreshold = 1e-10f;   ///< the carrier is silent while its largest bin magnitude is at most this x N / 2
    };

    /// Unprepared: process() refuses every non-empty block until prepare().
    SpectralShifter();
    ~SpectralShifter();

    SpectralShifter (const SpectralShifter&) = delete;
    SpectralShifter& operator= (const SpectralShifter&) = delete;
    SpectralShifter (SpectralShifter&&) = delete;
    SpectralShifter& operator= (SpectralShifter&&) = delete;

    /// Sizes everything for blocks of up to maximumBlockSize samples at sampleRate (Hz) and
    /// restarts from silence, whether or not the sizes changed. Settings already pushed into the
    /// core stay; the envelope resolution returns to the estimator's default until the next block
    /// pushes the record again. Allocates; throws std::bad_alloc, or std::runtime_error
    /// ("Cannot prepare, ...") from the transform or the framing; after a throw, prepare again.
    void prepare (std::uint64_t maximumBlockSize, double sampleRate);

    /// Pushes `parameters` into the core, then processes one block: `output` receives the
    /// processed samples delayed by getLatencySamples().
    /// Pre: both views have numMainChannels + numSideChannels channels (checked first, before any
    /// state changes: std::runtime_error "Cannot process, condition violated: ..."), the same
    /// number of samples, at most the prepared maximum (else the framing throws), and do not
    /// overlap. After release() a non-empty block throws "Block is too big to copy it to the buffer.".
    void process (halvex::AudioBlockView<float const> input, halvex::AudioBlockView<float> output);

    /// N samples (1024, 2048 or 4096 by sample rate) once prepared with a maximum above 0; it does
    /// not depend on the lengths of the blocks processed. 0 before the first prepare().
    [[nodiscard]] std::uint64_t getLatencySamples() const;

    /// Restarts from silence as prepare() does, keeping the sizes, the latency and the settings:
    /// no history of earlier blocks reaches later output, and the first N output samples are
    /// exactly zero again. Allocates nothing; does nothing before prepare() or after release().
    void reset() noexcept;

    /// Frees the working storage; prepare again before processing. The windows, the core and the
    /// Parameters record stay.
    void release();

    /// Written by the owner between blocks; read at the start of every process().
    Parameters parameters;

    /// The envelope estimator's pass counts since construction or the last reset, for measuring
    /// the cost on real signals (each estimate is one channel of one frame).
    [[nodiscard]] SpectralEnvelopeEstimation::PassCounts getEnvelopePassCounts() const noexcept;
    void resetEnvelopePassCounts() noexcept;

    /// The most passes one estimate may run at the resolution of the last block (see
    /// SpectralEnvelopeEstimation::getMaxPasses).
    [[nodiscard]] int getEnvelopeMaxPasses() const noexcept;

    /// A reference path for tests: when set, every hop transforms, resynthesises and overlap-adds
    /// all four channels, as if every output channel were read. By default the engine skips work
    /// whose result nothing reads (the carrier's transform while the carrier is off, and the
    /// resynthesis and overlap-add of channels 2 and 3); every output sample is the same either
    /// way. Takes effect at the next prepare().
    void setFullWorkReference (bool shouldDoFullWork) noexcept { doesFullWork = shouldDoFullWork; }

private:
    friend class PushWrapper<SpectralShifter>;

    static constexpr std::size_t numChannels = numMainChannels + numSideChannels;

    // The hop processor that the push wrapper drives.
    [[nodiscard]] BlockSize wrappedInputBlockSize() const noexcept;
    [[nodiscard]] BlockSize wrappedOutputBlockSize() const noexcept;
    [[nodiscard]] std::size_t wrappedNumChannels() const noexcept { return numChannels; }
    [[nodiscard]] std::uint64_t wrappedLatency() const noexcept;
    void processHop (halvex::AudioBlockView<float const> inputHop, halvex::AudioBlockView<float> outputHop);

    [[nodiscard]] std::size_t numStartUpHops() const noexcept;

    SpectralShiftCore core;
    Fft fft;
    halvex::ComplexAudioBlock<float, halvex::ComplexSplitLayout> inputSpectrum;
    halvex::ComplexAudioBlock<float, halvex::ComplexSplitLayout> outputSpectrum;
    Hopping<float> hopping;
    OverlapAddStep<float> overlapAdd;
    halvex::AudioBlock<float> windowedFrame;
    halvex::AudioBlock<float> resynthesisedFrame;
    halvex::Vector<float> analysisWindow;
    PushWrapper<SpectralShifter> pushWrapper { *this };

    /// Output hops still to be silenced after prepare(): those normalised by a partial window sum.
    std::size_t startUpHopsToSilence = 0;

    bool doesFullWork = false;

    /// Output channels that are resynthesised and overlap-added; the others are cleared.
    std::size_t numResynthesisedChannels = numChannels;
};
