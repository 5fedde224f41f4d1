// The rotary knob: its geometry and where it takes the mouse, the value arc with its tick and
// range colours, where each colour comes from, the value text box, the hover fade of the text
// in a real window, and the text kept visible while it is being edited.

#include "ComponentImage.h"
#include "HandDrivenAnimationClock.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <RotarySliderQuoralV1.h>
#include <SharedFonts.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using Knob = halvex::RotarySliderQuoralV1;

// Angles here are radians clockwise from twelve o'clock, as getPointOnCircumference takes them.
constexpr float pi = juce::MathConstants<float>::pi;

// Every knob in these tests gets these options, which differ only in the arc origin. The shadow
// radius of 24 matches the 48 px that the expected geometry takes off the short side, for example
// 60 - 48 = 12.
Knob::Options tileKnobOptions (std::optional<double> arcOrigin)
{
    return { arcOrigin, juce::DropShadow (juce::Colour (0x33000000), 24, { 0, 4 }), 4.0f, 2.0f };
}

/// A knob filling a tile-coloured parent, as the tiles hold it: the parent's look-and-feel is
/// the interface's (the harness installs it as the default).
struct KnobOnTile : public juce::Component
{
    // An interval of 0 leaves the value continuous. lookAndFeelChanged follows the font so that
    // the knob takes it up before its bounds are set, as the text-box test also does.
    explicit KnobOnTile (std::optional<double> arcOrigin, juce::Range<double> range = { 0.0, 100.0 },
                         int width = 140, int height = 111)
        : knob (tileKnobOptions (arcOrigin))
    {
        setSize (width, height);
        knob.setRange (range, 0.0);
        knob.textBoxFont = getSharedFonts().knobValueFont;
        knob.lookAndFeelChanged();
        addAndMakeVisible (knob);
        knob.setBounds (getLocalBounds());
    }

    void paint (juce::Graphics& g) override
    {
        // The tile background shows wherever the knob draws nothing, which the tiny-tile check
        // relies on.
        g.fillAll (Palette::tileBackgroundColour);
    }

    /// The middle of the value ring, `radiusOffset` pixels further out, at `angle` (radians
    /// clockwise from twelve o'clock).
    [[nodiscard]] juce::Point<float> ringPoint (float angle, float radiusOffset = 0.0f) const
    {
        // The centre is in tile coordinates; the knob fills the tile, so it equals the knob's own
        // centre.
        const auto centre = knob.getBounds().toFloat().getCentre();
        // The ring sits 5 px outside a knob of side min(width, height) - 48. For the default 140 x
        // 111 tile, that gives (111 - 48) / 2 + 5 = 36.5.
        const float radius = static_cast<float> (std::min (knob.getWidth(), knob.getHeight()) - 48) * 0.5f + 5.0f;
        return centre.getPointOnCircumference (radius + radiusOffset, angle);
    }

    Knob knob;
};

/// `colour` at least once in the 3 x 3 pixels round `point`: a 2 px stroke covers some pixel
/// there fully wherever its centre line passes.
::testing::AssertionResult strokeNear (const juce::Image& image, juce::Point<float> point, juce::Colour colour,
                                       int tolerance = 3)
{
    // The point is truncated to whole pixels to find the box's middle. Tolerance 3 asks for a
    // near-exact colour, while callers pass 40 or 60 when they check that nothing close is there.
    const auto centre = point.toInt();
    return regionContains (image, { centre.x - 1, centre.y - 1, 3, 3 }, colour, tolerance)
           << " (near " << point.toString() << ")";
}

/// The angle of `value` on a knob with JUCE's default rotary angles and a linear range.
float angleOf (double value, juce::Range<double> range)
{
    // JUCE's default rotary angles run from 1.2 pi to 2.8 pi, so the middle of a range lands at 2
    // pi, twelve o'clock. That covers 0 on -36..36 and 50 on 0..100, while 0 on 0..100 lands at
    // 1.2 pi, lower left.
    const auto proportion = static_cast<float> ((value - range.getStart()) / range.getLength());
    return 1.2f * pi + proportion * 1.6f * pi;
}

// The tests set this as the thumb colour so that the arc can be picked out of a render.
const juce::Colour blue { 0xff47a0ff };

} // namespace

