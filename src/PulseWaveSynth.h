#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/// The plug-in's small pulse-wave synthesiser: the framework's `juce::Synthesiser` with nothing
/// added. Its owner adds one `PulseWaveSound` and the `PulseWaveVoice`s.
///
/// The processor keeps it tuned and silenced but never renders it and never passes it MIDI, so
/// in the plug-in no voice ever starts and the bank adds nothing to the output.
/// Threads and real-time: the framework's rules; its voice list is guarded by the synthesiser's
/// lock, which `getVoice`, `allNotesOff` and rendering take.
class PulseWaveSynth : public juce::Synthesiser
{
public:
    PulseWaveSynth() = default;
    ~PulseWaveSynth() override;

    PulseWaveSynth (const PulseWaveSynth&) = delete;
    PulseWaveSynth& operator= (const PulseWaveSynth&) = delete;
};
