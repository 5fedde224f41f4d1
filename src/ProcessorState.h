#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/// Saving and restoring the plug-in's per-instance state: the parameter state's whole tree
/// (root "Processor" with the version and state properties, one "PARAM" child per parameter,
/// and the editor's "EDITOR" child), as the framework's binary value-tree stream.
///
/// Thread rule of both operations: the work runs on the calling thread when the host is Pro
/// Tools, when the caller is the message thread (or holds its lock), or when no message manager
/// exists; otherwise it is handed to the message thread and the caller blocks until it has
/// run. When the message loop has stopped, nothing runs and the caller does not wait.
/// Neither operation suspends processing: the processor does that around them.

/// Range to which a restored "LastHeight" (the editor's height in pixels) is clamped, whether it
/// goes into a kept editor child or stays in the loaded one. Below 480 the editor's own
/// constrainer raises the window to its minimum, so the lower bound only keeps the value
/// meaningful; the upper bound is the height of an 8K screen, far below a height whose width
/// (height x 912 / 600) would overflow an int.
inline constexpr int minRestoredEditorHeight = 300;
inline constexpr int maxRestoredEditorHeight = 4320;

/// Writes the state into `destination`, replacing what it held. The parameters' current values
/// are pushed into the tree first, so a change made just before the save is never lost.
/// "sampleRateTooLow" is left out: it describes the running instance, not the document.
/// Returns true when written. When the write could not run (the message loop has stopped),
/// `destination` is left empty and false is returned: the host then stores an empty state,
/// which a later restore ignores, rather than older bytes passed off as the current state.
/// An exception thrown while writing passes to the caller, with `destination` empty.
bool storeProcessorState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

/// Applies a loaded tree to the parameter state, or ignores it as a whole.
///
/// Ignored (nothing changes, false returned): an invalid tree, a tree whose "chunkVersion" is
/// not equal to the running one under the framework's value equality (the text "1" equals 1),
/// or one lacking it; and when the work could not run because the message loop has stopped.
///
/// Applied (true returned): the running tree is replaced by a copy of `newState` (the caller's
/// tree is not modified), and the framework sets every parameter named by a "PARAM" child to
/// its value (a parameter not named keeps its value). Before that, the copy is made safe:
/// a "PARAM" "value" or a "tuningFrequency" that reads as NaN or infinite is dropped, a
/// "LastHeight" is clamped to the range above (dropped when not finite), and "sampleRateTooLow"
/// takes the running instance's value (or is absent, as in the running state). The running
/// "EDITOR" child, when there is one, stays the same object: it takes the loaded "LastHeight"
/// when the loaded tree's first "EDITOR" child has one, and every loaded "EDITOR" child is
/// removed. Parameter changes made by the load do not count as user changes of a preset
/// (see `StateLoadScope`).
/// Threads: see above; the tree must only be changed on the thread that runs the work.
bool loadProcessorState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& newState);
