#include "OverlayPlacer.h"

#include "OverlayPlacerContainer.h"

namespace halvex
{

juce::WeakReference<OverlayPlacer::Container> OverlayPlacer::place (juce::Component& target,
                                                                    std::unique_ptr<juce::Component> overlay,
                                                                    Callbacks callbacks)
{
    auto* host = &target;

    if (auto* window = dynamic_cast<juce::ResizableWindow*> (&target))
        host = window->getContentComponent();

    // The overlay was handed over by value: returning here deletes it, which is the only sound
    // outcome for an overlay nobody can show.
    if (host == nullptr || overlay == nullptr)
        return {};

    const int mode = callbacks.mode;
    auto* overlayComponent = overlay.get();

    // Held here until the overlay has been placed once, so a placement that throws takes the
    // container (and the overlay) with it instead of leaving it over the host, unowned.
    std::unique_ptr<Container> container (new Container (*host, std::move (overlay), std::move (callbacks)));

    if (mode == 0)
        container->setInterceptsMouseClicks (false, true);

    host->addAndMakeVisible (container.get(), -1);
    host->addComponentListener (container.get());
    container->setAlwaysOnTop (true);

    container->addAndMakeVisible (overlayComponent, -1);

    if (auto* selfClosing = dynamic_cast<Overlay*> (overlayComponent))
        selfClosing->container = container.get();

    if (container->getParentComponent() != nullptr)
        container->placeOverlay();

    // From here on the container owns itself.
    return container.release();
}

} // namespace halvex
