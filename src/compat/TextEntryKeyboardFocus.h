#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// Gets the keys typed into a text entry to the entry when the plug-in's window is embedded in a
/// host's window, and hands the keyboard back to the host when the entry closes.
///
/// Two things keep the keys from an entry that JUCE 7.0.5 opens in an embedded window:
/// - JUCE asks the X server for the keyboard with `XSetInputFocus` stamped with the window's
///   `_NET_WM_USER_TIME` where the window has one (some hosts' toolkits set it when they show the
///   window). The server ignores a focus request older than the last focus change, and the
///   host's window has usually been given the focus after that (a window manager focusing it on
///   a click, the host activating it): the entry then opens with its caret, but X's focus stays
///   on the host's window and the keys go to the host.
/// - Where the host or its window manager takes X's focus back to its own window after the
///   plug-in's window took it (a click's first press can do that), the plug-in's window gets it
///   again when the entry asks, and JUCE then handles the late focus-in by giving its own focus
///   back to whatever held it before the host took X's focus, without telling the entry: the
///   keys arrive in the plug-in's window but not in the entry.
///
/// `take`, when the entry opens, moves X's keyboard focus to the entry's window if that window
/// is embedded (its parent is not the root window), viewable, and does not hold the focus
/// already, and remembers the window that held it and where the focus was to go should that
/// window vanish. Until `giveBack`, JUCE's focus is given back to the entry whenever it moves
/// elsewhere while the entry is showing and the window holds X's focus (only JUCE's late
/// focus-in does that: whatever else takes the focus closes the entry first). `giveBack` (also
/// run on destruction) returns X's focus to the remembered window, if `take` moved it, if the
/// focus is still in the plug-in's window (not when the user or a window manager has moved it
/// elsewhere since) and that window can still take it. Hosts that move X's focus into the
/// plug-in's window on a click, or forward keys to it, see no X request from here. Nothing is
/// done with X without an X connection (no display, or not Linux). X errors on JUCE's
/// connection during either step (a window that went away meanwhile) are caught, not left to
/// the host's error handler, which may end the process.
class TextEntryKeyboardFocus : private juce::FocusChangeListener
{
public:
    TextEntryKeyboardFocus() = default;
    ~TextEntryKeyboardFocus() override;

    TextEntryKeyboardFocus (const TextEntryKeyboardFocus&) = delete;
    TextEntryKeyboardFocus& operator= (const TextEntryKeyboardFocus&) = delete;

    /// Takes X's keyboard focus for `entry`'s window if needed (see above), then gives `entry`
    /// JUCE's keyboard focus, which JUCE refuses while its window lacks X's focus.
    void take (juce::Component& entry);

    /// Stops keeping JUCE's focus on the entry, and returns X's keyboard focus to the window that
    /// held it before `take` moved it (nothing when `take` did not move it).
    void giveBack();

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component::SafePointer<juce::Component> openEntry;
    bool listening = false;
    unsigned long ownWindow = 0;
    unsigned long previousFocus = 0;
    int previousRevertTo = 0;
    bool holding = false;
};
