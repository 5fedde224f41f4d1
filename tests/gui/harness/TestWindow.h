#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/// A real top-level window on the test's X server, for tests that need what only a window has:
/// keyboard focus, hover through the window's own mouse handling, v-blank callbacks, a peer.
/// `content` is shown at its current size, at (0, 0) inside the window, over an opaque
/// `background`; it stays the caller's and must outlive the window. The constructor returns
/// once the window is on screen (it runs the message loop until then); the destructor takes
/// the content out and closes the window.
/// Windows open near the screen's top-left corner, and the constructor first parks the mouse
/// pointer in the screen's bottom-right corner, away from them: whatever an earlier test did
/// with the pointer, a window starts without it.
/// Threads: the message thread.
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content,
                         juce::Colour background = juce::Colours::black,
                         juce::Point<int> screenPosition = { 20, 20 });
    ~TestWindow();

    TestWindow (const TestWindow&) = delete;
    TestWindow& operator= (const TestWindow&) = delete;

    /// The window's top-level component, which holds the content.
    [[nodiscard]] juce::Component& getTopLevelComponent() noexcept;

    /// The window's peer (its native window).
    [[nodiscard]] juce::ComponentPeer& getPeer() const;

    /// Brings the window to the front and gives `component` (inside the window) the keyboard
    /// focus; true once it has it.
    [[nodiscard]] bool giveKeyboardFocusTo (juce::Component& component);

private:
    class Holder;
    std::unique_ptr<Holder> holder;
    juce::Component& content;
};