TEST (RotarySliderQuoralV1, KnobAndRingGeometryAndWhereTheKnobTakesTheMouse)
{
    // Each size's expected geometry, plus the pixels that must and must not take the mouse.
    struct Case
    {
        int width;
        int height;
        int side;
        juce::Rectangle<float> knob;
        juce::Rectangle<float> ring;
        std::vector<juce::Point<int>> hits;
        std::vector<juce::Point<int>> misses;
        const char* why;
    };

    // The hits are the ring's outermost pixels on each axis and the misses lie one pixel beyond.
    // For 100 x 60 the ring spans x 39 to 60, so 38 and 61 miss, and (5, 30) lies in the shadow
    // margin.
    const std::vector<Case> cases {
        { 100, 60, 12, { 44, 24, 12, 12 }, { 39, 19, 22, 22 },
          { { 39, 30 }, { 60, 30 }, { 50, 19 }, { 50, 40 } },
          { { 38, 30 }, { 61, 30 }, { 50, 18 }, { 50, 41 }, { 5, 30 } },
          "wide: the shadow margin on the short side, the ring 5 px outside the knob" },
        { 60, 100, 12, { 24, 44, 12, 12 }, { 19, 39, 22, 22 },
          { { 30, 39 }, { 30, 60 } },
          { { 30, 38 }, { 30, 61 } },
          "tall" },
        { 40, 40, -8, { 20, 20, 0, 0 }, { 19, 19, 2, 2 },
          { { 19, 19 }, { 20, 20 } },
          { { 18, 19 }, { 21, 20 } },
          "smaller than the shadow: no knob, the ring clamped" },
        { 40, 30, -18, { 20, 15, 0, 0 }, { 20, 15, 0, 0 },
          {},
          { { 20, 15 } },
          "far smaller: the ring's side clamped at 0, nothing takes the mouse" },
    };

    for (const auto& c : cases)
    {
        // computeGeometry is static, so the expected values are checked without building a knob.
        const auto geometry = Knob::computeGeometry (c.width, c.height, tileKnobOptions (std::nullopt));
        EXPECT_EQ (geometry.side, c.side) << c.why;
        EXPECT_EQ (geometry.knob, c.knob) << c.why;
        EXPECT_EQ (geometry.ring, c.ring) << c.why;

        // A separate knob of the same size, with no parent, answers the hit tests.
        Knob knob (tileKnobOptions (std::nullopt));
        knob.setSize (c.width, c.height);

        for (const auto point : c.hits)
            EXPECT_TRUE (knob.hitTest (point.x, point.y)) << c.why << ": " << point.toString();

        for (const auto point : c.misses)
            EXPECT_FALSE (knob.hitTest (point.x, point.y)) << c.why << ": " << point.toString();
    }

    // The shadow margin belongs to the parent, so a click there reaches the tile.
    KnobOnTile tile (std::nullopt, { 0.0, 100.0 }, 100, 60);
    // JUCE's getComponentAt finds nothing in an invisible component, so the tile is made visible
    // first.
    tile.setVisible (true);
    EXPECT_EQ (tile.getComponentAt (5, 30), &tile);
    EXPECT_EQ (tile.getComponentAt (40, 30), &tile.knob);

    // Paints without a knob too.
    KnobOnTile tiny (std::nullopt, { 0.0, 100.0 }, 40, 30);
    const auto image = renderComponent (tiny);
    // In the 40 x 30 case there is neither knob nor ring, so the centre keeps the tile's
    // background within 12.
    EXPECT_TRUE (pixelIsNear (image, 20, 15, Palette::tileBackgroundColour, 12));
}

