#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/// Tells when a component has been placed somewhere new on the screen: at once when it gets
/// into a window (a new peer: a host shows it, or moves it into another window), and when it
/// has come to rest at another screen position (its window was placed or moved, onto another
/// display say).
///
/// Why it looks rather than listens: a window that a host embeds into one of its own hears
/// nothing when the host's window is placed or moved. Its own position inside the host's
/// window stays the same, and JUCE picks up the new screen position on the way (from the window
/// system's next configure, pointer-enter or button-release event for the window) without
/// telling any component. So while the component has a peer, its screen position is looked at
/// every `lookIntervalMs`: asked of the window system (`screenPositionOf`, one round trip to the X
/// server), since the position JUCE keeps for an embedded window may be another window's.
///
/// A new position is reported once it has stayed the same for one look and no mouse button is
/// held, so a window being dragged is left alone until it is let go; the same place is never
/// reported twice in a row, so what `onPlaced` does to the component's size (its top-left
/// corner stays) brings no report of its own.
///
/// Lifetime: `component` outlives the watcher. Threads: the message thread.
class WindowPlacementWatcher final : private juce::ComponentListener,
                                     private juce::Timer
{
public:
    static constexpr int lookIntervalMs = 250;

    WindowPlacementWatcher (juce::Component& componentToWatch, std::function<void()> onPlaced);
    ~WindowPlacementWatcher() override;

    WindowPlacementWatcher (const WindowPlacementWatcher&) = delete;
    WindowPlacementWatcher& operator= (const WindowPlacementWatcher&) = delete;

private:
    struct Placement
    {
        juce::uint32 peerId = 0; // 0: in no window
        juce::Point<int> screenPosition;

        bool operator== (const Placement&) const = default;
    };

    [[nodiscard]] Placement currentPlacement() const;

    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    juce::Component& component;
    std::function<void()> onPlaced;
    Placement reported;
    Placement lastSeen;
};
