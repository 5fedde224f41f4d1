#pragma once

#include "FiniteParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

/// Binds a slider (a tile's knob) to a float parameter as `juce::SliderParameterAttachment` does,
/// over a `FiniteParameterAttachment`, so that the slider never holds a value that is not a
/// finite number:
/// - the parameter's changes move the slider, without echoing back to the parameter;
/// - the slider's moves set the parameter, a drag as one gesture from its start to its end;
/// - the slider takes the parameter's range, shows a value through the parameter's text (until
///   the owner sets its own `textFromValueFunction`) and reads typed text through the parameter;
/// - text that does not start with a finite number ("abc", "", "nan", "inf") is refused: the
///   value stays as it was, nothing reaches the host, and the text box shows the value again;
/// - a value that is not finite set on the slider in any other way is ignored;
/// - a double-click returns the slider to the parameter's default.
///
/// Threads: the message thread. Lifetime: the parameter and the slider outlive the attachment
/// (declare the slider first).
class FiniteSliderParameterAttachment : private juce::Slider::Listener
{
public:
    FiniteSliderParameterAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~FiniteSliderParameterAttachment() override;

    FiniteSliderParameterAttachment (const FiniteSliderParameterAttachment&) = delete;
    FiniteSliderParameterAttachment& operator= (const FiniteSliderParameterAttachment&) = delete;

private:
    void setSliderValue (float plainValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    FiniteParameterAttachment attachment;
    bool isSettingSlider = false;

    JUCE_LEAK_DETECTOR (FiniteSliderParameterAttachment)
};
