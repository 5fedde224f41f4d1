#include "FiniteSliderParameterAttachment.h"

#include <cmath>

namespace
{

/// The parameter's range for the slider, in doubles, with the parameter's own mappings and
/// snapping. A value that is not finite snaps to where the slider stands: the slider then sees
/// no change, rather than taking NaN, which never compares equal to itself and so would have it
/// post updates to itself for ever.
juce::NormalisableRange<double> sliderRangeFor (const juce::RangedAudioParameter& parameter, juce::Slider& slider)
{
    auto range = parameter.getNormalisableRange();

    // The slider hands its current ends to every call; each mapping keeps a range of its own.
    auto withEnds = [range] (double start, double end) mutable -> juce::NormalisableRange<float>& {
        range.start = static_cast<float> (start);
        range.end = static_cast<float> (end);
        return range;
    };

    juce::NormalisableRange<double> sliderRange {
        static_cast<double> (range.start),
        static_cast<double> (range.end),
        [withEnds] (double start, double end, double proportion) mutable {
            return static_cast<double> (withEnds (start, end).convertFrom0to1 (static_cast<float> (proportion)));
        },
        [withEnds] (double start, double end, double value) mutable {
            return static_cast<double> (withEnds (start, end).convertTo0to1 (static_cast<float> (value)));
        },
        [withEnds, sliderToAsk = &slider] (double start, double end, double value) mutable {
            if (! std::isfinite (value))
                return sliderToAsk->getValue();

            return static_cast<double> (withEnds (start, end).snapToLegalValue (static_cast<float> (value)));
        }
    };

    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}

} // namespace

FiniteSliderParameterAttachment::FiniteSliderParameterAttachment (juce::RangedAudioParameter& parameter, juce::Slider& sliderToUse)
    : slider (sliderToUse),
      attachment (parameter, [this] (float plainValue) { setSliderValue (plainValue); })
{
    // Refused text reads as the slider's own value, which the slider takes as no change and
    // answers by showing its value's text again.
    slider.valueFromTextFunction = [this] (const juce::String& text) {
        return static_cast<double> (attachment.valueForTypedText (text).value_or (static_cast<float> (slider.getValue())));
    };
    slider.textFromValueFunction = [&parameter] (double value) { return parameter.getText (parameter.convertTo0to1 (static_cast<float> (value)), 0); };

    const juce::AudioProcessorParameter& base = parameter;
    slider.setDoubleClickReturnValue (true, static_cast<double> (parameter.convertFrom0to1 (base.getDefaultValue())));
    slider.setNormalisableRange (sliderRangeFor (parameter, slider));

    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

FiniteSliderParameterAttachment::~FiniteSliderParameterAttachment()
{
    slider.removeListener (this);
}

void FiniteSliderParameterAttachment::setSliderValue (float plainValue)
{
    const juce::ScopedValueSetter<bool> settingSlider (isSettingSlider, true);
    slider.setValue (static_cast<double> (plainValue), juce::sendNotificationSync);
}

void FiniteSliderParameterAttachment::sliderValueChanged (juce::Slider*)
{
    if (! isSettingSlider)
        attachment.setValueAsPartOfGesture (static_cast<float> (slider.getValue()));
}

void FiniteSliderParameterAttachment::sliderDragStarted (juce::Slider*)
{
    attachment.beginGesture();
}

void FiniteSliderParameterAttachment::sliderDragEnded (juce::Slider*)
{
    attachment.endGesture();
}
