#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// Mouse and keyboard input that enters JUCE through the window's peer, exactly where the
/// operating system's events enter it (`juce::ComponentPeer::handleMouseEvent` and
/// `handleKeyPress`), so enter and exit, hover, clicks, drags, focus and key routing all go
/// through JUCE's own code. The target must be showing in a window (see TestWindow).
/// Positions are in the target's own coordinates, rounded to whole pixels as a real pointer's.
///
/// Mouse input also moves the X server's real pointer there and keeps JUCE's record of the held
/// buttons in step, since JUCE asks the server where the pointer is (`isMouseOver`) and turns
/// the server's own echo of the move into mouse events. Each call then runs the message loop
/// for a few milliseconds, so that echo is handled while it still matches: it changes nothing,
/// but other pending messages are delivered too.
///
/// Every press gets a time stamp more than JUCE's double-click interval after the previous
/// one, so separate clicks never merge into a double click, whatever the wall clock says;
/// `doubleClick` alone presses twice within it, its four events a millisecond apart on their own
/// clock however slowly they are handled.
/// Threads: the message thread. The component's own handlers run before the call returns; what
/// they post (repaints, asynchronous callbacks) may or may not have run by then, so a test that
/// depends on it runs the message loop (MessageLoop.h).

/// The pointer moves to `position` with no button held (enter, move and exit as they follow).
void moveMouse (juce::Component& target, juce::Point<float> position);

/// The pointer moves out of the target's window (every component under it gets its exit).
void moveMouseOutOfWindow (juce::Component& target);

/// The pointer moves to `position` and the left button goes down there; and up again.
void pressMouse (juce::Component& target, juce::Point<float> position);
void releaseMouse (juce::Component& target, juce::Point<float> position);

/// Move there, press and release.
void click (juce::Component& target, juce::Point<float> position);

/// Two clicks at `position` within the double-click interval.
void doubleClick (juce::Component& target, juce::Point<float> position);

/// The pointer moves to `position` with the left button held (after `pressMouse`): one drag
/// event, for drags that change something between their moves.
void moveMouseWithButtonDown (juce::Component& target, juce::Point<float> position);

/// Presses at `from`, moves to `to` in `steps` equal steps with the button held, releases.
void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8);

/// Delivers a key press to the window that shows `anyComponentInWindow`; JUCE hands it to the
/// component with the keyboard focus and up its parents. Returns whether one of them used it.
bool pressKey (juce::Component& anyComponentInWindow, const juce::KeyPress& key);

/// Holds the keyboard modifiers (Shift, Ctrl, Alt) of `keys` down, and lets the others go, as a
/// user's fingers would: on the X server (so the pointer events it echoes carry them too) and
/// in JUCE, which then tells the component under the pointer, or else the focused one
/// (`modifierKeysChanged`). Every mouse event sent from then on carries them.
void holdModifierKeys (juce::Component& anyComponentInWindow, juce::ModifierKeys keys);

/// Holds modifier keys for its lifetime (see holdModifierKeys) and lets them all go at the end,
/// also when a test fails on the way.
class ScopedHeldModifierKeys
{
public:
    ScopedHeldModifierKeys (juce::Component& anyComponentInWindow, juce::ModifierKeys keys);
    ~ScopedHeldModifierKeys();

    ScopedHeldModifierKeys (const ScopedHeldModifierKeys&) = delete;
    ScopedHeldModifierKeys& operator= (const ScopedHeldModifierKeys&) = delete;

private:
    juce::Component::SafePointer<juce::Component> component;
};
