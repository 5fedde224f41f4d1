#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/// The colour `colourId` has where it is set for `component`: set on the component itself, else
/// on its nearest parent that has it set, else specified by the look-and-feel in effect for the
/// component (the first one assigned up the parent chain, else the default one). Empty when
/// none of them has it.
///
/// The colour is read where it was found. (`juce::Component::findColour` without inheritance
/// would skip a parent that holds the colour and fall through to the look-and-feel, which
/// answers black for an id it does not know.)
/// Threads: the message thread.
[[nodiscard]] std::optional<juce::Colour> findSpecifiedColour (const juce::Component& component, int colourId);
