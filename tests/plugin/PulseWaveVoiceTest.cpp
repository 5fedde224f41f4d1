/*
 * Exercises the pulse-wave voice inside a bank built the way the processor builds it. The fixture
 * owns one sound and sixteen voices at 48 kHz, and notes started through the synthesiser land on
 * voice 0 while every voice is free. The tests check several things in turn: the state before any
 * note, the next period that startNote derives from the tuning and the note, the rule that a new
 * period only takes over once the running cycle ends, that rendering adds one cycle to every
 * channel, and what periods of zero or one sample and buffers without channels do. Tuning must be
 * set before a note starts, because startNote fixes the next period from it.
 */
#include "PulseWaveSound.h"
#include "PulseWaveSynth.h"
#include "PulseWaveVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace
{

// Matches the bank the processor builds; the first test checks the bank holds exactly this many
// voices.
constexpr int numVoices = 16;
// Every expected period below is this rate divided by the note's frequency, truncated; for A4 at
// 440 Hz that gives 48000 / 440 = 109.09, so 109.
constexpr double sampleRate = 48000.0;
constexpr int midiChannel = 1;

/// The bank as the processor builds it: one sound, sixteen voices, at 48 kHz.
class PulseWaveVoiceTest : public ::testing::Test
{
protected:
    PulseWaveVoiceTest()
    {
        // The synthesiser keeps the sound and the voices for its own lifetime.
        synth.addSound (new PulseWaveSound());

        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new PulseWaveVoice());

        // Set after the voices are added, so the rate reaches each of them.
        synth.setCurrentPlaybackSampleRate (sampleRate);
    }

    // Every voice the constructor adds is a PulseWaveVoice, so the cast finds one for any index
    // below numVoices.
    PulseWaveVoice& voice (int index) { return *dynamic_cast<PulseWaveVoice*> (synth.getVoice (index)); }

    /// What the processor does on every block.
    void tuneEveryVoice (double frequencyOfNote69Hz)
    {
        // Each voice keeps its own tuning and the processor cannot know which voice takes the next
        // note, so every voice gets the same frequency.
        for (int i = 0; i < synth.getNumVoices(); ++i)
            voice (i).setTuningFrequency (frequencyOfNote69Hz);
    }

    /// Starts a note through the synthesiser; the first free voice, voice 0 here, takes it.
    PulseWaveVoice& startNote (int note)
    {
        synth.noteOn (midiChannel, note, 0.8f);
        // Holds only while every voice is free; tests that start a second note first stop the
        // earlier one, so voice 0 is free again.
        return voice (0);
    }

    PulseWaveSynth synth;
};

// Claims every note and channel yet is not a PulseWaveSound, so a voice can only refuse it by the
// sound's type.
class OtherSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace

TEST_F (PulseWaveVoiceTest, VoicesStartInactiveAt440HzWithoutACycle)
{
    ASSERT_EQ (synth.getNumVoices(), numVoices);
    ASSERT_EQ (synth.getNumSounds(), 1);

    const juce::SynthesiserSound::Ptr ownSound (new PulseWaveSound());
    const juce::SynthesiserSound::Ptr otherSound (new OtherSound());

    for (int i = 0; i < numVoices; ++i)
    {
        SCOPED_TRACE (i);
        auto& v = voice (i);
        EXPECT_FALSE (v.isVoiceActive());
        // Every voice starts tuned to 440 Hz, which the period cases use as their plain default.
        EXPECT_EQ (v.getTuningFrequency(), 440.0);
        EXPECT_EQ (v.getPosition(), 0u);
        EXPECT_EQ (v.getCurrentPeriod(), 0u);
        EXPECT_EQ (v.getNextPeriod(), 0u);
        EXPECT_TRUE (v.canPlaySound (ownSound.get()));
        EXPECT_FALSE (v.canPlaySound (otherSound.get()));
    }
}

