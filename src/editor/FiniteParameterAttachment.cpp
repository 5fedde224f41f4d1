/*
 * Binds a parameter through `juce::ParameterAttachment` and keeps every value that is not a finite
 * number out of both directions. Changes from the parameter arrive in `passOn`, which swaps a
 * non-finite value for the parameter's current one, records it in `lastPassedOn` and calls the
 * owner back. Values from the control reach the attachment only when finite. `getValue` reads the
 * parameter live and falls back on `lastPassedOn`, so the value it answers is as finite as the
 * last one passed on.
 */
#include "FiniteParameterAttachment.h"

#include "TypedNumber.h"

#include <cmath>

FiniteParameterAttachment::FiniteParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                      std::function<void (float)> onValueChangedToUse)
    : parameter (parameterToUse),
      onValueChanged (std::move (onValueChangedToUse)),
      lastPassedOn (parameterToUse.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (parameterToUse).getDefaultValue())),
      attachment (parameterToUse, [this] (float plainValue) { passOn (plainValue); }, nullptr)
{
}

FiniteParameterAttachment::~FiniteParameterAttachment() = default;

void FiniteParameterAttachment::sendInitialUpdate()
{
    attachment.sendInitialUpdate();
}

void FiniteParameterAttachment::passOn (float plainValue)
{
    // The framework hands on what the host set, before the parameter's own repair; the value
    // the parameter kept is what the control should show.
    const auto value = std::isfinite (plainValue) ? plainValue : currentPlainValue();

    // Raw and current value both non-finite: nothing is passed on and `lastPassedOn` keeps its
    // previous value.
    if (! std::isfinite (value))
        return;

    lastPassedOn.store (value, std::memory_order_relaxed);

    if (onValueChanged)
        onValueChanged (value);
}

float FiniteParameterAttachment::currentPlainValue() const noexcept
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

float FiniteParameterAttachment::getValue() const noexcept
{
    const auto current = currentPlainValue();
    return std::isfinite (current) ? current : lastPassedOn.load (std::memory_order_relaxed);
}

std::optional<float> FiniteParameterAttachment::valueForTypedText (const juce::String& text) const
{
    // The gate comes first: text such as "abc" is refused here rather than handed to the
    // parameter's own conversion.
    if (! readTypedNumber (text).has_value())
        return std::nullopt;

    const auto value = parameter.convertFrom0to1 (parameter.getValueForText (text));

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

void FiniteParameterAttachment::setValueAsCompleteGesture (float plainValue)
{
    if (std::isfinite (plainValue))
        attachment.setValueAsCompleteGesture (plainValue);
}

void FiniteParameterAttachment::beginGesture()
{
    attachment.beginGesture();
}

void FiniteParameterAttachment::setValueAsPartOfGesture (float plainValue)
{
    if (std::isfinite (plainValue))
        attachment.setValueAsPartOfGesture (plainValue);
}

void FiniteParameterAttachment::endGesture()
{
    attachment.endGesture();
}