TEST (RotarySliderQuoralV1, DrawsTheValueArcWithItsTickFromTheOrigin)
{
    const juce::Range<double> shift { -36.0, 36.0 };
    const juce::Range<double> level { 0.0, 100.0 };

    struct Case
    {
        std::optional<double> origin;
        juce::Range<double> range;
        double value;
        std::vector<double> drawnAt;    ///< values whose points on the ring are covered
        std::vector<double> clearAt;    ///< values whose points on the ring are not
        const char* why;
    };

    // With origin 0 on -36..36, the arc runs from twelve o'clock to the value, either way round;
    // with no origin, it starts at the minimum. For example, value 18 covers 4, 9 and 14, but not
    // -9 on the other side of the origin or 27 past the value.
    const std::vector<Case> cases {
        { 0.0, shift, 0.0, {}, { -18.0, -5.0, 5.0, 18.0 }, "band knob at its origin: only the tick, at twelve o'clock" },
        { 0.0, shift, 18.0, { 4.0, 9.0, 14.0 }, { -9.0, 27.0 }, "band knob turned up: the arc from the top clockwise" },
        { 0.0, shift, -18.0, { -4.0, -9.0, -14.0 }, { 9.0, -27.0 }, "band knob turned down: the arc anticlockwise" },
        { std::nullopt, level, 0.0, {}, { 10.0, 50.0, 90.0 }, "no origin, at the minimum: only the tick, lower left" },
        { std::nullopt, level, 50.0, { 5.0, 25.0, 45.0 }, { 60.0, 90.0 }, "no origin: the arc from the minimum" },
        { std::nullopt, level, 100.0, { 5.0, 50.0, 95.0 }, {}, "at the maximum: the whole arc" },
    };

    for (const auto& c : cases)
    {
        KnobOnTile tile (c.origin, c.range);
        // The arc is drawn in the thumb colour, so blue marks it.
        tile.knob.setColour (juce::Slider::thumbColourId, blue);
        tile.knob.setValue (c.value, juce::dontSendNotification);
        const auto image = renderComponent (tile);

        for (const auto value : c.drawnAt)
            EXPECT_TRUE (strokeNear (image, tile.ringPoint (angleOf (value, c.range)), blue)) << c.why << ": at " << value;

        for (const auto value : c.clearAt)
            EXPECT_FALSE (strokeNear (image, tile.ringPoint (angleOf (value, c.range)), blue, 60)) << c.why << ": at " << value;

        // The tick: 4 px straight outwards from the value end, with a round end.
        const float valueAngle = angleOf (c.value, c.range);
        // 2 px out from the ring's middle lies on the tick. At 3.5 px the round end covers the box
        // only partly, hence tolerance 60, and 7 px is past it.
        EXPECT_TRUE (strokeNear (image, tile.ringPoint (valueAngle, 2.0f), blue)) << c.why << ": tick";
        EXPECT_TRUE (strokeNear (image, tile.ringPoint (valueAngle, 3.5f), blue, 60)) << c.why << ": tick end";
        EXPECT_FALSE (strokeNear (image, tile.ringPoint (valueAngle, 7.0f), blue, 60)) << c.why << ": no further";
    }
}

TEST (RotarySliderQuoralV1, DrawsTheArcsPartInTheHighlightRangeInTheRangeColour)
{
    const juce::Range<double> shift { -36.0, 36.0 };
    const juce::Colour light { 0xff8b9399 };
    const juce::Colour dark { 0xff202428 };
    const juce::Colour orange { 0xffff8800 };

    struct Case
    {
        juce::Colour thumb;
        std::optional<juce::Colour> rangeArc;
        juce::Range<double> highlight;
        double value;
        std::vector<double> thumbAt;
        std::vector<double> rangeAt;
        const char* why;
    };

    const juce::Colour black = juce::Colours::black;
    const juce::Colour white = juce::Colours::white;

    // Origin 0 and value 24 throughout. Arc points inside the highlight take the range colour, and
    // the rest take the thumb colour. For example, highlight 12..30 gives the thumb colour at 4
    // and 8 and the range colour at 16 and 20, while 30..36 lies beside the arc and changes
    // nothing.
    const std::vector<Case> cases {
        { light, std::nullopt, { -36.0, 36.0 }, 24.0, {}, { 4.0, 12.0, 20.0 }, "covered: all range colour, black on a light arc" },
        { dark, std::nullopt, { -36.0, 36.0 }, 24.0, {}, { 4.0, 12.0, 20.0 }, "covered: white on a dark arc" },
        { light, orange, { 0.0, 24.0 }, 24.0, {}, { 4.0, 20.0 }, "covered exactly, a range colour of its own" },
        { light, orange, { 12.0, 30.0 }, 24.0, { 4.0, 8.0 }, { 16.0, 20.0 }, "from inside to past the value" },
        { light, orange, { -30.0, 12.0 }, 24.0, { 16.0, 20.0 }, { 4.0, 8.0 }, "from before the origin to inside" },
        { light, orange, { 8.0, 16.0 }, 24.0, { 4.0, 20.0 }, { 12.0 }, "strictly inside" },
        { light, orange, { -16.0, -8.0 }, -24.0, { -4.0, -20.0 }, { -12.0 }, "strictly inside, turned down" },
        { light, orange, { 30.0, 36.0 }, 24.0, { 4.0, 20.0 }, {}, "beside the arc: none of it" },
    };

    for (const auto& c : cases)
    {
        KnobOnTile tile (0.0, shift);
        tile.knob.setColour (juce::Slider::thumbColourId, c.thumb);

        // Left unset in the first two cases, so the knob must choose the range colour itself.
        if (c.rangeArc.has_value())
            tile.knob.setColour (Knob::rangeArcColourId, *c.rangeArc);

        tile.knob.setHighlightRange (c.highlight);
        tile.knob.setValue (c.value, juce::dontSendNotification);
        // The expected range colour is the case's own, else black for the light thumb and white
        // for the dark one.
        const auto rangeColour = c.rangeArc.value_or (c.thumb == light ? black : white);
        const auto image = renderComponent (tile);

        for (const auto value : c.thumbAt)
            EXPECT_TRUE (strokeNear (image, tile.ringPoint (angleOf (value, shift)), c.thumb)) << c.why << ": at " << value;

        for (const auto value : c.rangeAt)
            EXPECT_TRUE (strokeNear (image, tile.ringPoint (angleOf (value, shift)), rangeColour)) << c.why << ": at " << value;
    }
}