//==============================================================================
namespace
{

struct PeriodCase
{
    const char* name;
    double tuningHz;
    int note;
    // The whole number of samples in one cycle, or 0 when the tuning gives no usable period.
    std::uint64_t expectedPeriod;
};

// The zero-period cases follow from the division. At 100000 Hz, 48000 / 100000 = 0.48 truncates to
// 0. At 1e-20 Hz the quotient is about 4.8e24, which exceeds the largest 64-bit count, so the
// period is also 0. Zero, negative and NaN tunings give 0 as well.
const PeriodCase periodCases[] = {
    { "A4At440", 440.0, 69, 109 },  // 48000 / 440 = 109.09
    { "A5At420", 420.0, 81, 57 },   // 48000 / 840 = 57.14
    { "A4At500", 500.0, 69, 96 },   // a restored tuning outside 420..460 still reaches the voices
    { "LowestNote", 440.0, 0, 5870 }, // 48000 / 8.1758 = 5870.99
    { "HighestNote", 440.0, 127, 3 }, // 48000 / 12543.9 = 3.83
    { "AtTheSampleRate", 30000.0, 69, 1 },
    { "AboveTheSampleRate", 100000.0, 69, 0 },
    { "TuningZero", 0.0, 69, 0 },
    { "TuningNegative", -440.0, 69, 0 },
    { "TuningNotANumber", std::numeric_limits<double>::quiet_NaN(), 69, 0 },
    { "PeriodBeyondTheCounter", 1.0e-20, 69, 0 },
};

class PulseWaveVoicePeriodTest : public PulseWaveVoiceTest,
                                 public ::testing::WithParamInterface<PeriodCase>
{
};

} // namespace

// startNote only stores the next period; the current period and the position stay zero until
// rendering reaches the first sample.
TEST_P (PulseWaveVoicePeriodTest, StartNoteSetsOnlyTheNextPeriod)
{
    const auto& period = GetParam();
    tuneEveryVoice (period.tuningHz);

    auto& v = startNote (period.note);

    EXPECT_TRUE (v.isVoiceActive());
    EXPECT_EQ (v.getNextPeriod(), period.expectedPeriod);
    EXPECT_EQ (v.getCurrentPeriod(), 0u);
    EXPECT_EQ (v.getPosition(), 0u);
}

// Each instance takes its case's name field, so those names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P (Notes,
                          PulseWaveVoicePeriodTest,
                          ::testing::ValuesIn (periodCases),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
TEST_F (PulseWaveVoiceTest, StopEndsTheNoteAtOnceEvenWhenATailOffIsAllowed)
{
    auto& v = startNote (69);
    ASSERT_TRUE (v.isVoiceActive());

    // Even with a tail-off allowed, the voice must be free straight after this call, with no note
    // and no sound left.
    v.stopNote (0.5f, true);
    EXPECT_FALSE (v.isVoiceActive());
    EXPECT_EQ (v.getCurrentlyPlayingNote(), -1);
    EXPECT_EQ (v.getCurrentlyPlayingSound(), nullptr);

    // Stopped voices add nothing.
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    v.renderNextBlock (buffer, 0, 64);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    // Channel 0 addresses every channel, so the synthesiser stops voice 0 as well.
    startNote (60);
    synth.allNotesOff (0, true);
    EXPECT_FALSE (voice (0).isVoiceActive());
}

TEST_F (PulseWaveVoiceTest, RenderAddsTheSameCycleToEveryChannel)
{
    auto& v = startNote (69);
    constexpr int period = 109;
    // 328 samples: the silent first sample plus three whole cycles of 109, which lets every cycle
    // sample be compared with the one a period later.
    constexpr int numSamples = 1 + 3 * period;

    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.0f, numSamples);
    // The right channel starts at 0.5, so a difference of exactly 0.5 proves the voice adds to the
    // buffer instead of overwriting it.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.5f, numSamples);

    v.renderNextBlock (buffer, 0, numSamples);

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);

    // No cycle runs before the first sample: it is silent, and the note's period takes over.
    EXPECT_EQ (left[0], 0.0f);

    // Cycle start: the main ramp is a twelfth of a period (9 samples) in, still in its pulse
    // (2 × 100/109 × 1.75), the second ramp at its peak (2 × 1.5).
    EXPECT_NEAR (left[1], 0.2 * 2.0 * 100.0 / 109.0 * 1.75 + 0.25 * 3.0 - 0.1, 1.0e-6);

    for (int i = 1; i < numSamples; ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i])) << i;
        ASSERT_NEAR (right[i] - left[i], 0.5f, 1.0e-6f) << i;

        // Stops where a sample has no counterpart one period later inside the buffer.
        if (i + period < numSamples)
        {
            ASSERT_EQ (left[i], left[i + period]) << i;
        }
    }

    EXPECT_EQ (v.getCurrentPeriod(), static_cast<std::uint64_t> (period));
    // After 327 cycle samples, 327 % 109 leaves the position back at 0.
    EXPECT_EQ (v.getPosition(), static_cast<std::uint64_t> (numSamples - 1) % period);
}

