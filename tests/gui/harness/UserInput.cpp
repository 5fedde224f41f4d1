#include "UserInput.h"

#include "GuiTestEnvironment.h"

#include <algorithm>
#include <stdexcept>

namespace
{

juce::int64 lastEventTime = 0;
juce::int64 lastPressTime = 0;

enum class PressKind
{
    newGesture,
    secondClickOfDoubleClick
};

juce::int64 nextEventTime()
{
    lastEventTime = std::max (juce::Time::currentTimeMillis(), lastEventTime + 1);
    return lastEventTime;
}

/// The next event of a double click: a millisecond after the one before on the events' own
/// clock, however long a slow (sanitized) build took to deliver that one. On the wall clock, a
/// press that took 300 ms to handle would make its release a long press, and a first click that
/// took 400 ms would leave the second outside the double-click interval.
juce::int64 nextEventTimeWithinDoubleClick()
{
    return ++lastEventTime;
}

juce::int64 nextPressTime (PressKind kind)
{
    auto time = kind == PressKind::secondClickOfDoubleClick ? nextEventTimeWithinDoubleClick() : nextEventTime();

    if (kind == PressKind::newGesture)
        time = std::max (time, lastPressTime + 2 * juce::MouseEvent::getDoubleClickTimeout() + 1);

    lastEventTime = lastPressTime = time;
    return time;
}

juce::ComponentPeer& peerOf (juce::Component& target)
{
    auto* peer = target.getPeer();

    if (peer == nullptr || ! target.isShowing())
        throw std::logic_error ("mouse and key input need a component showing in a window");

    return *peer;
}

juce::Point<float> positionInPeer (juce::Component& target, juce::Point<float> position)
{
    return peerOf (target).getComponent().getLocalPoint (&target, position).roundToInt().toFloat();
}

void sendMouseInPeer (juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 time)
{
    warpMousePointer (peer.localToGlobal (position).roundToInt());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());

    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);

    // The server's echo of the pointer move reaches JUCE through its own connection; the wake-up
    // makes JUCE read it now, while it still matches.
    wakeEventQueueOf (peer);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3);
}

void sendMouse (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 time)
{
    sendMouseInPeer (peerOf (target), positionInPeer (target, position), buttons, time);
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

void pressMouse (juce::Component& target, juce::Point<float> position, PressKind kind)
{
    sendMouse (target, position, leftButton, nextPressTime (kind));
}

} // namespace

void moveMouse (juce::Component& target, juce::Point<float> position)
{
    sendMouse (target, position, {}, nextEventTime());
}

void moveMouseOutOfWindow (juce::Component& target)
{
    auto& window = peerOf (target).getComponent();
    moveMouse (window, { -50.0f, -50.0f });
}

void pressMouse (juce::Component& target, juce::Point<float> position)
{
    // The pointer gets there before the button goes down, as `drag` does: the server's echo of
    // the move, which knows of no held button, must not arrive after the press.
    moveMouse (target, position);
    pressMouse (target, position, PressKind::newGesture);
}

void releaseMouse (juce::Component& target, juce::Point<float> position)
{
    sendMouse (target, position, {}, nextEventTime());
}

void moveMouseWithButtonDown (juce::Component& target, juce::Point<float> position)
{
    sendMouse (target, position, leftButton, nextEventTime());
}

void click (juce::Component& target, juce::Point<float> position)
{
    moveMouse (target, position);
    pressMouse (target, position);
    releaseMouse (target, position);
}

void doubleClick (juce::Component& target, juce::Point<float> position)
{
    moveMouse (target, position);
    pressMouse (target, position, PressKind::newGesture);
    sendMouse (target, position, {}, nextEventTimeWithinDoubleClick());
    pressMouse (target, position, PressKind::secondClickOfDoubleClick);
    sendMouse (target, position, {}, nextEventTimeWithinDoubleClick());
}

void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps)
{
    // Fixed in window coordinates before the first move: the target may move while it is
    // dragged (a resize grip does).
    auto& peer = peerOf (target);
    const auto start = positionInPeer (target, from);
    const auto end = positionInPeer (target, to);
    const int stepCount = std::max (1, steps);

    sendMouseInPeer (peer, start, {}, nextEventTime());
    sendMouseInPeer (peer, start, leftButton, nextPressTime (PressKind::newGesture));

    for (int step = 1; step <= stepCount; ++step)
    {
        const auto proportion = static_cast<float> (step) / static_cast<float> (stepCount);
        sendMouseInPeer (peer, start + (end - start) * proportion, leftButton, nextEventTime());
    }

    sendMouseInPeer (peer, end, {}, nextEventTime());
}

bool pressKey (juce::Component& anyComponentInWindow, const juce::KeyPress& key)
{
    return peerOf (anyComponentInWindow).handleKeyPress (key);
}

void holdModifierKeys (juce::Component& anyComponentInWindow, juce::ModifierKeys keys)
{
    auto& peer = peerOf (anyComponentInWindow);
    const auto keyboardFlags = keys.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;

    setModifierKeysOnServer (juce::ModifierKeys (keyboardFlags));
    wakeEventQueueOf (peer);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3);

    // JUCE hears key events only while its window has the keyboard focus; otherwise it learns
    // of the keys here, as its key handling would have told it.
    const auto held = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons().withFlags (keyboardFlags);

    if (juce::ModifierKeys::currentModifiers != held)
    {
        juce::ModifierKeys::currentModifiers = held;
        peer.handleModifierKeysChange();
    }
}

ScopedHeldModifierKeys::ScopedHeldModifierKeys (juce::Component& anyComponentInWindow, juce::ModifierKeys keys)
    : component (&anyComponentInWindow)
{
    holdModifierKeys (anyComponentInWindow, keys);
}

ScopedHeldModifierKeys::~ScopedHeldModifierKeys()
{
    if (component != nullptr && component->isShowing())
    {
        holdModifierKeys (*component, {});
        return;
    }

    setModifierKeysOnServer ({});
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons();
}
