#pragma once

#include <QuoralLookAndFeel.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// What the GUI test harness sets up before any test runs (GuiTestMain.cpp), in this order:
/// 1. a temporary home folder (nothing touches the real one);
/// 2. a private Xvfb server, which DISPLAY points at;
/// 3. Xlib made thread-safe (`XInitThreads`) and an X error handler that counts errors instead
///    of ending the process (JUCE installs neither outside a standalone application, and a bare
///    X server without a window manager answers window-manager requests with errors);
/// 4. a connection of the harness's own to the server, and the mouse pointer parked in the
///    screen's bottom-right corner, away from test windows, so the pointer enters a window only
///    when a test moves it there;
/// 5. JUCE's GUI (message manager on the test thread);
/// 6. the shared QuoralLookAndFeel as the desktop's default look-and-feel, before any text is
///    measured: JUCE caches the typeface it first resolves for a font name for good.
/// A listing run (--gtest_list_tests) does none of this.

/// Moves the X server's real mouse pointer to `screenPosition` (logical screen pixels) and
/// waits until the server has done it. JUCE asks the server where the pointer is (hover tests,
/// `isMouseOver`), so injected mouse input moves the real pointer too (UserInput.h).
void warpMousePointer (juce::Point<int> screenPosition);

/// What the X server shows in `screenArea` (logical screen pixels, clipped to the screen), as an
/// opaque ARGB image: the windows as they are on screen, OpenGL drawing included (which
/// software snapshots of components leave out). Call after the message loop has let the window
/// draw.
[[nodiscard]] juce::Image captureScreen (juce::Rectangle<int> screenArea);

/// Presses the keyboard modifiers (Shift, Ctrl, Alt) of `keys` on the X server and releases the
/// others, as a keyboard would (XTest): the server then reports them with every pointer event,
/// and sends their key events to the window that has the keyboard focus. Mouse buttons in
/// `keys` are ignored.
void setModifierKeysOnServer (juce::ModifierKeys keys);

/// Presses (true) or releases (false) the left mouse button on the X server where the pointer
/// is, as a finger would (XTest), and no event reaches JUCE unless the pointer is over one of its
/// windows. What JUCE reads when it asks the server which buttons are held
/// (`juce::ModifierKeys::getCurrentModifiersRealtime`), as while a window manager drags a window
/// by its title bar.
void setMouseButtonOnServer (bool pressed);

/// Sends JUCE's connection an event that it ignores, so that JUCE reads its connection again
/// and handles every event it has queued. Xlib queues events that arrive while JUCE waits for a
/// reply (asking where the pointer is, say) and JUCE then sees nothing to read, so without this
/// the server's echo of a pointer move can wait there until some later event, and then replays
/// an old position: a component the pointer left long ago gets a mouse enter.
void wakeEventQueueOf (juce::ComponentPeer& peer);

/// X protocol errors reported so far in this process. A bare X server reports some for every
/// window; tests may compare counts, never expect zero.
[[nodiscard]] int countXErrors() noexcept;

/// The share of the shared look-and-feel that the harness holds while tests run.
[[nodiscard]] std::shared_ptr<QuoralLookAndFeel> harnessLookAndFeel();

/// Lets go of the harness's share for its lifetime, so that a test can watch the shared
/// look-and-feel die with its last holder; the desktop's default falls back to JUCE's own.
/// Measure no text meanwhile: JUCE would cache fallback typefaces. The destructor takes a share
/// again (a new instance when none is alive) and reinstalls it as the default.
class ScopedHarnessLookAndFeelRelease
{
public:
    ScopedHarnessLookAndFeelRelease();
    ~ScopedHarnessLookAndFeelRelease();

    ScopedHarnessLookAndFeelRelease (const ScopedHarnessLookAndFeelRelease&) = delete;
    ScopedHarnessLookAndFeelRelease& operator= (const ScopedHarnessLookAndFeelRelease&) = delete;
};
