// Text entries in a window that a host embeds: X's keyboard focus moves to the plug-in's window
// when an entry opens and goes back where it was when it closes, and JUCE's own focus stays on
// the entry. The host is played by an X connection of the test's own, with a window of its own
// that the plug-in's window is embedded in, as LV2 and VST3 hosts on Linux do.

// GoogleTest before any X header: Xlib's macros (None, Bool) break its declarations.
#include <gtest/gtest.h>

// JUCE's X declarations (its X connection and the Xlib symbols it loads) are only visible with
// this defined before the first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "GuiTestEnvironment.h"
#include "MessageLoop.h"

#include <RotarySliderQuoralV1.h>
#include <compat/TextEntryKeyboardFocus.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace
{

/// Waits until the X server has answered every request JUCE's connection has made so far, so
/// that the X errors those cause have been counted.
void syncJuceConnection()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
}

/// The host: its own X connection and a top-level window, mapped, that holds X's focus.
class Host
{
public:
    Host()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            throw std::runtime_error ("no X display for the host");

        window = makeTopLevel (480, 360);
    }

    ~Host()
    {
        XCloseDisplay (display);
    }

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    ::Window makeTopLevel (int width, int height)
    {
        const auto w = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                            static_cast<unsigned> (width), static_cast<unsigned> (height), 0, 0, 0);
        XMapWindow (display, w);
        waitUntil ([&] { return isViewable (w); });
        return w;
    }

    bool isViewable (::Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /// Gives `w` X's focus, as a window manager or the host does on a click.
    void focus (::Window w)
    {
        XSetInputFocus (display, w, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    [[nodiscard]] ::Window focusedWindow()
    {
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused;
    }

    /// Stamps `w` with a user time long past, as some hosts' toolkits leave on the plug-in's
    /// window: JUCE asks for the focus with it.
    void setStaleUserTime (::Window w)
    {
        const long userTime = 1;
        XChangeProperty (display, w, XInternAtom (display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (&userTime), 1);
        XSync (display, False);
    }

    void destroy (::Window w)
    {
        XDestroyWindow (display, w);
        XSync (display, False);
    }

    void waitUntil (const std::function<bool()>& condition)
    {
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            XSync (display, False);
            return condition();
        }));
    }

    ::Display* display;
    ::Window window = 0;
};

/// The plug-in's window, embedded in the host's: a button that takes JUCE's focus on a click
/// (as the bypass button does) and a text entry, hidden until it opens.
struct PluginWindow : public juce::Component
{
    explicit PluginWindow (Host& host)
    {
        button.setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
        button.setBounds (10, 10, 80, 24);
        addChildComponent (entry);
        entry.setBounds (10, 50, 120, 24);
        setSize (300, 200);
        addToDesktop (0, reinterpret_cast<void*> (host.window));
        setVisible (true);
        host.waitUntil ([&] { return getPeer() != nullptr && host.isViewable (ownWindow()); });
        dispatchPendingMessages();
    }

    ~PluginWindow() override
    {
        removeFromDesktop();
        dispatchPendingMessages();
    }

    [[nodiscard]] ::Window ownWindow() const
    {
        return reinterpret_cast<::Window> (getPeer()->getNativeHandle());
    }

    void openEntry (TextEntryKeyboardFocus& keyboardFocus)
    {
        entry.setVisible (true);
        keyboardFocus.take (entry);
    }

    juce::TextButton button { "bypass" };
    juce::TextEditor entry;
};

} // namespace

