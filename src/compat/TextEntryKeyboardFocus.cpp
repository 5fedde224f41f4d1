// JUCE's X declarations (XWindowSystem, its Xlib lock and the Xlib symbols it loads) are only
// visible with this defined before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "TextEntryKeyboardFocus.h"

#include "JuceXDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace
{

#if JUCE_LINUX || JUCE_BSD
/// Catches the X errors of JUCE's connection while it lives and passes any other connection's
/// on to the handler that was installed before. The handler is process-wide: the host's own
/// handler (GDK's and Qt's may end the process on an error they did not expect) must never see
/// an error caused here, and must still see its own.
class XErrorTrap
{
public:
    explicit XErrorTrap (::Display* displayToTrap)
        : display (displayToTrap)
    {
        auto* xlib = juce::X11Symbols::getInstance();
        // Errors of earlier requests belong to whoever made them.
        xlib->xSync (display, False);
        trapped = display;
        failed = false;
        previous = xlib->xSetErrorHandler (handle);
    }

    ~XErrorTrap()
    {
        auto* xlib = juce::X11Symbols::getInstance();
        xlib->xSync (display, False);
        xlib->xSetErrorHandler (previous);
        trapped = nullptr;
    }

    XErrorTrap (const XErrorTrap&) = delete;
    XErrorTrap& operator= (const XErrorTrap&) = delete;

    /// True when an error of JUCE's connection arrived since construction or the last call.
    /// Syncs first, so that every request made so far has been answered.
    bool failedSinceLast()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        return std::exchange (failed, false);
    }

private:
    static int handle (::Display* errorDisplay, XErrorEvent* event)
    {
        if (errorDisplay == trapped)
        {
            failed = true;
            return 0;
        }

        return previous != nullptr ? previous (errorDisplay, event) : 0;
    }

    ::Display* display;

    inline static ::Display* trapped = nullptr;
    inline static bool failed = false;
    inline static XErrorHandler previous = nullptr;
};

/// The parent of `window`, or 0 when it has none (the root) or cannot be asked.
::Window parentOf (::Display* display, ::Window window)
{
    auto* xlib = juce::X11Symbols::getInstance();
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (xlib->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return 0;

    if (children != nullptr)
        xlib->xFree (children);

    return parent == root ? 0 : parent;
}

/// True when `focus` is `window` or one of its descendants.
bool isInside (::Display* display, ::Window focus, ::Window window)
{
    // None and PointerRoot are no windows.
    for (auto w = focus; w > PointerRoot; w = parentOf (display, w))
        if (w == window)
            return true;

    return false;
}
#endif

} // namespace

TextEntryKeyboardFocus::~TextEntryKeyboardFocus()
{
    giveBack();
}

void TextEntryKeyboardFocus::take (juce::Component& entry)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = entry.getPeer();
    auto* display = juceXDisplay();

    if (peer != nullptr && display != nullptr && ! holding)
    {
        auto* xlib = juce::X11Symbols::getInstance();
        const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());

        // The OpenGL thread uses the same connection.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        XErrorTrap trap (display);

        ::Window focus = 0;
        int revertTo = 0;
        xlib->xGetInputFocus (display, &focus, &revertTo);

        XWindowAttributes attributes {};
        const bool embedded = parentOf (display, window) != 0;
        const bool viewable = xlib->xGetWindowAttributes (display, window, &attributes) != 0
                              && attributes.map_state == IsViewable;

        if (! trap.failedSinceLast() && embedded && viewable && ! isInside (display, focus, window))
        {
            // Stamped with the server's current time: the time of the click that opened the
            // entry is not known here, and JUCE's stale user time is what the server refused.
            xlib->xSetInputFocus (display, window, RevertToParent, CurrentTime);

            if (! trap.failedSinceLast())
            {
                ownWindow = window;
                previousFocus = focus;
                previousRevertTo = revertTo;
                holding = true;
            }
        }
    }
   #endif

    if (! std::exchange (listening, true))
        juce::Desktop::getInstance().addFocusChangeListener (this);

    openEntry = &entry;

    if (entry.isShowing())
        entry.grabKeyboardFocus();
}

void TextEntryKeyboardFocus::globalFocusChanged (juce::Component* focusedComponent)
{
    auto* entry = openEntry.getComponent();

    if (entry == nullptr || focusedComponent == entry || ! entry->isShowing())
        return;

    if (auto* peer = entry->getPeer(); peer != nullptr && peer->isFocused())
        entry->grabKeyboardFocus();
}

void TextEntryKeyboardFocus::giveBack()
{
    openEntry = nullptr;

    if (std::exchange (listening, false))
        juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (! std::exchange (holding, false))
        return;

   #if JUCE_LINUX || JUCE_BSD
    auto* display = juceXDisplay();

    if (display == nullptr)
        return;

    auto* xlib = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XErrorTrap trap (display);

    ::Window focus = 0;
    int revertTo = 0;
    xlib->xGetInputFocus (display, &focus, &revertTo);

    // Where the focus went elsewhere meanwhile, it stays there.
    if (isInside (display, focus, static_cast<::Window> (ownWindow)) && ! trap.failedSinceLast())
    {
        xlib->xSetInputFocus (display, static_cast<::Window> (previousFocus), previousRevertTo, CurrentTime);

        // That window is gone or hidden: the focus stays with the plug-in's window, which the
        // next click elsewhere takes it from.
        trap.failedSinceLast();
    }
   #endif
}
