#include "PulseWaveVoice.h"

#include "PulseWaveSound.h"

#include <cmath>

namespace
{

/// Where one cycle stands, and the derived lengths that stay fixed while the period does.
struct CycleState
{
    std::uint64_t position;
    std::uint64_t period;
    std::uint64_t rampAdvance; // the main ramp runs a twelfth of a period ahead
    std::uint64_t halfPeriod;  // the second ramp repeats twice per period

    void setPeriod (std::uint64_t newPeriod) noexcept
    {
        period = newPeriod;
        rampAdvance = static_cast<std::uint64_t> (static_cast<float> (period) / 12.0f);
        halfPeriod = static_cast<std::uint64_t> (static_cast<double> (period) * 0.5);
    }

    /// One sample of the waveform at the current position. Periods of 0 and 1 have no shape to
    /// show (and no half period to divide by): they contribute silence.
    [[nodiscard]] float sample() const noexcept
    {
        if (period < 2)
            return 0.0f;

        const auto u = static_cast<float> ((position + rampAdvance) % period) / static_cast<float> (period);
        const auto a = 2.0f * (1.0f - u) * (u < 0.125f ? 1.75f : -0.25f);

        const auto v = static_cast<float> (position % halfPeriod) / static_cast<float> (halfPeriod);
        const auto b = 2.0f * (1.0f - v) * (v < 0.25f ? 1.5f : -0.5f);

        return static_cast<float> (0.2 * static_cast<double> (a) + 0.25 * static_cast<double> (b) - 0.1);
    }

    void advance (std::uint64_t periodAfterThisCycle) noexcept
    {
        // ">=" rather than "==": a cycle of length 0 ends after its single sample too.
        if (++position >= period)
        {
            position = 0;
            setPeriod (periodAfterThisCycle);
        }
    }
};

} // namespace

PulseWaveVoice::~PulseWaveVoice() = default;

std::uint64_t PulseWaveVoice::periodForNote (double sampleRate, double tuningFrequencyHz, int midiNoteNumber) noexcept
{
    const auto frequency = tuningFrequencyHz * std::pow (2.0, static_cast<double> (midiNoteNumber - 69) / 12.0);
    const auto period = sampleRate / frequency;

    // Converting NaN, a negative number or one beyond the counter's range would be undefined.
    if (! (period >= 0.0 && period < 0x1p64))
        return 0;

    return static_cast<std::uint64_t> (period);
}

bool PulseWaveVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PulseWaveSound*> (sound) != nullptr;
}

void PulseWaveVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    nextPeriod = periodForNote (getSampleRate(), tuningFrequencyHz, midiNoteNumber);
}

void PulseWaveVoice::stopNote (float, bool)
{
    clearCurrentNote();
}

void PulseWaveVoice::pitchWheelMoved (int)
{
}

void PulseWaveVoice::controllerMoved (int, int)
{
}

void PulseWaveVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (getCurrentlyPlayingNote() < 0)
        return;

    if (outputBuffer.getNumChannels() == 0)
    {
        position = 0;
        currentPeriod = 0;
        return;
    }

    if (numSamples <= 0)
        return;

    jassert (startSample >= 0 && startSample + numSamples <= outputBuffer.getNumSamples());

    CycleState state {};

    for (int channel = 0; channel < outputBuffer.getNumChannels(); ++channel)
    {
        // Every channel starts from the stored state, so all of them receive the same samples.
        state.position = position;
        state.setPeriod (currentPeriod);

        auto* samples = outputBuffer.getWritePointer (channel, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] += state.sample();
            state.advance (nextPeriod);
        }
    }

    position = state.position;
    currentPeriod = state.period;
}
