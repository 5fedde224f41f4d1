#include "OverlayPlacerContainer.h"

#include <algorithm>
#include <exception>

namespace halvex
{

OverlayPlacer::Container::Container (juce::Component& hostToCover,
                                     std::unique_ptr<juce::Component> overlayToOwn,
                                     Callbacks callbacksToKeep)
    : overlay (std::move (overlayToOwn)),
      callbacks (std::move (callbacksToKeep)),
      host (&hostToCover)
{
}

OverlayPlacer::Container::~Container()
{
    stopListeningToHost();
    masterReference.clear();
    animator.cancelAllAnimations (false);
}

void OverlayPlacer::Container::placeOverlay()
{
    auto& parent = *getParentComponent();
    const auto place = callbacks.coordinates (parent);

    setBounds (parent.getLocalBounds());

    const auto bounds = place.space == 1 ? parent.getLocalArea (nullptr, place.bounds) : place.bounds;
    overlay->setBounds (bounds);
}

void OverlayPlacer::Container::updateOverlayBounds()
{
    if (! callbacks.coordinates || getParentComponent() == nullptr)
    {
        exit (true);
        return;
    }

    try
    {
        placeOverlay();
    }
    catch (...)
    {
        // An overlay that cannot be placed must not stay over the host.
        exit (true);
        throw;
    }
}

void OverlayPlacer::Container::exit (bool animate)
{
    const bool animates = animate && overlay != nullptr && exitAnimationChangesSomething();

    if (! exited)
    {
        exited = true;

        if (callbacks.onExit)
            callbacks.onExit();
    }

    if (animates)
    {
        const auto& settings = exitAnimation;
        auto finalBounds = overlay->getBounds() + settings.offset;

        // 0 x 0 means "keep the size", as it does when deciding whether to animate.
        if (settings.width != 0 || settings.height != 0)
            finalBounds.setSize (std::max (0, settings.width), std::max (0, settings.height));

        animator.addChangeListener (this);
        animator.animateComponent (overlay.get(), finalBounds, settings.alpha, std::max (1, settings.durationMs),
                                   settings.useProxy, settings.startSpeed, settings.endSpeed);
        return;
    }

    // Never deleted here: exit() is typically called from a handler of the overlay itself.
    juce::MessageManager::callAsync ([container = juce::WeakReference<Container> (this)] {
        delete container.get();
    });
}

bool OverlayPlacer::Container::exitAnimationChangesSomething() const noexcept
{
    const auto& settings = exitAnimation;
    const bool keepsSize = settings.width == 0 && settings.height == 0;
    const bool resizes = ! keepsSize && (settings.width != overlay->getWidth() || settings.height != overlay->getHeight());

    return settings.alpha < 1.0f || settings.alpha > 1.0f || ! settings.offset.isOrigin() || resizes;
}

void OverlayPlacer::Container::mouseUp (const juce::MouseEvent& event)
{
    if (callbacks.mode != 1)
        return;

    if (! callbacks.shouldExit || callbacks.shouldExit (&event, nullptr))
        exit (true);
}

bool OverlayPlacer::Container::keyPressed (const juce::KeyPress& key)
{
    if (callbacks.mode != 1)
        return false;

    const bool closes = callbacks.shouldExit
                            ? callbacks.shouldExit (nullptr, &key)
                            : key.isKeyCode (juce::KeyPress::escapeKey) && ! key.getModifiers().isAnyModifierKeyDown();

    if (closes)
        exit (true);

    return closes;
}

void OverlayPlacer::Container::parentHierarchyChanged()
{
    if (callbacks.grabKeyboardFocus && isShowing())
    {
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
    }
}

void OverlayPlacer::Container::paint (juce::Graphics& g)
{
    if (callbacks.paintBackground)
        callbacks.paintBackground (*this, g);
}

void OverlayPlacer::Container::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component != host.get())
        return;

    try
    {
        updateOverlayBounds();
    }
    catch (const std::exception& error)
    {
        // Already closing (see updateOverlayBounds); the exception must not unwind through the
        // host's own move and resize notifications. A debug build stops here: a placement that
        // throws is a fault of its own.
        DBG ("OverlayPlacer: placing the overlay threw: " << error.what());
        jassertfalse;
    }
    catch (...)
    {
        DBG ("OverlayPlacer: placing the overlay threw");
        jassertfalse;
    }
}

void OverlayPlacer::Container::componentBeingDeleted (juce::Component& component)
{
    if (&component != host.get())
        return;

    // Whatever the overlay and the callbacks refer to may be dying with the host: go now,
    // quietly, rather than wait for a message that would find them gone.
    stopListeningToHost();
    delete this;
}

void OverlayPlacer::Container::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &animator && ! animator.isAnimating())
        exit (false);
}

void OverlayPlacer::Container::stopListeningToHost() noexcept
{
    if (auto* hostComponent = host.get())
        hostComponent->removeComponentListener (this);

    host = nullptr;
}

} // namespace halvex