TEST (RotarySliderQuoralV1, DrawsATranslucentArcTwiceWhenNothingIsHighlighted)
{
    // With no highlight the arc is drawn a second time in the thumb colour, so an inactive
    // tile's translucent arc shows as dense as an arc whose range colour covers it.
    const auto inactiveArc = Palette::knobArcInactiveColour;
    const juce::Range<double> level { 0.0, 100.0 };
    const float probeAngle = angleOf (50.0, level);

    // At value 0 no arc reaches the probe at 50, so this render gives the pixel beneath the arc.
    KnobOnTile bare (std::nullopt, level);
    bare.knob.setColour (juce::Slider::thumbColourId, inactiveArc);
    bare.knob.setValue (0.0, juce::dontSendNotification);
    const auto probe = bare.ringPoint (probeAngle).toInt();
    const auto underneath = renderComponent (bare).getPixelAt (probe.x, probe.y);

    KnobOnTile drawn (std::nullopt, level);
    drawn.knob.setColour (juce::Slider::thumbColourId, inactiveArc);
    drawn.knob.setValue (100.0, juce::dontSendNotification);
    const auto image = renderComponent (drawn);

    // The expected pixel composes the translucent colour over that background once, then twice.
    const auto once = underneath.overlaidWith (inactiveArc);
    const auto twice = once.overlaidWith (inactiveArc);
    // If one stroke and two were this close, matching `twice` would prove nothing.
    ASSERT_GT (colourDistance (once, twice), 10) << "the probe tells one stroke from two";
    EXPECT_TRUE (pixelIsNear (image, probe.x, probe.y, twice, 3));
}

TEST (RotarySliderQuoralV1, TakesUnsetColoursFromItsParentAndTheThumbColourFromItself)
{
    const juce::Colour orange { 0xffff8800 };
    const juce::Colour green { 0xff00aa44 };

    // Where the background colour is set, if anywhere.
    enum class Holder
    {
        none,
        parent,
        knob,
        knobAndParent
    };

    struct Case
    {
        Holder holder;
        bool withParent;
        juce::Colour expectedFill;
        const char* why;
    };

    const juce::Colour stockWidgetBackground { 0xff263238 }; // JUCE's dark scheme

    const std::vector<Case> cases {
        { Holder::none, true, Palette::sliderBackgroundColour, "the parent's look-and-feel, not the knob's own" },
        { Holder::parent, true, orange, "set on the parent" },
        { Holder::knob, true, green, "set on the knob" },
        { Holder::knobAndParent, true, green, "the knob's own value first" },
        { Holder::none, false, stockWidgetBackground, "no parent: the knob's own look-and-feel" },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (140, 111);
        Knob knob (tileKnobOptions (std::nullopt));
        knob.setBounds (parent.getLocalBounds());

        // Only the last case leaves the knob without a parent.
        if (c.withParent)
            parent.addAndMakeVisible (knob);

        if (c.holder == Holder::parent || c.holder == Holder::knobAndParent)
            parent.setColour (juce::Slider::backgroundColourId, orange);

        if (c.holder == Holder::knob || c.holder == Holder::knobAndParent)
            knob.setColour (juce::Slider::backgroundColourId, green);

        const auto image = renderComponent (knob);
        // (70, 40) lies in the knob face: on 140 x 111 the knob's side is 63, centred at (70,
        // 55.5), so its circle reaches up to y 24.
        EXPECT_TRUE (pixelIsNear (image, 70, 40, c.expectedFill)) << c.why;
    }

    // The thumb colour ignores the parent: without its own value the knob uses its
    // look-and-feel's.
    KnobOnTile tile (std::nullopt);
    // The orange goes on the tile, the knob's parent. Value 100 draws the whole arc, so twelve
    // o'clock at 2 pi lies on it.
    tile.setColour (juce::Slider::thumbColourId, orange);
    tile.knob.setValue (100.0, juce::dontSendNotification);
    const auto image = renderComponent (tile);
    EXPECT_FALSE (strokeNear (image, tile.ringPoint (2.0f * pi), orange, 40));
    EXPECT_TRUE (strokeNear (image, tile.ringPoint (2.0f * pi), tile.knob.getLookAndFeel().findColour (juce::Slider::thumbColourId)));
}

