#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>

/// Binds a parameter to a control of the editor as `juce::ParameterAttachment` does, except that
/// no value that is not a finite number ever passes through it, in either direction.
///
/// Hosts may set a parameter to NaN. The parameter itself keeps a finite value, but the framework
/// tells its listeners the raw value it was handed; passed on, that NaN would reach a control's
/// geometry, loop bounds and indices, and a `juce::Slider` told NaN keeps posting updates to
/// itself for ever, since NaN never equals itself. Here a non-finite value from the parameter is
/// replaced by the parameter's current value, which is finite; should that not be finite either
/// (another thread in the middle of repairing it), nothing is passed on. Values from the control
/// that are not finite numbers are not sent to the parameter at all.
///
/// Threads: construction, destruction and every call on the message thread, except `getValue`,
/// which the OpenGL thread may call while it holds the message-manager lock. The parameter may
/// change on any thread; the callback then runs on the message thread shortly afterwards.
/// Lifetime: the parameter outlives the attachment.
class FiniteParameterAttachment
{
public:
    /// Calls `onValueChanged` with the parameter's plain value (finite) on the message thread
    /// after each change of the parameter, and from `sendInitialUpdate`.
    FiniteParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onValueChanged);
    ~FiniteParameterAttachment();

    FiniteParameterAttachment (const FiniteParameterAttachment&) = delete;
    FiniteParameterAttachment& operator= (const FiniteParameterAttachment&) = delete;

    /// Calls back at once with the parameter's current value.
    void sendInitialUpdate();

    /// The framework's attachment's gesture calls, in plain values: one whole gesture, a change
    /// within an open one, its begin and end. A value that is not finite changes nothing; a value
    /// equal to the parameter's is not sent.
    void setValueAsCompleteGesture (float plainValue);
    void beginGesture();
    void setValueAsPartOfGesture (float plainValue);
    void endGesture();

    /// The parameter's plain value when it is finite, else the last value passed on (the
    /// parameter's default before the first).
    [[nodiscard]] float getValue() const noexcept;

    /// The plain value that typed `text` stands for, through the parameter's own text
    /// conversion; nothing when the text does not start with a finite number (`readTypedNumber`)
    /// or the conversion gives no finite value.
    [[nodiscard]] std::optional<float> valueForTypedText (const juce::String& text) const;

    [[nodiscard]] juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    void passOn (float plainValue);
    [[nodiscard]] float currentPlainValue() const noexcept;

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> onValueChanged;
    std::atomic<float> lastPassedOn;
    static_assert (std::atomic<float>::is_always_lock_free);

    // Last, so that it is destroyed first: its callback reads the members above.
    juce::ParameterAttachment attachment;

    JUCE_LEAK_DETECTOR (FiniteParameterAttachment)
};