TEST (TextEntryKeyboardFocus, TakesTheKeyboardFromTheHostAndGivesItBack)
{
    // Where X's focus is when the entry opens, and where it must be after it closed.
    enum class Before { hostWindow, pluginWindow, otherHostWindow };
    enum class Meanwhile { nothing, hostTakesItBack, otherWindowGone };

    struct Case
    {
        Before before;
        bool staleUserTime;
        Meanwhile meanwhile;
        const char* why;
    };

    const std::vector<Case> cases {
        { Before::hostWindow, true, Meanwhile::nothing, "JUCE's request is refused for its old time: the entry takes it, and gives it back" },
        { Before::otherHostWindow, true, Meanwhile::nothing, "back to another of the host's windows, not to the parent" },
        { Before::pluginWindow, true, Meanwhile::nothing, "the plug-in's window had it already: it stays there" },
        { Before::hostWindow, true, Meanwhile::hostTakesItBack, "the host took it back while the entry was open: left there" },
        { Before::otherHostWindow, true, Meanwhile::otherWindowGone, "the window that had it is gone: no X error reaches the host" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        Host host;
        PluginWindow plugin (host);
        const auto other = host.makeTopLevel (100, 100);

        if (c.staleUserTime)
            host.setStaleUserTime (plugin.ownWindow());

        const auto before = c.before == Before::hostWindow     ? host.window
                            : c.before == Before::pluginWindow ? plugin.ownWindow()
                                                               : other;
        host.focus (before);
        dispatchPendingMessages();

        TextEntryKeyboardFocus keyboardFocus;
        plugin.openEntry (keyboardFocus);
        runMessageLoopFor (std::chrono::milliseconds (100));

        EXPECT_EQ (host.focusedWindow(), plugin.ownWindow()) << "X's focus while the entry is open";
        EXPECT_TRUE (plugin.entry.hasKeyboardFocus (false)) << "JUCE's focus while the entry is open";

        auto expectedAfter = c.before == Before::pluginWindow ? plugin.ownWindow() : before;

        if (c.meanwhile == Meanwhile::hostTakesItBack)
        {
            host.focus (host.window);
            expectedAfter = host.window;
        }
        else if (c.meanwhile == Meanwhile::otherWindowGone)
        {
            host.destroy (other);
            expectedAfter = plugin.ownWindow();
        }

        // A bare X server reports errors for JUCE's windows now and then: only what the
        // hand-back itself causes is counted.
        plugin.entry.setVisible (false);
        syncJuceConnection();
        const auto errorsBefore = countXErrors();
        keyboardFocus.giveBack();
        EXPECT_EQ (countXErrors(), errorsBefore) << "X errors the host's error handler saw";
        runMessageLoopFor (std::chrono::milliseconds (50));

        EXPECT_EQ (host.focusedWindow(), expectedAfter) << "X's focus after the entry closed";
    }
}

TEST (TextEntryKeyboardFocus, KeepsJuceFocusOnTheEntryThroughALateFocusIn)
{
    // A click on the plug-in's window: JUCE focuses the button and takes X's focus; the host
    // (its window manager) takes X's focus back to its window. The second click of a
    // double-click opens the entry, whose window gets X's focus again; JUCE handles that
    // focus-in after the entry took its focus, and hands its focus back to the button.
    Host host;
    PluginWindow plugin (host);
    host.focus (plugin.ownWindow());
    dispatchPendingMessages();
    plugin.button.grabKeyboardFocus();
    ASSERT_TRUE (plugin.button.hasKeyboardFocus (false));

    host.focus (host.window);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! plugin.button.hasKeyboardFocus (false); }));

    TextEntryKeyboardFocus keyboardFocus;
    plugin.openEntry (keyboardFocus);
    ASSERT_TRUE (plugin.entry.hasKeyboardFocus (false));
    runMessageLoopFor (std::chrono::milliseconds (200));

    EXPECT_TRUE (plugin.entry.hasKeyboardFocus (false)) << "the keys typed go to the entry";
    EXPECT_FALSE (plugin.button.hasKeyboardFocus (false)) << "not to the button (Return would press it)";

    plugin.entry.setVisible (false);
    keyboardFocus.giveBack();
}

TEST (TextEntryKeyboardFocus, KnobValueEditorTakesTheKeyboardInAnEmbeddedWindow)
{
    // The knob's value text opens its editor with the keyboard where the host's window held
    // X's focus and JUCE's own request was refused, and hands it back when the editor closes.
    Host host;
    PluginWindow plugin (host);
    halvex::RotarySliderQuoralV1 knob ({ std::nullopt, juce::DropShadow (juce::Colour (0x33000000), 24, { 0, 4 }), 4.0f, 2.0f });
    knob.setRange (0.0, 100.0);
    plugin.addAndMakeVisible (knob);
    knob.setBounds (150, 20, 140, 111);
    host.setStaleUserTime (plugin.ownWindow());
    host.focus (host.window);
    dispatchPendingMessages();

    auto* box = knob.getTextBox();
    ASSERT_NE (box, nullptr);
    box->showEditor();
    runMessageLoopFor (std::chrono::milliseconds (100));

    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (host.focusedWindow(), plugin.ownWindow());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    box->hideEditor (true);
    runMessageLoopFor (std::chrono::milliseconds (50));
    EXPECT_EQ (host.focusedWindow(), host.window);
}
