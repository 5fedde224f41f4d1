/*
 * Caps resizing at the work area of the display under the component. checkBounds asks
 * largestSizeWhereItIs for the current limit and sets it as the base constrainer's maximum before
 * the base applies its usual rules. largestSizeWhereItIs takes the component's screen position
 * from the window system and finds the display from its bounds there; largestSizeWithin does the
 * arithmetic and keeps no state.
 */
#include "WorkAreaConstrainer.h"

#include "compat/ScreenPosition.h"

#include <algorithm>
#include <cmath>

WorkAreaConstrainer::WorkAreaConstrainer (juce::Component& componentToFit)
    : component (componentToFit)
{
}

juce::Point<int> WorkAreaConstrainer::largestSizeWithin (juce::Rectangle<int> workArea, juce::Point<int> topLeft, double aspectRatio,
                                                        juce::Point<int> minimumSize) noexcept
{
    // From a top-left corner inside the area, the space runs to the area's right and bottom edges;
    // from one outside it, the whole area's size is used.
    const auto available = workArea.contains (topLeft) ? workArea.withTrimmedLeft (topLeft.x - workArea.getX())
                                                                 .withTrimmedTop (topLeft.y - workArea.getY())
                                                       : workArea.withZeroOrigin();
    auto width = available.getWidth();
    auto height = available.getHeight();

    if (aspectRatio > 0.0)
    {
        // 1.52 is not exact in binary: 1200 * 1.52 must not floor to 1823.
        constexpr double tolerance = 1.0e-9;
        // Height is cut to what the width allows, then width to the cut height: an area of 2000 x
        // 1000 at ratio 1.52 gives height min(1000, 1315) = 1000, then width min(2000, 1520) =
        // 1520.
        height = std::min (height, static_cast<int> (std::floor (width / aspectRatio + tolerance)));
        width = std::min (width, static_cast<int> (std::floor (height * aspectRatio + tolerance)));
    }

    // The minimum wins over the work area, even where that breaks the aspect ratio.
    return { std::max (width, minimumSize.x), std::max (height, minimumSize.y) };
}

std::optional<juce::Point<int>> WorkAreaConstrainer::largestSizeWhereItIs() const
{
    const auto topLeft = screenPositionOf (component);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getLocalBounds() + topLeft);

    if (display == nullptr)
        return std::nullopt;

    return largestSizeWithin (display->userArea, topLeft, getFixedAspectRatio(), { getMinimumWidth(), getMinimumHeight() });
}

void WorkAreaConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                       const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                       bool isStretchingBottom, bool isStretchingRight)
{
    // Without a screen (no display at all) nothing but the component's own rules applies.
    if (const auto largest = largestSizeWhereItIs())
        setMaximumSize (largest->x, largest->y);

    // The base rules now run with the maximum just set, which stays in place until the next call.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                                                   isStretchingRight);
}