TEST (RotarySliderQuoralV1, PlacesTheTextBoxInsideTheKnobCircle)
{
    struct Case
    {
        int width;
        int height;
        float fontHeight;
        juce::Rectangle<int> expected;
        const char* why;
    };

    // The box is one font height tall and centred on the knob's centre: 55.5 - 11.5 = 44 for the
    // tile knob, with the chord truncated to 58 and centred on x 70. With side 23 and font 23, the
    // chord 11.5 from the centre only touches the circle, so its length is 0.
    const std::vector<Case> cases {
        // side 63: the chord half a font height off the centre is sqrt(63^2 - 23^2) = 58.65 long
        { 140, 111, 23.0f, { 41, 44, 58, 23 }, "a tile knob" },
        { 71, 71, 23.0f, { 36, 24, 0, 23 }, "side 23, font 23: no width" },
        { 60, 61, 23.0f, { 30, 19, 0, 23 }, "side 12, below the font height: no width" },
        { 40, 40, 14.0f, { 20, 13, 0, 14 }, "no knob at all: no width" },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (c.width, c.height);
        Knob knob (tileKnobOptions (std::nullopt));
        knob.textBoxFont = getSharedFonts().knobValueFont.withHeight (c.fontHeight);
        // Called after the font changes and before the bounds are set, as in KnobOnTile.
        knob.lookAndFeelChanged();
        parent.addAndMakeVisible (knob);
        knob.setBounds (parent.getLocalBounds());

        auto* box = knob.getTextBox();
        // The box may be absent, so the test stops here rather than dereference null.
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getBounds(), c.expected) << c.why;
    }
}

TEST (RotarySliderQuoralV1, ShowsItsValueTextInTheColourOfItsRange)
{
    const juce::Colour orange { 0xffff8800 };
    const juce::Colour green { 0xff33cc66 };

    struct Case
    {
        juce::Range<double> highlight;
        std::optional<juce::Colour> rangeText;
        std::optional<juce::Colour> onParent;
        std::optional<juce::Colour> onKnob;
        double value;
        juce::Colour expected;
        const char* why;
    };

    // Highlight 40..60 takes in 40 but not 60, so the range text colour applies from the range's
    // start up to, not at, its end. Without it, the text colour comes from the knob, else the
    // parent, else the interface's default.
    const std::vector<Case> cases {
        { {}, std::nullopt, std::nullopt, std::nullopt, 50.0, Palette::foregroundDimColour, "the interface's text colour, through the parent" },
        { {}, std::nullopt, orange, std::nullopt, 50.0, orange, "set on the parent" },
        { {}, std::nullopt, orange, green, 50.0, green, "set on the knob" },
        { { 40.0, 60.0 }, orange, std::nullopt, std::nullopt, 50.0, orange, "inside the range" },
        { { 40.0, 60.0 }, orange, std::nullopt, std::nullopt, 40.0, orange, "at the range's start" },
        { { 40.0, 60.0 }, orange, std::nullopt, std::nullopt, 60.0, Palette::foregroundDimColour, "at its end: outside" },
        { { 40.0, 60.0 }, std::nullopt, std::nullopt, std::nullopt, 50.0, Palette::foregroundDimColour, "no range text colour" },
    };

    for (const auto& c : cases)
    {
        KnobOnTile tile (std::nullopt);

        if (c.onParent.has_value())
            tile.setColour (juce::Slider::textBoxTextColourId, *c.onParent);

        if (c.onKnob.has_value())
            tile.knob.setColour (juce::Slider::textBoxTextColourId, *c.onKnob);

        if (c.rangeText.has_value())
            tile.knob.setColour (Knob::rangeTextColourId, *c.rangeText);

        tile.knob.setHighlightRange (c.highlight);
        tile.knob.lookAndFeelChanged(); // a parent colour reaches the box when it is rebuilt

        // Reaching the value through a change: the text colour follows it.
        tile.knob.setValue (c.value == 0.0 ? 1.0 : 0.0, juce::sendNotificationSync);
        tile.knob.setValue (c.value, juce::sendNotificationSync);

        auto* box = tile.knob.getTextBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), tile.knob.getTextFromValue (c.value)) << c.why;
        box->setAlpha (1.0f); // the hover fade's business, tested below

        const auto image = renderComponent (tile);
        // Some pixel inside the box, where the glyphs are drawn, must be within 4 of the expected
        // colour.
        EXPECT_TRUE (regionContains (image, box->getBounds(), c.expected, 4)) << c.why;
    }
}

