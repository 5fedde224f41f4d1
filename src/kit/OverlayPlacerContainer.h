#pragma once

#include "OverlayPlacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halvex
{

/// The component `OverlayPlacer::place` lays over a host: it covers the whole host, paints the
/// backdrop, owns the overlay and keeps it where `Callbacks::coordinates` says.
///
/// Lifetime: placed -> exiting (`exit`: `onExit` runs once) -> deleted by a message posted to
/// the message queue, never inside `exit` itself, so an overlay may close its container from
/// its own click handler. Each `exit` posts its own message; those that find the container
/// gone do nothing. When the host is deleted the container is deleted with it, at once and
/// without callbacks.
/// Threads: the message thread only.
class OverlayPlacer::Container : public juce::Component,
                                public juce::ComponentListener,
                                public juce::DeletedAtShutdown,
                                public juce::ChangeListener
{
public:
    /// How the overlay leaves on `exit (true)`. With the defaults it leaves at once; it is
    /// animated (by a `juce::ComponentAnimator`, to the overlay's bounds moved by `offset`,
    /// resized to `width` x `height` (0 x 0 keeps its size), faded to `alpha`) only when
    /// `alpha` is not 1, `offset` is not (0, 0), or the size is neither 0 x 0 nor the overlay's
    /// current size.
    struct ExitAnimation
    {
        juce::Point<int> offset;
        int width = 0;
        int height = 0;
        float alpha = 1.0f;
        int durationMs = 200;
        bool useProxy = false;
        double startSpeed = 1.0;
        double endSpeed = 0.0;
    };

    ~Container() override;

    /// Starts closing: `onExit` runs (the first time only) and the container's deletion is
    /// posted; with `animate` and an exit animation set, the deletion waits for the animation.
    /// Callers outside the container pass true.
    void exit (bool animate);

    /// Covers the host again and asks `coordinates` where the overlay goes. Closes the overlay
    /// (`exit (true)`) when `coordinates` is empty or the container has no parent. When
    /// `coordinates` throws, closes the overlay and passes the exception on, except when the
    /// call comes from the host's move and resize notifications (`componentMovedOrResized`),
    /// which must not be unwound: the overlay then only closes.
    void updateOverlayBounds();

    void mouseUp (const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /// The overlay, owned; null only once the container is being destroyed.
    [[nodiscard]] juce::Component* getOverlay() const noexcept { return overlay.get(); }

    ExitAnimation exitAnimation;

private:
    friend class OverlayPlacer;

    Container (juce::Component& hostToCover, std::unique_ptr<juce::Component> overlayToOwn, Callbacks callbacksToKeep);

    /// Places the overlay from `coordinates`, which must be set; passes on what it throws.
    void placeOverlay();

    /// Whether `exitAnimation` asks for anything to animate. Pre: the overlay exists.
    [[nodiscard]] bool exitAnimationChangesSomething() const noexcept;

    void stopListeningToHost() noexcept;

    std::unique_ptr<juce::Component> overlay;
    Callbacks callbacks;
    juce::WeakReference<juce::Component> host;
    juce::ComponentAnimator animator;
    bool exited = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Container)
    JUCE_DECLARE_NON_COPYABLE (Container)
};

} // namespace halvex
