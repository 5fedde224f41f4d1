#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/// The size rules of a window that a user resizes by dragging its corner: those of
/// `juce::ComponentBoundsConstrainer` (minimum size, fixed aspect ratio), and besides them the
/// work area of the screen the window is on (the screen less its panels and docks) as the
/// largest size, measured from the window's top-left corner, so that the corner being dragged
/// stays within reach. The largest size keeps the aspect ratio and is never below the minimum
/// size; it is taken afresh at every size change, from where the window is then.
/// Lifetime: `componentToFit` outlives the constrainer.
/// Threads: the message thread.
class WorkAreaConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit WorkAreaConstrainer (juce::Component& componentToFit);

    /// The largest size (width, height) of the given aspect ratio (width / height; 0 for
    /// none) that fits into `workArea` from `topLeft` on, or from the area's own top-left
    /// corner when `topLeft` lies outside it; at least `minimumSize`.
    [[nodiscard]] static juce::Point<int> largestSizeWithin (juce::Rectangle<int> workArea, juce::Point<int> topLeft, double aspectRatio,
                                                             juce::Point<int> minimumSize) noexcept;

    /// The largest size (at least the minimum size) that the work area of the screen under
    /// the component allows from where the component is now; nothing without a screen.
    [[nodiscard]] std::optional<juce::Point<int>> largestSizeWhereItIs() const;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component& component;
};
