#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace halvex
{

/// Shows one component (the overlay: in this plug-in, a panel) on top of another (the target)
/// inside the same window. A `Container` is added to the target's host (the target itself, or
/// the content component of a target that is a `juce::ResizableWindow`) and covers it
/// completely: it paints a backdrop, owns the overlay, keeps it placed while the host moves or
/// changes size, and deletes itself, overlay included, through the message queue once it is
/// told to exit.
///
/// Ownership: the container owns the overlay and itself. Callers keep only the weak reference
/// `place` returns, which turns empty once the container is gone, and close it with
/// `exit(true)`:
///
///     if (auto* container = currentOverlay.get())
///         container->exit (true);
///
/// The container never outlives its host: when the host is deleted, the container and the
/// overlay are deleted with it, at once, without calling any of the callbacks (they may refer
/// to objects that are dying with the host). So an editor whose content hosts a panel need not
/// close it in its destructor: the panel goes while the content is destroyed, before the
/// editor's members declared ahead of the content. A container still open at shutdown is
/// deleted then (`juce::DeletedAtShutdown`).
/// Threads: the message thread only.
class OverlayPlacer
{
public:
    class Container;

    /// Where the overlay goes, as answered by `Callbacks::coordinates`.
    struct Coordinates
    {
        juce::Rectangle<int> bounds;
        /// 0: `bounds` are in the target's coordinates; 1: in screen coordinates. Any other
        /// value counts as 0.
        int space = 0;
    };

    struct Callbacks
    {
        /// 0: the backdrop lets mouse clicks through to the components under it (only the
        /// overlay takes clicks), and neither clicks nor keys close the overlay.
        /// 1: the backdrop takes clicks; a mouse release on it, or a key while it has the
        /// focus, closes the overlay (Escape alone without `shouldExit`; what `shouldExit`
        /// answers with it).
        /// Any other value: the backdrop takes clicks; only `exit` closes the overlay.
        int mode = 0;

        /// Computes the overlay's place from the host; required. Asked when the overlay is
        /// placed and again whenever the host moves or changes size.
        std::function<Coordinates (const juce::Component& target)> coordinates;

        /// Optional, mode 1 only: asked before a release on the backdrop (mouse event set) or a
        /// key (key set) closes the overlay; exactly one of the two is non-null.
        std::function<bool (const juce::MouseEvent*, const juce::KeyPress*)> shouldExit;

        /// Optional: paints the backdrop over the whole container. Without it the backdrop is
        /// invisible.
        std::function<void (const juce::Component& container, juce::Graphics&)> paintBackground;

        /// Optional: called once, when the container starts to exit (not when its host's
        /// deletion takes it).
        std::function<void()> onExit;

        /// The container takes the keyboard focus once it is showing.
        bool grabKeyboardFocus = false;
    };

    /// A mixin for overlays that want to close themselves: `place` points `container` at the
    /// overlay's container, so the overlay can call `exit (true)` on it while it exists.
    struct Overlay
    {
        juce::WeakReference<Container> container;
    };

    /// Shows `overlay` over `target` and returns a weak reference to its container.
    ///
    /// Returns an empty reference and shows nothing when `overlay` is null or `target` is a
    /// `juce::ResizableWindow` without a content component; `overlay` is then deleted (it was
    /// handed over, and nothing else could own it).
    ///
    /// Throws what `callbacks.coordinates` throws (`std::bad_function_call` when it is empty)
    /// when the overlay is placed the first time; the container and the overlay are then
    /// deleted before the exception leaves, so nothing is left covering the host.
    static juce::WeakReference<Container> place (juce::Component& target,
                                                 std::unique_ptr<juce::Component> overlay,
                                                 Callbacks callbacks);
};

} // namespace halvex
