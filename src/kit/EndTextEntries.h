#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// Ends every text entry still open in a label inside `root` (`root` included) the way the
/// label's own loss of focus ends it: one that keeps its typed text on a loss of focus (a knob's
/// value entry) takes it as after Return, and one that discards it goes back to its text. Made
/// for a window that is about to go: its going is a loss of focus for the entry, but a host
/// may destroy a plug-in's window without moving the focus first, and JUCE's label then deletes
/// the entry with what was typed in it.
/// Threads: the message thread.
void endTextEntriesAsOnFocusLoss (juce::Component& root);
