#pragma once

// Xlib's name for its connection, declared here so that callers need no X header of their own.
struct _XDisplay;

/// JUCE's own X connection, or null when it has none (no window has been made yet, no display).
/// Take JUCE's Xlib lock (`juce::XWindowSystemUtilities::ScopedXLock`) around requests on it:
/// JUCE's OpenGL thread uses the same connection. Linux and BSD only.
/// Threads: the message thread.
[[nodiscard]] _XDisplay* juceXDisplay();