TEST_F (PulseWaveVoiceTest, WaveformMeanOverAPeriodIsThreeEightieths)
{
    // Each ramp is gated by a pulse of zero mean, but a ramp times a pulse is not zero-mean: the
    // main one averages 7/32, the second 3/8, so 0.2 × 7/32 + 0.25 × 3/8 − 0.1 = 3/80 remains.
    tuneEveryVoice (10.0);
    // At a 10 Hz tuning note 69 has a period of 48000 / 10 = 4800, so the buffer holds the silent
    // sample and then exactly one cycle.
    auto& v = startNote (69);
    constexpr int period = 4800;

    juce::AudioBuffer<float> buffer (1, 1 + period);
    buffer.clear();
    v.renderNextBlock (buffer, 0, 1 + period);
    ASSERT_EQ (v.getCurrentPeriod(), static_cast<std::uint64_t> (period));

    double sum = 0.0;

    for (int i = 1; i <= period; ++i)
        sum += buffer.getSample (0, i);

    EXPECT_NEAR (sum / period, 3.0 / 80.0, 1.0e-3);
}

TEST_F (PulseWaveVoiceTest, NewNoteTakesOverAtTheEndOfTheRunningCycle)
{
    auto& v = startNote (69);
    juce::AudioBuffer<float> buffer (1, 128);
    buffer.clear();

    v.renderNextBlock (buffer, 0, 51);
    // The first sample starts the cycle, and the 50 after it leave the position at 50.
    ASSERT_EQ (v.getPosition(), 50u);

    const juce::SynthesiserSound::Ptr sound (new PulseWaveSound());
    // Started on the voice directly so it stays voice 0; 8192 is the centre of the pitch wheel.
    v.startNote (81, 0.8f, sound.get(), 8192);
    EXPECT_EQ (v.getNextPeriod(), 54u); // 48000 / 880 = 54.5
    EXPECT_EQ (v.getCurrentPeriod(), 109u);

    v.renderNextBlock (buffer, 51, 58);
    EXPECT_EQ (v.getCurrentPeriod(), 109u);
    // 50 + 58 = 108 is the last sample of the running 109-sample cycle, so the old period is still
    // in force.
    EXPECT_EQ (v.getPosition(), 108u);

    v.renderNextBlock (buffer, 109, 1);
    // One more sample wraps the cycle, and only then does the pending 54-sample period become the
    // current one.
    EXPECT_EQ (v.getCurrentPeriod(), 54u);
    EXPECT_EQ (v.getPosition(), 0u);
}

TEST_F (PulseWaveVoiceTest, RenderingIntoNoChannelsForgetsTheCycle)
{
    auto& v = startNote (69);
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    v.renderNextBlock (mono, 0, 50);
    ASSERT_EQ (v.getPosition(), 49u);
    ASSERT_EQ (v.getCurrentPeriod(), 109u);

    juce::AudioBuffer<float> noChannels (0, 64);
    // A buffer without channels drops the running cycle but keeps the note's period pending.
    v.renderNextBlock (noChannels, 0, 64);
    EXPECT_EQ (v.getPosition(), 0u);
    EXPECT_EQ (v.getCurrentPeriod(), 0u);
    EXPECT_EQ (v.getNextPeriod(), 109u);

    // Without a cycle the next sample is silent again, and then the note's period resumes.
    mono.clear();
    v.renderNextBlock (mono, 0, 2);
    EXPECT_EQ (mono.getSample (0, 0), 0.0f);
    // The first sample only takes up the pending period; the cycle is heard from the second.
    EXPECT_NE (mono.getSample (0, 1), 0.0f);
    EXPECT_EQ (v.getCurrentPeriod(), 109u);
}

TEST_F (PulseWaveVoiceTest, PeriodsOfZeroAndOneSampleAreSilent)
{
    // A 30000 Hz tuning gives 48000 / 30000 = 1.6, so a one-sample period; 100000 Hz gives 0.48,
    // so no period at all.
    for (const auto& [tuningHz, expectedPeriod] : { std::pair { 30000.0, 1u }, std::pair { 100000.0, 0u } })
    {
        SCOPED_TRACE (tuningHz);
        tuneEveryVoice (tuningHz);
        auto& v = startNote (69);
        ASSERT_EQ (v.getNextPeriod(), expectedPeriod);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        v.renderNextBlock (buffer, 0, 64);

        EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
        EXPECT_EQ (v.getCurrentPeriod(), expectedPeriod);
        EXPECT_EQ (v.getPosition(), 0u);

        // Stopping without a tail-off frees voice 0, so the next case's note lands on it again.
        synth.allNotesOff (0, false);
    }
}