TEST (RotarySliderQuoralV1, SharesOneLookAndFeelWhileAnyKnobLives)
{
    // A colour id that nothing else sets marks the instance. (A weak reference would tell its
    // death more directly, but JUCE asserts when a look-and-feel dies with one outstanding.)
    constexpr int markerId = 0x7ffff00;
    const juce::Colour marker { 0xff123456 };

    {
        Knob first (tileKnobOptions (std::nullopt));
        first.getLookAndFeel().setColour (markerId, marker);

        auto second = std::make_unique<Knob> (tileKnobOptions (0.0));
        // A knob with a different arc origin still gets the very same instance.
        EXPECT_EQ (&first.getLookAndFeel(), &second->getLookAndFeel());
        // Destroying the second knob leaves the first one alive, and the instance with it.
        second.reset();

        const Knob third (tileKnobOptions (std::nullopt));
        EXPECT_TRUE (third.getLookAndFeel().isColourSpecified (markerId)) << "alive while one knob holds it";
    }

    // No knob exists after the scope closes. The new knob gets a fresh Knob::LookAndFeel,
    // recognised by the missing marker.
    const Knob later (tileKnobOptions (std::nullopt));
    EXPECT_NE (dynamic_cast<Knob::LookAndFeel*> (&later.getLookAndFeel()), nullptr);
    EXPECT_FALSE (later.getLookAndFeel().isColourSpecified (markerId)) << "gone with the last knob: a new one";
}

TEST (RotarySliderQuoralV1, TurnsWhenDraggedOnItsTextAndOpensAnEditorOnADoubleClickThere)
{
    KnobOnTile tile (std::nullopt);
    tile.knob.setValue (50.0, juce::dontSendNotification);
    // The return value of 20 gives the double-click on the ring, further down, something to return
    // to.
    tile.knob.setDoubleClickReturnValue (true, 20.0);
    TestWindow window (tile);

    auto* box = tile.knob.getTextBox();
    ASSERT_NE (box, nullptr);
    // The centre of the text box, in the knob's coordinates, for events sent to the knob.
    const auto onText = box->getBounds().getCentre().toFloat();

    // Drags 40 px upwards while on the text.
    drag (tile.knob, onText, onText.translated (0.0f, -40.0f));
    EXPECT_GT (tile.knob.getValue(), 50.0) << "dragging up on the text turns the knob up";
    EXPECT_FALSE (box->isBeingEdited()) << "a single click opens no editor";

    const double turned = tile.knob.getValue();
    doubleClick (tile.knob, onText);
    // The editor opens asynchronously, so the message loop runs until it shows.
    ASSERT_TRUE (runMessageLoopUntil ([box] { return box->isBeingEdited(); }));
    EXPECT_EQ (tile.knob.getValue(), turned) << "a double-click on the text does not reset";

    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The editor's colours are dim text, white at alpha 0x1a for the selection, the full
    // foreground for the caret, and no focus outline.
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), Palette::foregroundDimColour);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId),
               juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1a)));
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), Palette::foregroundColour);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);

    // The text goes in without notification; Return, pressed with the editor focused, commits it.
    editor->setText ("42", juce::dontSendNotification);
    ASSERT_TRUE (window.giveKeyboardFocusTo (*editor));
    pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([box] { return ! box->isBeingEdited(); })) << "Return closes the editor";
    EXPECT_EQ (tile.knob.getValue(), 42.0) << "the typed value";

    // A double-click on the ring returns to the default, as JUCE's slider does.
    doubleClick (tile.knob, tile.ringPoint (1.5f * pi) - tile.knob.getPosition().toFloat());
    EXPECT_EQ (tile.knob.getValue(), 20.0);

    // Leaves the pointer outside the window when the test ends.
    moveMouseOutOfWindow (tile);
}

