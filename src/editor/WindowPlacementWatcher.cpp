#include "WindowPlacementWatcher.h"

#include "compat/ScreenPosition.h"

#include <utility>

WindowPlacementWatcher::WindowPlacementWatcher (juce::Component& componentToWatch, std::function<void()> onPlacedCallback)
    : component (componentToWatch),
      onPlaced (std::move (onPlacedCallback)),
      reported (currentPlacement()),
      lastSeen (reported)
{
    component.addComponentListener (this);

    if (reported.peerId != 0)
        startTimer (lookIntervalMs);
}

WindowPlacementWatcher::~WindowPlacementWatcher()
{
    component.removeComponentListener (this);
}

WindowPlacementWatcher::Placement WindowPlacementWatcher::currentPlacement() const
{
    if (auto* peer = component.getPeer())
        return { peer->getUniqueID(), screenPositionOf (component) };

    return {};
}

void WindowPlacementWatcher::componentParentHierarchyChanged (juce::Component&)
{
    const auto now = currentPlacement();

    // Within the same window a new parent may move the component; the next looks tell.
    if (now.peerId == reported.peerId)
        return;

    reported = now;
    lastSeen = now;

    if (now.peerId == 0)
    {
        stopTimer();
        return;
    }

    startTimer (lookIntervalMs);
    onPlaced();
}

void WindowPlacementWatcher::timerCallback()
{
    const auto now = currentPlacement();

    if (now.peerId == 0)
    {
        componentParentHierarchyChanged (component);
        return;
    }

    if (now != lastSeen)
    {
        lastSeen = now;
        return;
    }

    if (now == reported)
        return;

    // The window system's own record: a window dragged by its title bar sends its button
    // events to the window manager, not to this window.
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;

    reported = now;
    onPlaced();
}
