#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// Hands JUCE the X events that Xlib has already read off the X connection but that nobody has
/// dispatched, so that a click is handled when it happens rather than at the next event that
/// arrives on the connection (the next pointer move, typically).
///
/// Why they get stuck: JUCE reads its X connection only when `poll` says the connection's socket
/// is readable. Any Xlib call that waits for a reply (the OpenGL thread's buffer swap, a repaint
/// looking for its shared-memory completion, asking where the pointer is) reads whatever events
/// have arrived into Xlib's own queue first. The socket is then empty, `poll` sees nothing, and
/// those events wait in Xlib's queue. JUCE's own standalone loop suffers the same, but a host
/// that drives the plug-in's event loop from its idle callback (an LV2 UI host, a VST3 host's
/// run loop) makes it show: clicks are handled one interaction late.
///
/// The dispatcher looks into Xlib's queue at every v-blank of the window that shows
/// `windowContent` (JUCE's per-window frame timer, 60 to 100 times a second, which runs
/// anyway: the looks add no wake-up of their own), and when events wait there it dispatches
/// them, in the next message-loop turn, through JUCE's own handler for the X connection,
/// exactly as if the socket had been readable. A look costs the display lock and a counter
/// read, no I/O. Nothing is looked at while the content is in no window, and nothing is done
/// where there is no X connection (no display, or not Linux).
/// Lifetime: `windowContent` outlives the dispatcher.
/// Threads: the message thread only (construction, destruction, the looks and the dispatch).
class QueuedXEventDispatcher : private juce::AsyncUpdater
{
public:
    explicit QueuedXEventDispatcher (juce::Component& windowContent);
    ~QueuedXEventDispatcher() override;

    QueuedXEventDispatcher (const QueuedXEventDispatcher&) = delete;
    QueuedXEventDispatcher& operator= (const QueuedXEventDispatcher&) = delete;

    /// Dispatches the events waiting in Xlib's queue now, if any; true when there were some.
    bool dispatchQueuedEvents();

private:
    void lookIntoQueue();
    void handleAsyncUpdate() override;

    juce::VBlankAttachment vBlankAttachment;
};
