#pragma once

#include "AsyncCallback.h"
#include "AtomicOptionalIndex.h"
#include "ValueTreeProperty.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

/// Marks a loaded factory preset as modified at the first parameter change after it was
/// applied: the processor calls `parameterChanged` for every change notification of any
/// parameter.
///
/// Only a value that really changed is an edit. Hosts and wrappers notify values that did not
/// change (JUCE 7.0.5's LV2 wrapper wrote the host's bypass into its parameter before every
/// block; a value the plug-in refused, such as a host's NaN, is notified although the parameter
/// kept its value; the value the plug-in kept is announced back), so the marker remembers every
/// parameter's last value and compares the parameter's value now with it, not the notified one.
///
/// A change counts when a preset index is stored and the preset is not yet marked. The mark
/// then reaches the "presetModificationProperty" tree property on the message thread only: a
/// change on the message thread (editor gestures) writes it at once; a change on another
/// thread (host automation, possibly on the audio thread) records the mark in an atomic at once
/// and leaves the tree write to the message thread, since the tree may only be changed there.
/// Changes made while a state or preset is being applied to these parameters (`StateLoadScope`)
/// are not edits and never mark, so restoring a project whose preset was unmodified keeps it
/// unmodified. A pending mark is dropped when the state tree is replaced before it is written,
/// or when by then another preset index is stored: it belonged to the document before.
///
/// Threads: `parameterChanged` and `isMarked` on any thread; construction and destruction on
/// the message thread, after the processor's parameters exist (their set never changes).
/// Real-time: `parameterChanged` reads and swaps a few atomics and returns, except for
/// the one change that marks a preset: off the message thread that one posts a message (the
/// framework's message queue takes a lock); on the message thread it writes the tree.
/// Lifetime: the two properties and the parameter state outlive the marker.
class PresetModifiedMarker : private juce::ValueTree::Listener
{
public:
    PresetModifiedMarker (juce::AudioProcessorValueTreeState& parameters,
                          const ValueTreeProperty<std::optional<unsigned long>>& presetIndex,
                          ValueTreeProperty<bool>& presetModified);
    ~PresetModifiedMarker() override;

    PresetModifiedMarker (const PresetModifiedMarker&) = delete;
    PresetModifiedMarker& operator= (const PresetModifiedMarker&) = delete;

    /// [any thread] A change notification of the processor's parameter `parameterIndex`; indexes
    /// outside the processor's parameters are ignored.
    void parameterChanged (int parameterIndex);

    /// [any thread] True once the current preset is marked modified, also while the tree write
    /// is still on its way to the message thread.
    [[nodiscard]] bool isMarked() const noexcept;

private:
    // True when the parameter's value differs from the one it had at its previous notification.
    [[nodiscard]] bool valueReallyChanged (int parameterIndex) noexcept;
    void writePendingMark();
    void valueTreeRedirected (juce::ValueTree& redirectedTree) override;

    juce::AudioProcessorValueTreeState& parameters;
    const ValueTreeProperty<std::optional<unsigned long>>& presetIndex;
    ValueTreeProperty<bool>& presetModified;

    // Per parameter of the processor, in its order: the value (0..1) it had at its last
    // notification, written by whichever thread notified.
    const juce::Array<juce::AudioProcessorParameter*> watchedParameters;
    std::unique_ptr<std::atomic<float>[]> lastValues;
    static_assert (std::atomic<float>::is_always_lock_free);

    // Written by the changing thread, cleared on the message thread.
    std::atomic<bool> markPending { false };
    // The preset index that the pending mark belongs to.
    AtomicOptionalIndex pendingForIndex;
    halvex::AsyncCallback pendingMarkWriter;
};
