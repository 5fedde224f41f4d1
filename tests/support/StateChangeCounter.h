#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/// Counts the notices of a changed state the host would get: LV2 hosts send `state:StateChanged`
/// for them and mark the session modified; VST3 hosts mark the project dirty.
class StateChangeCounter : private juce::AudioProcessorListener
{
public:
    explicit StateChangeCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~StateChangeCounter() override { processor.removeListener (this); }

    StateChangeCounter (const StateChangeCounter&) = delete;
    StateChangeCounter& operator= (const StateChangeCounter&) = delete;

    [[nodiscard]] int count() const noexcept { return notices.load(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++notices;
    }

    juce::AudioProcessor& processor;
    std::atomic<int> notices { 0 };
};