// JUCE's slider makes its text box editable on a single click whenever it is enabled again.
TEST (RotarySliderQuoralV1, KeepsItsDoubleClickEntryWhenDisabledAndEnabledAgain)
{
    KnobOnTile tile (std::nullopt);
    tile.knob.setValue (50.0, juce::dontSendNotification);
    TestWindow window (tile);
    // Looks the box up on each call rather than keeping a pointer, so a replaced box is never
    // used.
    const auto onText = [&tile] { return tile.knob.getTextBox()->getBounds().getCentre().toFloat(); };

    tile.knob.setEnabled (false);
    doubleClick (tile.knob, onText());
    // Runs queued messages so that an editor opened by the double-click would show before the
    // check.
    dispatchPendingMessages();
    EXPECT_FALSE (tile.knob.getTextBox()->isBeingEdited()) << "nothing is typed into a disabled knob";

    tile.knob.setEnabled (true);
    // A single click after re-enabling, the case the comment above the test is about.
    click (tile.knob, onText());
    dispatchPendingMessages();
    EXPECT_FALSE (tile.knob.getTextBox()->isBeingEdited()) << "a single click still opens no editor";

    doubleClick (tile.knob, onText());
    EXPECT_TRUE (runMessageLoopUntil ([&tile] { return tile.knob.getTextBox()->isBeingEdited(); })) << "a double-click opens it again";

    moveMouseOutOfWindow (tile);
}

TEST (RotarySliderQuoralV1, FadesItsValueTextInOnHoverAndOutAfterThePointerHasLeft)
{
    // Two knobs side by side, the second watched by the first as the bands tile links them.
    juce::Component panel;
    panel.setSize (300, 111);
    KnobOnTile first (std::nullopt), second (std::nullopt);
    panel.addAndMakeVisible (first);
    panel.addAndMakeVisible (second);
    second.setTopLeftPosition (150, 0);
    // The second knob's area counts as hover for the first knob, not the reverse.
    first.knob.addHoverComponent (second.knob);

    const TestWindow window (panel);
    HandDrivenAnimationClock clock;
    // The text's visibility is read from the text box's alpha.
    const auto alphaOf = [] (Knob& knob) { return knob.getTextBox()->getAlpha(); };
    const auto start = clock.nowMs();

    EXPECT_EQ (alphaOf (first.knob), 0.0f) << "hidden at rest";

    moveMouse (first.knob, { 70.0f, 55.0f });
    clock.settle (panel);
    clock.advanceTo (start + 200.0, panel);
    const float halfway = alphaOf (first.knob);
    EXPECT_GT (halfway, 0.3f);
    EXPECT_LT (halfway, 0.9f);

    clock.advanceTo (start + 400.0, panel);
    EXPECT_EQ (alphaOf (first.knob), 1.0f);
    EXPECT_EQ (alphaOf (second.knob), 0.0f) << "the second knob's text is its own";

    // Onto the watched knob: the first knob's text stays.
    moveMouse (second.knob, { 70.0f, 55.0f });
    clock.settle (panel);
    // The text stays at 1 long after any fade would have finished, so hovering the watched knob
    // keeps it in rather than merely delaying the fade.
    clock.advanceTo (start + 3000.0, panel);
    EXPECT_EQ (alphaOf (first.knob), 1.0f);
    EXPECT_EQ (alphaOf (second.knob), 1.0f);

    // A rebuilt text box starts as visible as the old one.
    first.knob.setColour (juce::Slider::thumbColourId, blue);
    EXPECT_EQ (alphaOf (first.knob), 1.0f);

    // The pointer leaves at 3000 ms. The text stays fully in up to 3999 ms, is partly faded at
    // 4200 ms and is gone by 4400 ms.
    moveMouseOutOfWindow (panel);
    clock.settle (panel);
    clock.advanceTo (start + 3999.0, panel);
    EXPECT_EQ (alphaOf (first.knob), 1.0f) << "kept for a second after the pointer has left";
    clock.advanceTo (start + 4000.0, panel);

    clock.advanceTo (start + 4200.0, panel);
    const float fading = alphaOf (first.knob);
    EXPECT_GT (fading, 0.0f);
    EXPECT_LT (fading, 0.5f);

    clock.advanceTo (start + 4400.0, panel);
    EXPECT_EQ (alphaOf (first.knob), 0.0f);
    // The second knob's text, which came in through its own hover, fades on the same timeline.
    EXPECT_EQ (alphaOf (second.knob), 0.0f);

    // Unlinked: hovering the second knob leaves the first one's text hidden.
    first.knob.removeHoverComponent (second.knob);
    // Unlinking takes effect at once: hovering the second knob no longer brings in the first.
    moveMouse (second.knob, { 70.0f, 55.0f });
    clock.settle (panel);
    clock.advanceTo (start + 5000.0, panel);
    EXPECT_EQ (alphaOf (first.knob), 0.0f);
    EXPECT_EQ (alphaOf (second.knob), 1.0f);
    moveMouseOutOfWindow (panel);
}

