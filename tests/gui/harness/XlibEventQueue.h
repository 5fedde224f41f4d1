#pragma once

#include <string>

/// Real clicks that end where a host-driven event loop does not look: in Xlib's queue of JUCE's
/// X connection, read off the socket by a reply that another thread waited for (JUCE's OpenGL
/// thread does such round trips on the same connection), so that `poll` sees the socket empty.

/// Who waits for the reply that reads the click into Xlib's queue.
enum class RoundTripThread
{
    /// Another thread, as JUCE's OpenGL thread swapping buffers.
    other,
    /// The message thread itself, between two looks at the socket, as a repaint that looks for
    /// its shared-memory completion or a question where the pointer is.
    message
};

/// Presses and releases the X server's left button where the pointer is (XTest, through a
/// connection of the harness's own), waits until the events have reached JUCE's connection,
/// then makes a round trip on JUCE's connection from `thread`, which reads them into Xlib's
/// queue. Returns an empty string when the click sits in Xlib's queue with the socket empty,
/// else what went otherwise.
/// Threads: the message thread, with a window open (JUCE's X connection exists).
[[nodiscard]] std::string clickIntoXlibQueue (RoundTripThread thread = RoundTripThread::other);

/// The events that Xlib holds for JUCE's connection, already read from its socket.
/// Threads: any.
[[nodiscard]] int countEventsInXlibQueue();
