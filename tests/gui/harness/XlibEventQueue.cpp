// JUCE's X declarations (its connection and its Xlib lock) are only visible with this defined
// before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XlibEventQueue.h"

#include <compat/JuceXDisplay.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/extensions/XTest.h>

#include <poll.h>

#include <thread>

namespace
{

// A timeout of 0 is an immediate check. A timeout, or a poll error, both report false.
bool isReadable (int fd, int timeoutMs)
{
    pollfd descriptor { fd, POLLIN, 0 };
    return ::poll (&descriptor, 1, timeoutMs) > 0;
}

/// The harness's own connection for XTest input, opened at the first click.
::Display* inputConnection()
{
    // A function-local static: the connection opens on the first call and is never closed. A
    // failed open stays nullptr for every later call.
    static ::Display* const display = XOpenDisplay (nullptr);
    return display;
}

} // namespace

std::string clickIntoXlibQueue (RoundTripThread thread)
{
    auto* display = juceXDisplay();
    auto* input = inputConnection();

    if (display == nullptr || input == nullptr)
        return "no X connection";

    // A press and release of button 1 where the pointer is. XSync flushes them and waits for the
    // server, so they are handled before JUCE's socket is watched.
    XTestFakeButtonEvent (input, 1, True, CurrentTime);
    XTestFakeButtonEvent (input, 1, False, CurrentTime);
    XSync (input, False);

    const int connection = XConnectionNumber (display);

    // Waits up to 2 s for the click to show up as bytes on JUCE's socket.
    if (! isReadable (connection, 2000))
        return "the click never reached JUCE's connection";

    // The X lock keeps this round trip from interleaving with JUCE's own use of the same
    // connection.
    const auto roundTrip = [display] {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (display, False);
    };

    // The thread is joined here, so the round trip has finished before the queue is counted.
    if (thread == RoundTripThread::other)
        std::thread (roundTrip).join();
    else
        roundTrip();

    // Zero means the round trip did not pull the click off the socket.
    if (countEventsInXlibQueue() == 0)
        return "the round trip left the click on the socket";

    // Any data still readable means the socket is not empty, so the queue-only condition this
    // function must produce does not hold.
    if (isReadable (connection, 0))
        return "something else arrived on JUCE's connection meanwhile";

    return {};
}

int countEventsInXlibQueue()
{
    auto* display = juceXDisplay();

    if (display == nullptr)
        return 0;

    // QueuedAlready counts only events already read, without touching the socket.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return XEventsQueued (display, QueuedAlready);
}