TEST (RotarySliderQuoralV1, KeepsItsTextWhileItIsEditedAndLetsItFadeOnceTheEditorHasGone)
{
    enum class Ending
    {
        returnKey,
        colourChange,
        newParent
    };

    struct Case
    {
        Ending ending;
        const char* why;
    };

    // The last two end the edit by rebuilding the text box, as a tile that greys out while
    // a value is typed does; JUCE's label then destroys its editor without telling anyone.
    const std::vector<Case> cases {
        { Ending::returnKey, "the editor closed by Return" },
        { Ending::colourChange, "the text box rebuilt by a colour change" },
        { Ending::newParent, "the text box rebuilt by a move to another parent" },
    };

    for (const auto& c : cases)
    {
        // Labels each case's failures.
        SCOPED_TRACE (c.why);

        juce::Component panel;
        panel.setSize (300, 111);
        KnobOnTile tile (std::nullopt);
        juce::Component otherParent;
        // Sits beside the tile in the panel; only the newParent ending uses it.
        otherParent.setBounds (150, 0, 140, 111);
        panel.addAndMakeVisible (tile);
        panel.addAndMakeVisible (otherParent);
        tile.knob.setValue (50.0, juce::dontSendNotification);

        TestWindow window (panel);
        HandDrivenAnimationClock clock;
        const auto start = clock.nowMs();

        // Kept for the Return ending. The alpha checks call getTextBox again because the other two
        // endings replace the box.
        auto* box = tile.knob.getTextBox();
        const auto onText = box->getBounds().getCentre().toFloat();
        moveMouse (tile.knob, onText);
        clock.settle (panel);
        // The text is fully in before the edit begins.
        clock.advanceTo (start + 400.0, panel);

        doubleClick (tile.knob, onText);
        ASSERT_TRUE (runMessageLoopUntil ([box] { return box->isBeingEdited(); }));

        moveMouseOutOfWindow (panel);
        // At 3000 ms the pointer has been gone a while, yet the text must still be in because it
        // is being edited.
        clock.advanceTo (start + 3000.0, panel);
        EXPECT_EQ (tile.knob.getTextBox()->getAlpha(), 1.0f) << "visible while typing, pointer gone";

        switch (c.ending)
        {
            case Ending::returnKey:
                ASSERT_TRUE (window.giveKeyboardFocusTo (*box->getCurrentTextEditor()));
                pressKey (*box, juce::KeyPress (juce::KeyPress::returnKey));
                ASSERT_TRUE (runMessageLoopUntil ([box] { return ! box->isBeingEdited(); }));
                break;
            case Ending::colourChange:
                tile.knob.setColour (juce::Slider::thumbColourId, Palette::knobArcInactiveColour);
                break;
            case Ending::newParent:
                otherParent.addAndMakeVisible (tile.knob);
                break;
        }

        // Whichever way the edit ended, the animator no longer holds the text in.
        EXPECT_FALSE (tile.knob.getHoverAnimator().isKeptEasedIn());
        clock.settle (panel);
        // The edit ends at 3000 ms, so the pause holds through 4000 ms and the fade is done by
        // 4400 ms, as in the hover test.
        clock.advanceTo (start + 4000.0, panel);
        EXPECT_EQ (tile.knob.getTextBox()->getAlpha(), 1.0f) << "still in during the pause";
        clock.advanceTo (start + 4400.0, panel);
        EXPECT_EQ (tile.knob.getTextBox()->getAlpha(), 0.0f) << "faded out after the pause";
    }
}

TEST (RotarySliderQuoralV1, CanBeDestroyedWhileItsValueIsBeingTyped)
{
    juce::Component panel;
    panel.setSize (140, 111);
    auto tile = std::make_unique<KnobOnTile> (std::nullopt);
    panel.addAndMakeVisible (*tile);
    const TestWindow window (panel);

    auto* box = tile->knob.getTextBox();
    doubleClick (tile->knob, box->getBounds().getCentre().toFloat());
    ASSERT_TRUE (runMessageLoopUntil ([box] { return box->isBeingEdited(); }));

    // Destroys the knob with its editor open, then runs the pending messages and moves the pointer
    // with the knob gone.
    tile.reset();
    dispatchPendingMessages();
    moveMouseOutOfWindow (panel);
}
