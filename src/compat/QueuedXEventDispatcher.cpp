// JUCE's X declarations (XWindowSystem, its Xlib lock and the Xlib symbols it loads) are only
// visible with this defined before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QueuedXEventDispatcher.h"

#include "JuceXDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

QueuedXEventDispatcher::QueuedXEventDispatcher (juce::Component& windowContent)
    : vBlankAttachment (&windowContent, [this] { lookIntoQueue(); })
{
}

QueuedXEventDispatcher::~QueuedXEventDispatcher()
{
    cancelPendingUpdate();
}

void QueuedXEventDispatcher::lookIntoQueue()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = juceXDisplay();

    if (display == nullptr)
        return;

    int queuedEvents = 0;

    {
        // The OpenGL thread uses the same connection.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        queuedEvents = juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }

    // Not from inside the window's own v-blank callback: what the events do (a click that
    // closes something) must not run under the window's feet.
    if (queuedEvents > 0)
        triggerAsyncUpdate();
   #endif
}

void QueuedXEventDispatcher::handleAsyncUpdate()
{
    dispatchQueuedEvents();
}

bool QueuedXEventDispatcher::dispatchQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = juceXDisplay();

    if (display == nullptr)
        return false;

    auto* xlib = juce::X11Symbols::getInstance();
    int queuedEvents = 0;
    int connection = -1;

    {
        // The OpenGL thread uses the same connection.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        queuedEvents = xlib->xEventsQueued (display, QueuedAlready);
        connection = xlib->xConnectionNumber (display);
    }

    if (queuedEvents <= 0)
        return false;

    // JUCE's handler for the connection reads until Xlib has nothing more, queue included.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
   #else
    return false;
   #endif
}
