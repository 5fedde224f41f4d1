#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// Where the top-left corner of `component` is on the screen, in JUCE's logical pixels, as
/// `juce::Component::getScreenPosition` would say if JUCE 7.0.5 knew it for every window.
///
/// Why not ask JUCE: for a window embedded in a host's window (every plug-in window on Linux),
/// JUCE adds to the component's place in its window the screen position of the host's window
/// that it measured last, and it keeps one such position for all the embedded windows of the
/// process (XWindowSystem's `parentScreenPosition`). With two instances' windows open in one
/// host, each window then takes the last measured one's place: the first window of a host that
/// has just shown a second one thinks it is where the second one is. Here the X server is asked
/// where the component's own window is: one round trip. Without an X connection (no display, or
/// not Linux) JUCE's answer is returned.
/// Threads: the message thread.
[[nodiscard]] juce::Point<int> screenPositionOf (const juce::Component& component);
