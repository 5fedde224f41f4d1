/*
 * Implements the pixel checks declared in the header on top of one comparison, colourDistance, the
 * largest gap between two colours on any one channel. pixelIsNear tests a single point, and
 * regionIsNear walks a rectangle through it, turning its first failure into a message that names
 * the region. countPixelsNear counts matches in an area clipped to the image, and regionContains
 * succeeds when that count is above zero. boundsOfPixelsUnlike scans the whole image for pixels
 * outside the tolerance. No state is kept between calls.
 */
#include "PixelProbe.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The display string includes alpha, so failure messages show all four channels that
// colourDistance compares.
juce::String describe (juce::Colour colour)
{
    return colour.toDisplayString (true);
}

} // namespace

int colourDistance (juce::Colour a, juce::Colour b) noexcept
{
    // A single channel decides the result, because the maximum is taken rather than a sum: ARGB
    // (255, 200, 100, 50) against (255, 197, 104, 50) differs by 0, 3, 4 and 0, giving 4. That
    // fails a tolerance of 2 and passes a tolerance of 4.
    return std::max ({ std::abs (a.getAlpha() - b.getAlpha()),
                       std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

::testing::AssertionResult pixelIsNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // The bounds are checked first, so getPixelAt is never asked for a point off the image; such a
    // point becomes a failure rather than a read.
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the "
                                             << image.getWidth() << " x " << image.getHeight() << " image";

    const auto actual = image.getPixelAt (x, y);

    // The comparison is inclusive: a distance equal to the tolerance passes, and a tolerance of 0
    // demands an exact match.
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (actual)
                                         << ", expected " << describe (expected) << " within " << tolerance;
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // An area partly outside the image counts only its inside part. An area wholly outside
    // intersects to nothing and counts 0.
    const auto clipped = area.getIntersection (image.getBounds());
    int count = 0;

    // Bottom and right are exclusive, so a 3 x 2 area visits exactly 6 pixels.
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++count;

    return count;
}

::testing::AssertionResult regionIsNear (const juce::Image& image, juce::Rectangle<int> area,
                                         juce::Colour expected, int tolerance)
{
    // Unlike countPixelsNear this does not clip. A region that reaches past the image fails as a
    // whole instead of being checked on its visible part only.
    if (! image.getBounds().contains (area))
        return ::testing::AssertionFailure() << "region " << area.toString() << " is not inside the image";

    // Rows are scanned top to bottom and stop at the first mismatch, so the message names the
    // topmost, then leftmost, pixel that is off.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (auto result = pixelIsNear (image, x, y, expected, tolerance); ! result)
                return ::testing::AssertionFailure() << "in region " << area.toString() << ": " << result.message();

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult regionContains (const juce::Image& image, juce::Rectangle<int> area,
                                           juce::Colour colour, int tolerance)
{
    if (countPixelsNear (image, area, colour, tolerance) > 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "no pixel of region " << area.toString() << " is "
                                         << describe (colour) << " within " << tolerance;
}

// Example: differing pixels at (3, 5) and (7, 2) give x from 3 to 8 exclusive and y from 2 to 6
// exclusive, so the result is the rectangle (3, 2, 5, 4).
juce::Rectangle<int> boundsOfPixelsUnlike (const juce::Image& image, juce::Colour background, int tolerance)
{
    // Starts empty; the isEmpty test below makes the first differing pixel start a 1 x 1 rectangle
    // at its own position, and later pixels widen it by union.
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (colourDistance (image.getPixelAt (x, y), background) > tolerance)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
