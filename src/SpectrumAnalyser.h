#pragma once

#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ComplexAudioBlock.h"
#include "Algorithms/ComplexSplitLayout.h"
#include "Algorithms/Fft.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorView.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

/// Turns an audio stream into a time-averaged magnitude spectrum and publishes it, frame by frame,
/// to one reader (the editor's display) without locks.
///
/// Frame: `frameSize` = 4097 floats; value i is the averaged magnitude at i × sampleRate / 4096 Hz.
/// A value is |DFT| / 4096 of 4096 samples, unwindowed: a steady sine of amplitude A on a bin
/// settles at A/2, a constant c at c in value 0. Values 2049 to 4095 mirror values 2047 to 1, and
/// value 4096 is always 0.
/// Timing: every 2048 samples taken in (counted per chunk of at most 8192 samples, remainder not
/// carried) a spectrum is computed from the older half of an 8192-sample history, so the display
/// trails the input by 4096 samples, and averaged in with weight 1/(N + 1), N = the whole number
/// of 2048-sample periods in half a second (N = 10 at 44.1 kHz, 23 at 96 kHz). At most one frame
/// is queued per `process` call, and at most one frame waits: a new frame is dropped while the
/// reader has not taken the waiting one.
/// Threads: `prepare` and `forgetSampleRate` on the preparing thread while no `process` runs;
/// `process` on one audio thread; `pop` on one reader thread at any time, also before the first
/// `prepare`; `getSampleRate` on any thread.
/// Real-time: `process` allocates nothing, takes no lock and never waits for the reader.
/// Construction, `prepare` (first call only) and `pop` (when `frame` has another size) allocate
/// and may throw std::bad_alloc.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr std::size_t fftSize = std::size_t { 1 } << fftOrder;
    static constexpr std::size_t frameSize = fftSize + 1;
    static constexpr std::size_t historySize = 2 * fftSize;
    static constexpr std::uint32_t samplesPerFrame = fftSize / 2;

    /// Single-producer, single-consumer queue of frames: two slots under a `juce::AbstractFifo` of
    /// capacity 2, which always keeps one slot free, so at most one frame waits and the writer
    /// only ever fills a slot that the reader has finished copying out of.
    class FrameFifo
    {
    public:
        /// Allocates the staging frame; the slots stay empty until `prepare`.
        FrameFifo();

        FrameFifo (const FrameFifo&) = delete;
        FrameFifo& operator= (const FrameFifo&) = delete;

        /// [preparing thread] Gives each slot `frameSize` floats unless it has them already, so
        /// only the first call allocates (while the queue is still empty). Contents are not cleared.
        void prepare();

        /// [audio thread] Copies `frameValues` (`frameSize` floats) into the staging frame and,
        /// when no frame is waiting, queues it. Returns false when it was dropped.
        /// Pre: `prepare` ran; frameValues.size == frameSize.
        bool push (halvex::VectorView<float const> frameValues) noexcept;

        /// [reader thread] See `SpectrumAnalyser::pop`.
        bool pop (halvex::Vector<float>& frame);

    private:
        halvex::Vector<float> stagingFrame;
        juce::AbstractFifo indices { 2 };
        std::array<halvex::Vector<float>, 2> slots;
    };

    SpectrumAnalyser();

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    /// [preparing thread] Clears the history and the average, so the display starts again from
    /// silence; a frame waiting in the queue stays. The first call sizes the queue's slots.
    /// `maximumBlockSize` and `numChannels` are recorded only: blocks of any length and channel
    /// count are accepted. Below 4096 Hz (a rate that is no positive number included) nothing
    /// is averaged: every frame is the latest spectrum.
    void prepare (float sampleRate, int maximumBlockSize, int numChannels);

    /// [audio thread] Takes the block in: the mean of its channels enters the history. Does nothing
    /// before the first `prepare`, or for a block without channels. A block of any length is
    /// accepted, none included.
    void process (const halvex::AudioBlockView<float>& block) noexcept;

    /// [reader thread] Copies the oldest queued frame into `frame` and returns true, or returns
    /// false when none is queued, leaving `frame` as it was, except that a `frame` not holding
    /// `frameSize` floats is first made to hold `frameSize` zeros (this allocates).
    bool pop (halvex::Vector<float>& frame);

    /// [any thread] The sample rate (Hz) the published frames were analysed at: the rate of the
    /// last `prepare` (as the float it was given), 0 before the first one and after
    /// `forgetSampleRate`. The reader of the frames needs it to place their values on a
    /// frequency axis.
    [[nodiscard]] double getSampleRate() const noexcept;

    /// [preparing thread] The processor stops feeding the analyser (the host's rate is too low to
    /// process): `getSampleRate` reads 0 until the next `prepare`.
    void forgetSampleRate() noexcept;

private:
    struct PreparedSettings
    {
        double sampleRate;
        std::uint32_t maximumBlockSize;
        std::uint32_t numChannels;
    };

    void takeInChunk (const halvex::AudioBlockView<float>& block, std::size_t start, std::size_t length) noexcept;
    void computeFrame() noexcept;

    [[nodiscard]] halvex::VectorView<float> history() noexcept;

    std::optional<PreparedSettings> prepared;

    // Written by the preparing thread, read by the display's thread while the host may prepare
    // again; release and acquire order, so a rate read goes with the preparation it came from.
    std::atomic<double> publishedSampleRate { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free);
    std::uint32_t framesInHalfSecond = 0;
    float newFrameWeight = 1.0f;

    // The DSP library's real transform, planned here, off the audio thread. The framework's
    // real-only transform works in place, which FFTW carries out through a buffer that it
    // allocates on every call.
    Fft fft;
    halvex::ComplexAudioBlock<float, halvex::ComplexSplitLayout> spectrum;
    std::uint32_t samplesSinceFrame = 0;
    juce::AudioBuffer<float> historyBuffer { 1, static_cast<int> (historySize) };
    std::size_t historyWriteIndex = 0; ///< ring position of the oldest sample, where the next one goes
    juce::AudioBuffer<float> transformBuffer { 1, static_cast<int> (historySize) };
    juce::AudioBuffer<float> average { 1, static_cast<int> (frameSize) };
    FrameFifo fifo;
};
