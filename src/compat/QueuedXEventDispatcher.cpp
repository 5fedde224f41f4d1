// JUCE's X declarations (XWindowSystem, its Xlib lock and the Xlib symbols it loads) are only
// visible with this defined before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QueuedXEventDispatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

QueuedXEventDispatcher::QueuedXEventDispatcher()
{
   #if JUCE_LINUX || JUCE_BSD
    startTimer (checkIntervalMs);
   #endif
}

QueuedXEventDispatcher::~QueuedXEventDispatcher()
{
    stopTimer();
}

bool QueuedXEventDispatcher::dispatchQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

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

void QueuedXEventDispatcher::timerCallback()
{
    dispatchQueuedEvents();
}
