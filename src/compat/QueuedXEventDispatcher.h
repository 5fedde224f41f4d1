#pragma once

#include <juce_events/juce_events.h>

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
/// While it exists the dispatcher looks into Xlib's queue every `checkIntervalMs` on the message
/// thread (a look costs no I/O) and, when events wait there, dispatches them through JUCE's own
/// handler for the X connection, exactly as if the socket had been readable. Does nothing where
/// there is no X connection (no display, or not Linux).
/// Threads: the message thread only (construction, destruction and the checks).
class QueuedXEventDispatcher : private juce::Timer
{
public:
    /// A host that drives the event loop from its idle callback (25 to 60 times a second) gets one
    /// check per tick at most; in a loop of JUCE's own a click waits this long at most. A check
    /// takes the display lock and reads a counter: no I/O.
    static constexpr int checkIntervalMs = 15;

    QueuedXEventDispatcher();
    ~QueuedXEventDispatcher() override;

    QueuedXEventDispatcher (const QueuedXEventDispatcher&) = delete;
    QueuedXEventDispatcher& operator= (const QueuedXEventDispatcher&) = delete;

    /// Dispatches the events waiting in Xlib's queue now, if any; true when there were some.
    bool dispatchQueuedEvents();

private:
    void timerCallback() override;
};
