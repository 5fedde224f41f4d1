#pragma once

#include "Processor.h"

#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

/// A host's audio thread for a processor in a GUI test: prepares the processor at 48 kHz and
/// feeds it, in real time and in blocks of 512, a steady harmonic tone with a clear spectral
/// envelope (partials of 150 Hz up to 16 kHz, resonances near 700 Hz and 2.5 kHz), so that its
/// analysers publish live spectra to the editor. Stops and joins in its destructor; the
/// processor outlives it. Parameters may be set from the message thread meanwhile, as a host's
/// automation would.
class LiveAudio
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit LiveAudio (Processor& processorToRun)
        : processor (processorToRun),
          // 300 periods of 150 Hz: the tone loops without a seam.
          tone (testsignals::harmonicTone (sampleRate, 96000, 150.0, 16000.0, envelopeAt, 7))
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~LiveAudio()
    {
        keepRunning = false;
        thread.join();
    }

    LiveAudio (const LiveAudio&) = delete;
    LiveAudio& operator= (const LiveAudio&) = delete;

private:
    /// Two resonances over a gentle tilt: peaks near 0.25 (-12 dB) at 700 Hz and 0.1 at 2.5 kHz.
    static double envelopeAt (double frequencyHz)
    {
        const auto resonance = [frequencyHz] (double centreHz, double widthOctaves) {
            const auto octaves = std::log2 (frequencyHz / centreHz) / widthOctaves;
            return std::exp (-octaves * octaves);
        };

        return 0.004 + 0.25 * resonance (700.0, 0.5) + 0.1 * resonance (2500.0, 0.4);
    }

    void run()
    {
        const auto numChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        std::size_t position = 0;
        auto due = std::chrono::steady_clock::now();

        while (keepRunning)
        {
            buffer.clear();

            for (int i = 0; i < blockSize; ++i, position = (position + 1) % tone.size())
                for (int channel = 0; channel < processor.getMainBusNumInputChannels(); ++channel)
                    buffer.setSample (channel, i, tone[position]);

            processor.processBlock (buffer, midi);

            due += std::chrono::microseconds (static_cast<long> (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (due);
        }
    }

    Processor& processor;
    std::vector<float> tone;
    std::atomic<bool> keepRunning { true };
    std::thread thread;
};
