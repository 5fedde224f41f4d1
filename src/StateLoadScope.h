#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/// Marks, for its lifetime and on the thread that creates it, that a saved or preset state is
/// being applied to one parameter state. Parameter changes caused by applying a state are not
/// edits by the user; listeners that react to edits (the preset-modified marker) ask
/// `isLoading` and keep still. The parameters change synchronously on the loading thread, so
/// a per-thread mark covers exactly them, while automation arriving on other threads at the
/// same time still counts.
///
/// Scopes nest (also for different parameter states). Create and destroy on the same thread.
/// Threads: any. Real-time: `isLoading` takes no lock and allocates nothing, except that the
/// first use of a thread-local variable of this library on a thread may allocate its storage.
class StateLoadScope
{
public:
    explicit StateLoadScope (const juce::AudioProcessorValueTreeState& parametersBeingLoaded) noexcept;
    ~StateLoadScope();

    StateLoadScope (const StateLoadScope&) = delete;
    StateLoadScope& operator= (const StateLoadScope&) = delete;

    /// True while the calling thread is inside a scope for `parameters`.
    [[nodiscard]] static bool isLoading (const juce::AudioProcessorValueTreeState& parameters) noexcept;

private:
    const juce::AudioProcessorValueTreeState* const parameters;
    const StateLoadScope* const enclosing;
};
