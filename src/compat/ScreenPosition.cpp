// JUCE's X declarations (XWindowSystem, its Xlib lock and the Xlib symbols it loads) are only
// visible with this defined before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ScreenPosition.h"

#include "JuceXDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Point<int> screenPositionOf (const juce::Component& component)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* display = juceXDisplay();

    if (peer != nullptr && display != nullptr)
    {
        auto* xlib = juce::X11Symbols::getInstance();
        int x = 0;
        int y = 0;
        ::Window child = 0;
        bool isKnown = false;

        {
            juce::XWindowSystemUtilities::ScopedXLock xLock;
            const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
            isKnown = xlib->xTranslateCoordinates (display, window, xlib->xDefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
        }

        if (isKnown)
        {
            const auto windowTopLeft = juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (x, y));
            return windowTopLeft + peer->getComponent().getLocalPoint (&component, juce::Point<int>());
        }
    }
   #endif

    return component.getScreenPosition();
}
