#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/// The one sound of the pulse-wave synthesiser: it carries no data and applies to every note on
/// every MIDI channel. `PulseWaveVoice` plays it and nothing else.
class PulseWaveSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;
};
