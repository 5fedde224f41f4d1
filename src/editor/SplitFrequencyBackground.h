#pragma once

#include "FiniteParameterAttachment.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Editor;

/// The backmost layer of the editor's content: the area left of the split frequency in the
/// low-band colour, the area right of it in the high-band colour, both darker while the
/// plug-in is bypassed. The split lies where the spectral view's frequency axis puts the
/// "splitFreq" parameter (FrequencyAxis.h), over the background's own width, so that it lines
/// up with the view's marker, at the last finite split frequency whatever a host sends. Opaque,
/// and cached as an image between changes of "splitFreq" or "bypass".
/// Threads: the message thread (paint also on the OpenGL thread, under the message-manager
/// lock; it reads the parameters atomically).
class SplitFrequencyBackground : public juce::Component
{
public:
    /// Binds to the "splitFreq" and "bypass" parameters of the editor's processor.
    explicit SplitFrequencyBackground (Editor& editor);
    ~SplitFrequencyBackground() override;

    void paint (juce::Graphics& g) override;

private:
    juce::Value bypassValue;
    ValueChangedCallback<bool> bypassCallback;
    FiniteParameterAttachment splitFrequencyAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitFrequencyBackground)
};
