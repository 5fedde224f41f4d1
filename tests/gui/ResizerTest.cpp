// The corner resizer: its grip lines by pixel, where its colour comes from, and a drag in a
// real window resizing its target.

#include "ComponentImage.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <Resizer.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A grip line as a segment in the resizer's own coordinates; the test samples points along it, and
// its ends may lie outside the component.
struct Line
{
    juce::Point<float> from;
    juce::Point<float> to;
};

/// The grip colour at least at 80 % coverage somewhere in the 3 x 3 pixels round `point`.
::testing::AssertionResult gripDrawnNear (const juce::Image& image, juce::Point<float> point, juce::Colour grip)
{
    const auto centre = point.toInt();

    // Scans the 3 x 3 block and skips pixels off the image. Alpha 204 is 80 % of 255. Copying the
    // grip's alpha into the pixel first means colourDistance compares only the colour itself,
    // within 3.
    for (int y = centre.y - 1; y <= centre.y + 1; ++y)
        for (int x = centre.x - 1; x <= centre.x + 1; ++x)
            if (image.getBounds().contains (x, y))
                if (const auto pixel = image.getPixelAt (x, y);
                    pixel.getAlpha() >= 204 && colourDistance (pixel.withAlpha (grip.getAlpha()), grip) <= 3)
                    return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "no grip near " << point.toString();
}

/// Nothing drawn at `point` (fully transparent).
::testing::AssertionResult clearAt (const juce::Image& image, juce::Point<int> point)
{
    // Only an alpha of exactly 0 passes, so even a faint antialiased edge counts as drawn.
    if (image.getPixelAt (point.x, point.y).getAlpha() == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "something drawn at " << point.toString();
}

} // namespace

TEST (Resizer, DrawsThreeGripLinesFromTheBottomEdgeToTheRightEdge)
{
    struct Case
    {
        int width;
        int height;
        std::vector<Line> lines;
        std::vector<juce::Point<int>> clear;
        const char* why;
    };

    // Along each edge the lines are 0.3 of that side apart: 7.5 on the square, and 12 along the 40
    // px width but 6 along the 20 px height, which is why the second case's lines are not
    // parallel.
    const std::vector<Case> cases {
        { 25, 25,
          { { { 0, 26 }, { 26, 0 } }, { { 7.5f, 26 }, { 26, 7.5f } }, { { 15, 26 }, { 26, 15 } } },
          { { 5, 5 }, { 14, 15 }, { 17, 19 }, { 23, 23 }, { 12, 10 } },
          "square: parallel lines 1.875 thick" },
        { 40, 20,
          { { { 0, 21 }, { 41, 0 } }, { { 12, 21 }, { 41, 6 } }, { { 24, 21 }, { 41, 12 } } },
          { { 5, 5 }, { 30, 3 }, { 35, 5 }, { 35, 11 } },
          "not square: thickness 1.5 from the height, lines not parallel" },
    };

    for (const auto& c : cases)
    {
        juce::Component target;
        Voxim::Resizer resizer (&target, nullptr);
        resizer.setSize (c.width, c.height);
        const auto image = renderComponent (resizer);

        for (const auto& line : c.lines)
            for (const float t : { 0.2f, 0.5f, 0.8f })
            {
                // Interpolates between the ends; for example, the square's middle line at t = 0.5
                // gives (16.75, 16.75).
                const auto point = line.from + (line.to - line.from) * t;
                // Points in the last row or column, or beyond it, are skipped. The 40 x 20 case's
                // third line at t = 0.2 gives (27.4, 19.2), and 19.2 is not below 19.
                const bool inside = point.x < static_cast<float> (c.width) - 1.0f && point.y < static_cast<float> (c.height) - 1.0f;

                if (! inside)
                    continue; // the lines' ends lie beyond the component and are clipped

                EXPECT_TRUE (gripDrawnNear (image, point, juce::Colours::lightgrey)) << c.why;
            }

        // These points lie away from every line; for example, (5, 5) on the square is on the
        // top-left side of the outermost line, where x + y = 26.
        for (const auto point : c.clear)
            EXPECT_TRUE (clearAt (image, point)) << c.why;
    }
}

TEST (Resizer, TakesItsGripColourOnlyFromItself)
{
    const juce::Colour red { 0xffff0000 };
    juce::LookAndFeel_V4 lookAndFeel;
    // Red goes both on the look-and-feel and on the parent; the resizer must take neither.
    lookAndFeel.setColour (Voxim::Resizer::gripColourId, red);

    juce::Component parent;
    parent.setSize (25, 25);
    parent.setColour (Voxim::Resizer::gripColourId, red);
    parent.setLookAndFeel (&lookAndFeel);

    Voxim::Resizer resizer (&parent, nullptr);
    resizer.setSize (25, 25);
    parent.addAndMakeVisible (resizer);

    const auto fromParent = renderComponent (resizer);
    EXPECT_TRUE (gripDrawnNear (fromParent, { 13, 13 }, juce::Colours::lightgrey)) << "a parent's colour does not reach it";
    // With tolerance 60, no pixel in the resizer may come anywhere near red.
    EXPECT_FALSE (regionContains (fromParent, resizer.getLocalBounds(), red, 60));

    resizer.setColour (Voxim::Resizer::gripColourId, Palette::resizerColour);
    const auto own = renderComponent (resizer);
    EXPECT_TRUE (gripDrawnNear (own, { 13, 13 }, Palette::resizerColour));

    // Detaches the local look-and-feel from the parent before the locals are destroyed.
    parent.setLookAndFeel (nullptr);
}

TEST (Resizer, ResizesItsTargetWhenDraggedInAWindow)
{
    juce::Component target;

    struct Surface : public juce::Component
    {
    } surface;

    surface.setSize (400, 300);
    target.setBounds (0, 0, 200, 150);
    surface.addAndMakeVisible (target);

    juce::ComponentBoundsConstrainer constrainer;
    constrainer.setMinimumSize (100, 80);
    Voxim::Resizer resizer (&target, &constrainer);
    // The 25 x 25 square at (175, 125) fills the target's bottom-right corner, whose far edge is
    // at (200, 150).
    resizer.setBounds (175, 125, 25, 25);
    surface.addAndMakeVisible (resizer);

    TestWindow window (surface);
    // Dragging by (40, 30) from inside the grip grows the target from 200 x 150 to 240 x 180.
    drag (resizer, { 12, 12 }, { 52, 42 });
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (0, 0, 240, 180));

    // A move of (-312, -312) would take the size below zero; the constrainer stops it at 100 x 80.
    drag (resizer, { 12, 12 }, { -300, -300 });
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (0, 0, 100, 80)) << "held at the constrainer's minimum";
}
