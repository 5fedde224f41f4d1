#pragma once

#include "AsyncCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/// Tells the host that the user has changed the plug-in's state in its window, so that the host
/// counts its project as modified and asks to save it before it quits.
///
/// Why: a host marks its project modified when its own controls change a plug-in, but a change
/// made in the plug-in's window reaches an LV2 host as the plug-in's announcement of a value
/// (`patch:Set`), which hosts take for the plug-in talking, not for the user editing; and edits
/// that are no parameters (the band link, the window's height, the sidechain gate) reach no host
/// at all. The framework's notice of a changed state (`updateHostDisplay` with
/// `nonParameterStateChanged`) is what LV2 hosts count (`state:StateChanged`) and what marks a
/// VST3 host's project dirty (`setDirty`).
///
/// What counts as an edit: the end of a change gesture on one of the processor's parameters that
/// left the parameter at another value than it had when the gesture began (a drag, a click, a
/// typed value: the window's controls change parameters only inside gestures, hosts never), and
/// every `userEditFinished` (the edits that are no parameter gestures: a preset picked, the link
/// button, the gate, the window resized). Host automation, the plug-in's own announcements of
/// kept values and states the host loads make no gestures and are never reported.
///
/// One notice per edit: edits reported before the notice goes out give one notice, so a drag
/// whose end the band link follows with its follower's a message later is one edit, not two.
///
/// By default the notice goes out on the message thread. Under LV2 the processor makes it from its
/// audio callback instead, as it does the announcements of kept values (see
/// `KeptValueAnnouncement`): the wrapper sends it with that block, and a notice from the message
/// thread could meet the wrapper taking its listeners off a processor that the host is freeing.
///
/// Threads: `userEditFinished` and the gesture notifications on any thread (normally the message
/// thread); `notifyHostIfDue` on the audio thread; construction and destruction on the thread
/// that builds and destroys the processor, after its parameters exist (their set never changes).
/// Real-time: `notifyHostIfDue` exchanges an atomic and returns, except after an edit, when it
/// calls the processor's listeners, under the processor's listener lock (the LV2 wrapper's only
/// sets a flag).
/// Lifetime: the processor outlives the notifier; destruction cancels a notice on its way.
class UserEditNotifier : private juce::AudioProcessorListener
{
public:
    /// Listens to the gestures of `processorToNotify`'s parameters.
    explicit UserEditNotifier (juce::AudioProcessor& processorToNotify);
    ~UserEditNotifier() override;

    UserEditNotifier (const UserEditNotifier&) = delete;
    UserEditNotifier& operator= (const UserEditNotifier&) = delete;

    /// [construction, before any edit] From now on the notice goes out only through
    /// `notifyHostIfDue`.
    void notifyFromTheAudioCallbackOnly() noexcept;

    /// [any thread] The user has finished an edit in the window that changed the state.
    void userEditFinished();

    /// [audio callback, after `notifyFromTheAudioCallbackOnly`] Tells the host of the edits
    /// finished since the last call, once; nothing when there were none.
    void notifyHostIfDue();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // [message thread] Notifies the host now, or leaves it to the audio callback.
    void editsFinished();
    void notifyHost();

    [[nodiscard]] juce::AudioProcessorParameter* parameterAt (int parameterIndex) const;

    juce::AudioProcessor& processor;
    // Per parameter, its value when its latest gesture began.
    std::vector<std::atomic<float>> valuesAtGestureStart;
    std::atomic<bool> isNotifiedByTheAudioCallback { false };
    std::atomic<bool> isNoticeDue { false };
    halvex::AsyncCallback editCollector { [this] { editsFinished(); } };
};
