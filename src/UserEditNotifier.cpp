#include "UserEditNotifier.h"

UserEditNotifier::UserEditNotifier (juce::AudioProcessor& processorToNotify)
    : processor (processorToNotify),
      valuesAtGestureStart (static_cast<std::size_t> (processorToNotify.getParameters().size()))
{
    processor.addListener (this);
}

UserEditNotifier::~UserEditNotifier()
{
    processor.removeListener (this);
    editCollector.cancelPendingUpdate();
}

void UserEditNotifier::notifyFromTheAudioCallbackOnly() noexcept
{
    isNotifiedByTheAudioCallback.store (true);
}

void UserEditNotifier::userEditFinished()
{
    // Through the message queue also on the message thread, so that the edits of one user action
    // (the band link ends its follower's gesture a message after the leader's) meet in one notice.
    editCollector.triggerAsyncUpdate();
}

void UserEditNotifier::notifyHostIfDue()
{
    if (isNoticeDue.exchange (false))
        notifyHost();
}

void UserEditNotifier::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (auto* parameter = parameterAt (parameterIndex))
        valuesAtGestureStart[static_cast<std::size_t> (parameterIndex)].store (parameter->getValue());
}

void UserEditNotifier::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    // A knob pressed and let go without a move changed nothing.
    if (auto* parameter = parameterAt (parameterIndex))
        if (parameter->getValue() != valuesAtGestureStart[static_cast<std::size_t> (parameterIndex)].load())
            userEditFinished();
}

void UserEditNotifier::editsFinished()
{
    if (isNotifiedByTheAudioCallback.load())
        isNoticeDue.store (true);
    else
        notifyHost();
}

void UserEditNotifier::notifyHost()
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}

juce::AudioProcessorParameter* UserEditNotifier::parameterAt (int parameterIndex) const
{
    const auto& parameters = processor.getParameters();
    return juce::isPositiveAndBelow (parameterIndex, parameters.size()) ? parameters.getUnchecked (parameterIndex) : nullptr;
}
