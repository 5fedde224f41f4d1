// The processor across threads: instances that live on a host thread, and processing that goes on
// while the message thread changes everything a session can change.

#include "AudioParameterFloatLink.h"
#include "FactoryPresets.h"
#include "Processor.h"
#include "TestHarness.h"

#include "../support/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <thread>

namespace
{

void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

} // namespace

TEST (ProcessorLifetime, InstancesLiveAndDieOnAHostThreadWhileTheMessageThreadRuns)
{
    // What LV2 hosts and plug-in scanners do: create, prepare and free an instance on a thread of
    // their own, often at once, while the message thread runs the parameter state's timer and
    // the updates the instance posted. Under ThreadSanitizer every race between the two shows.
    const ScopedTemporaryHome home;
    std::atomic<bool> finished { false };

    std::thread host ([&finished]
    {
        for (int instance = 0; instance < 12; ++instance)
        {
            auto processor = std::make_unique<Processor>();
            processor->prepareToPlay (instance % 3 == 0 ? 8000.0 : 48000.0, 256);
            processor->prepareToPlay (48000.0, 256);

            juce::AudioBuffer<float> buffer (4, 256);
            juce::MidiBuffer midi;
            buffer.clear();
            processor->processBlock (buffer, midi);

            // Broken automation: the parameter announces the value it kept on the message
            // thread, which may still be on its way when the instance goes.
            processor->dryWet->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

            // Every other one lives long enough for the timer and the updates to reach it.
            if (instance % 2 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }

        finished = true;
    });

    EXPECT_TRUE (runMessageLoopUntil ([&finished] { return finished.load(); }, std::chrono::seconds (60)));
    host.join();
    dispatchPendingMessages();
}

//==============================================================================
TEST (ProcessorThreads, ProcessingGoesOnWhileStatesPresetsAndLinkedDragsChangeEverything)
{
    // A host's audio thread runs blocks the way its wrapper does (under the callback lock,
    // skipping them while processing is suspended) while the message thread restores saved
    // states, applies factory presets and drags the linked band shifts. Nothing may deadlock,
    // and every block must come back finite.
    const ScopedTemporaryHome home;
    Processor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock shiftedState, carrierState;
    setPlain (*processor.lowBandShift, -12.0f);
    setPlain (*processor.dryWet, 60.0f);
    processor.getStateInformation (shiftedState);
    setPlain (*processor.carrierEnabled, 1.0f);
    setPlain (*processor.highBandShift, 24.0f);
    processor.getStateInformation (carrierState);

    const AudioParameterFloatLink link (*processor.lowBandShift, *processor.highBandShift,
                                        processor.isBandLinkEnabled.getPropertyAsValue(),
                                        processor.presetIndexProperty.getPropertyAsValue());
    dispatchPendingMessages();

    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> numBlocks { 0 };

    std::thread audio ([&]
    {
        const auto voice = testsignals::stereoVoice (48000.0, 256);
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int channel = 0; channel < 4; ++channel)
                buffer.copyFrom (channel, 0, voice[static_cast<std::size_t> (channel % 2)].data(), 256);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());

                if (processor.isSuspended())
                    buffer.clear();
                else
                    processor.processBlock (buffer, midi);
            }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        allFinite = false;

            ++numBlocks;
        }
    });

    for (int round = 0; round < 26; ++round)
    {
        const auto& state = round % 2 == 0 ? shiftedState : carrierState;
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        factoryPresets[static_cast<std::size_t> (round % 14)].apply (processor.parameters);
        processor.presetIndexProperty.set (static_cast<unsigned long> (round % 14));

        for (auto* knob : { processor.lowBandShift, processor.highBandShift })
        {
            knob->beginChangeGesture();
            setPlain (*knob, static_cast<float> (round % 9) - 4.0f);
            setPlain (*knob, static_cast<float> (round % 5));
            knob->endChangeGesture();
        }

        dispatchPendingMessages();
    }

    // Long enough for the audio thread to have met every kind of change.
    runMessageLoopUntil ([&numBlocks] { return numBlocks.load() >= 200; });
    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GE (numBlocks.load(), 200);
}
