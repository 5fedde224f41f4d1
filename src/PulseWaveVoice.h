#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/// One voice of the pulse-wave synthesiser: a falling ramp gated by a pulse one eighth of a cycle
/// long, plus a second, pulse-gated ramp at twice the rate, added to the output buffer.
///
/// Pitch: a note's period in samples is sampleRate / (tuning × 2^((note − 69) / 12)), truncated to
/// a whole number. A new note does not restart the waveform: its period takes over at the end of
/// the cycle that is running.
/// Degenerate periods: a period that is not a finite number of samples (tuning 0, negative or not a
/// number, or a frequency too low to count) is stored as 0. Samples rendered while the period is 0
/// or 1 (no cycle yet, or a frequency at or above the sample rate, which no waveform can show) add
/// nothing to the buffer; the cycle still ends after that one sample, so the next period takes over.
/// Threads: everything on the thread that runs the synthesiser (the audio thread in the plug-in),
/// except what the framework says about its own voice operations.
/// Real-time: nothing here allocates or locks.
class PulseWaveVoice : public juce::SynthesiserVoice
{
public:
    PulseWaveVoice() = default;
    ~PulseWaveVoice() override;

    PulseWaveVoice (const PulseWaveVoice&) = delete;
    PulseWaveVoice& operator= (const PulseWaveVoice&) = delete;

    /// True exactly for a `PulseWaveSound`.
    bool canPlaySound (juce::SynthesiserSound* sound) override;

    /// Sets the next period for the note at the current tuning and the voice's sample rate.
    /// Velocity, sound and pitch wheel are not used; position and current period stay.
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;

    /// Ends the note at once, also when a tail-off is allowed: the voice becomes inactive.
    void stopNote (float velocity, bool allowTailOff) override;

    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;

    /// Adds the waveform to `numSamples` samples of every channel from `startSample` on; every
    /// channel gets the same samples. Does nothing while no note plays. A buffer without channels
    /// resets the position and the current period to 0.
    /// Pre: 0 <= startSample and startSample + numSamples <= the buffer's length (asserted).
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /// Frequency of MIDI note 69 in Hz; 440 until set. Any value is taken as it is; see the class
    /// comment for those that give no usable period.
    void setTuningFrequency (double frequencyOfNote69Hz) noexcept { tuningFrequencyHz = frequencyOfNote69Hz; }
    [[nodiscard]] double getTuningFrequency() const noexcept { return tuningFrequencyHz; }

    /// Samples into the running cycle.
    [[nodiscard]] std::uint64_t getPosition() const noexcept { return position; }

    /// Length of the running cycle in samples.
    [[nodiscard]] std::uint64_t getCurrentPeriod() const noexcept { return currentPeriod; }

    /// Length in samples of the cycle that follows the running one.
    [[nodiscard]] std::uint64_t getNextPeriod() const noexcept { return nextPeriod; }

    /// The period in samples of a note, as `startNote` computes it (0 when there is none).
    [[nodiscard]] static std::uint64_t periodForNote (double sampleRate, double tuningFrequencyHz, int midiNoteNumber) noexcept;

private:
    double tuningFrequencyHz = 440.0;
    std::uint64_t position = 0;
    std::uint64_t currentPeriod = 0;
    std::uint64_t nextPeriod = 0;
};
