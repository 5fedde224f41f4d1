// Icons: parsing and colouring SVG, recolouring drawable trees, placing icons, the icon
// component, and the embedded icon documents.

#include "ComponentImage.h"
#include "PixelProbe.h"
#include "TestIcons.h"

#include <EmbeddedResources.h>
#include <Icon.h>
#include <IconComponent.h>
#include <Palette.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Depth-first, parent before children and children in order, so shapes[0] is the first shape the
// SVG lists; children that are not Drawables are skipped. The pointers are owned by the tree and
// valid only while it lives.
std::vector<juce::DrawableShape*> shapesOf (juce::Drawable& drawable)
{
    std::vector<juce::DrawableShape*> shapes;

    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
        shapes.push_back (shape);

    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
            for (auto* shape : shapesOf (*childDrawable))
                shapes.push_back (shape);

    return shapes;
}

// Only the width and height of imageSize are used; area may lie anywhere inside the image, and the
// image starts cleared so untouched pixels are transparent black.
juce::Image drawIcon (Icon& icon, juce::RectanglePlacement placement, juce::Rectangle<float> area, juce::Rectangle<int> imageSize)
{
    juce::Image image (juce::Image::ARGB, imageSize.getWidth(), imageSize.getHeight(), true);
    juce::Graphics g (image);
    drawIconWithin (icon, g, placement, area);
    return image;
}

// Without doNotResize the picture is scaled to fit the area, keeping its aspect ratio; naturalSize
// keeps the picture's own size times the icon's scale.
const juce::RectanglePlacement scaledToFit { juce::RectanglePlacement::centred };
const juce::RectanglePlacement naturalSize { juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize };

} // namespace

TEST (Icon, FromSvgParsesAndOptionallyColours)
{
    // A null pointer, an empty string and XML whose root is not svg all give an icon without a
    // drawable.
    EXPECT_EQ (Icon::fromSvg (nullptr).drawable, nullptr);
    EXPECT_EQ (Icon::fromSvg ("").drawable, nullptr);
    EXPECT_EQ (Icon::fromSvg ("<html/>").drawable, nullptr);

    auto own = Icon::fromSvg (squareAndFrameSvg);
    ASSERT_NE (own.drawable, nullptr);
    // A freshly parsed icon has scale 1.
    EXPECT_FLOAT_EQ (own.scale, 1.0f);

    // The colour argument recolours both fills and strokes of the parsed tree.
    auto coloured = Icon::fromSvg (squareAndFrameSvg, juce::Colours::orange);
    const auto ownImage = drawIcon (own, naturalSize, { 0, 0, 20, 20 }, { 20, 20 });
    const auto colouredImage = drawIcon (coloured, naturalSize, { 0, 0, 20, 20 }, { 20, 20 });

    EXPECT_TRUE (pixelIsNear (ownImage, 10, 10, juce::Colour (0xff00ff00)));
    EXPECT_TRUE (pixelIsNear (ownImage, 2, 10, juce::Colour (0xff0000ff)));
    EXPECT_TRUE (pixelIsNear (colouredImage, 10, 10, juce::Colours::orange));
    EXPECT_TRUE (pixelIsNear (colouredImage, 2, 10, juce::Colours::orange));
    EXPECT_TRUE (pixelIsNear (colouredImage, 5, 10, juce::Colours::transparentBlack)) << "the frame stays unfilled";
}

TEST (RecolourDrawable, RepaintsOnlyVisibleFillsAndStrokes)
{
    struct Case
    {
        juce::Colour fill;
        juce::Colour stroke;
    };

    // Each case recolours the same tree again: invisible parts never come back.
    const std::vector<Case> cases {
        { juce::Colours::red, juce::Colours::yellow },
        { juce::Colours::white, juce::Colours::transparentBlack },
        { juce::Colours::cyan, juce::Colours::magenta },
    };

    auto icon = Icon::fromSvg (squareAndFrameSvg);
    auto shapes = shapesOf (*icon.drawable);
    ASSERT_EQ (shapes.size(), 2u);
    // By shapesOf's order the square comes first and the frame second.
    auto& square = *shapes[0];
    auto& frame = *shapes[1];

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // The second case strokes with transparentBlack, which makes the frame's stroke invisible;
        // from then on the magenta of the third case is never applied to it.
        recolourDrawable (*icon.drawable, cases[i].fill, cases[i].stroke);

        EXPECT_EQ (square.getFill().colour, cases[i].fill) << i;
        EXPECT_TRUE (frame.getFill().isInvisible()) << i << ": fill=\"none\" stays unfilled";
    }

    EXPECT_TRUE (frame.getStrokeFill().isInvisible()) << "made transparent once, it stays transparent";

    const auto image = drawIcon (icon, naturalSize, { 0, 0, 20, 20 }, { 20, 20 });
    EXPECT_TRUE (pixelIsNear (image, 10, 10, juce::Colours::cyan));
    // The frame's stroke was made invisible by the second case and its fill is none, so nothing is
    // drawn at the frame point.
    EXPECT_TRUE (pixelIsNear (image, 2, 10, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIsNear (image, 5, 10, juce::Colours::transparentBlack));
}

TEST (RecolourDrawable, ReachesTextImagesAndGradientsByTheirRules)
{
    // A composite owns (and deletes) its children.
    juce::DrawableComposite root;
    auto* invisibleGradient = new juce::DrawablePath();
    auto* visibleGradient = new juce::DrawablePath();
    auto* text = new juce::DrawableText();
    auto* image = new juce::DrawableImage();

    for (juce::Drawable* child : std::initializer_list<juce::Drawable*> { invisibleGradient, visibleGradient, text, image })
        root.addAndMakeVisible (child);

    // Both stops transparent, so the gradient has no visible part and is left as is.
    invisibleGradient->setFill (juce::ColourGradient (juce::Colours::transparentBlack, 0, 0, juce::Colours::transparentWhite, 10, 0, false));
    // The red stop is opaque, so this gradient counts as visible and is replaced by the plain fill
    // colour.
    visibleGradient->setFill (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::transparentWhite, 10, 0, false));
    text->setColour (juce::Colours::transparentBlack);

    // Orange is the fill colour and purple the stroke colour; text and image overlays take the
    // fill colour.
    recolourDrawable (root, juce::Colours::orange, juce::Colours::purple);

    EXPECT_TRUE (invisibleGradient->getFill().isGradient()) << "a gradient without an opaque stop stays";
    EXPECT_FALSE (visibleGradient->getFill().isGradient());
    EXPECT_EQ (visibleGradient->getFill().colour, juce::Colours::orange);
    EXPECT_EQ (text->getColour(), juce::Colours::orange) << "text is recoloured without a visibility test";
    // The image has no picture set; its overlay colour still takes the fill colour.
    EXPECT_EQ (image->getOverlayColour(), juce::Colours::orange);
}

TEST (DrawIconWithin, PlacesAtNaturalSizeTimesScaleOrScalesToFit)
{
    struct Case
    {
        juce::RectanglePlacement placement;
        float scale;
        juce::Rectangle<int> inked;
        const char* why;
    };

    // Area (20, 20, 10, 10) in a 50 x 50 image; the picture is 20 x 10.
    const std::vector<Case> cases {
        { naturalSize, 2.0f, { 5, 15, 40, 20 }, "natural size times 2: overflows the area evenly about its centre" },
        { naturalSize, 1.0f, { 15, 20, 20, 10 }, "natural size" },
        { juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop
                                    | juce::RectanglePlacement::doNotResize),
          1.0f, { 20, 20, 20, 10 }, "natural size at the area's top-left" },
        { scaledToFit, 2.0f, { 20, 22, 10, 6 }, "scaled to fit: the scale plays no part (5 px high, edges blended)" },
        { juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit), 1.0f, { 20, 20, 10, 10 }, "stretched" },
    };

    for (const auto& c : cases)
    {
        auto icon = Icon::fromSvg (rectangleSvg);
        icon.scale = c.scale;
        // The area is 10 x 10 centred at (25, 25). Natural size times 2: 20 x 10 becomes 40 x 20,
        // spanning x 5 to 45 and y 15 to 35, giving (5, 15, 40, 20). Scaled to fit: 20 x 10 fits
        // as 10 x 5 at y 22.5 to 27.5, so blended rows 22 to 27 make a height of 6.
        const auto image = drawIcon (icon, c.placement, { 20, 20, 10, 10 }, { 50, 50 });
        EXPECT_EQ (boundsOfPixelsUnlike (image, juce::Colours::transparentBlack, 0), c.inked) << c.why;
    }

    // A default Icon has no drawable and draws nothing.
    Icon empty;
    const auto nothing = drawIcon (empty, scaledToFit, { 0, 0, 10, 10 }, { 10, 10 });
    EXPECT_TRUE (boundsOfPixelsUnlike (nothing, juce::Colours::transparentBlack, 0).isEmpty());

    auto icon = Icon::fromSvg (rectangleSvg);
    // A zero-width area draws nothing even with scaledToFit.
    const auto emptyArea = drawIcon (icon, scaledToFit, { 5, 5, 0, 10 }, { 10, 10 });
    EXPECT_TRUE (boundsOfPixelsUnlike (emptyArea, juce::Colours::transparentBlack, 0).isEmpty());
}

TEST (Icon, CopiesAreDeep)
{
    auto original = Icon::fromSvg (squareAndFrameSvg);
    original.scale = 1.5f;

    // Copy construction clones the drawable and keeps the scale.
    auto copy = original;
    EXPECT_FLOAT_EQ (copy.scale, 1.5f);
    ASSERT_NE (copy.drawable, nullptr);
    EXPECT_NE (copy.drawable.get(), original.drawable.get());

    // Only the copy is recoloured; the original's first shape keeps its SVG colour.
    recolourDrawable (*copy.drawable, juce::Colours::red, juce::Colours::red);
    EXPECT_EQ (shapesOf (*original.drawable)[0]->getFill().colour, juce::Colour (0xff00ff00));

    Icon assigned;
    // Copy assignment is deep too: assigned gets a clone carrying the copy's red.
    assigned = copy;
    EXPECT_EQ (shapesOf (*assigned.drawable)[0]->getFill().colour, juce::Colours::red);

    // A moved-to icon still holds a drawable.
    const auto moved = std::move (assigned);
    EXPECT_NE (moved.drawable, nullptr);
}

TEST (IconComponent, DrawsItsIconInItsOwnColoursCentred)
{
    halvex::IconComponent component;
    component.setSize (60, 40);

    const auto blank = renderComponent (component);
    EXPECT_TRUE (boundsOfPixelsUnlike (blank, juce::Colours::transparentBlack, 0).isEmpty()) << "no icon, nothing drawn";

    // False keeps natural size: the 20 x 10 picture centred in 60 x 40 gives (20, 15, 20, 10).
    component.setIcon (Icon::fromSvg (rectangleSvg), false);
    const auto natural = renderComponent (component);
    EXPECT_EQ (boundsOfPixelsUnlike (natural, juce::Colours::transparentBlack, 0), juce::Rectangle<int> (20, 15, 20, 10));
    EXPECT_TRUE (pixelIsNear (natural, 30, 20, juce::Colours::red)) << "never recoloured";

    // True scales to fit: the factors 60 / 20 = 3 and 40 / 10 = 4 take the smaller, 3, so 60 x 30
    // centred vertically gives (0, 5, 60, 30).
    component.setIcon (Icon::fromSvg (rectangleSvg), true);
    const auto fitted = renderComponent (component);
    EXPECT_EQ (boundsOfPixelsUnlike (fitted, juce::Colours::transparentBlack, 0), juce::Rectangle<int> (0, 5, 60, 30));
}

TEST (EmbeddedIcons, ParseWithTheirViewBoxesAndColours)
{
    struct Case
    {
        EmbeddedIcon icon;
        const char* name;
        int width;
        int height;
        // Whether the root svg element has width and height attributes besides its viewBox.
        bool statesItsSize;
        bool strokesOnly; // a closed shape without fill="none" would be filled black by JUCE's parser
        std::vector<juce::Colour> ownColours; // the distinct colours that show, where they show
    };

    // Alpha below ff, so its alpha multiples below compare translucent colours.
    const juce::Colour activeGrey { 0xd098a1a9 };
    const std::vector<Case> cases {
        { EmbeddedIcon::bypass, "bypass", 42, 19, false, true, {} },
        { EmbeddedIcon::about, "about", 10, 18, true, false, {} },
        { EmbeddedIcon::preferences, "preferences", 18, 18, true, false, {} },
        { EmbeddedIcon::solo, "solo", 50, 62, true, true, {} },
        { EmbeddedIcon::wordMark, "word mark", 138, 23, true, false, { juce::Colour (0xffffffff).withMultipliedAlpha (0.6f) } },
        { EmbeddedIcon::sidechainActive, "sidechain, active", 151, 70, true, true, { activeGrey, activeGrey.withMultipliedAlpha (0.3f), activeGrey.withMultipliedAlpha (0.1f) } },
        { EmbeddedIcon::sidechainInactive, "sidechain, inactive", 151, 70, true, true, { juce::Colour (0xff585d61), juce::Colour (0xffa1a2a3).withMultipliedAlpha (0.3f),
                                                                                  juce::Colour (0xffa1a2a3).withMultipliedAlpha (0.1f) } },
        { EmbeddedIcon::makerLogo, "maker logo", 210, 64, true, false, { juce::Colour (0x80ffffff), juce::Colour (0xffffa900) } },
        { EmbeddedIcon::arrowLeft, "arrow left", 6, 10, true, false, {} },
        { EmbeddedIcon::arrowRight, "arrow right", 6, 10, true, false, {} },
        { EmbeddedIcon::arrowDown, "arrow down", 10, 6, true, false, {} },
        { EmbeddedIcon::link, "link", 24, 12, true, false, {} },
        { EmbeddedIcon::noiseActive, "noise, active", 114, 70, true, true, { activeGrey } },
        { EmbeddedIcon::noiseInactive, "noise, inactive", 114, 70, true, true, { juce::Colour (0xff585d61) } },
    };

    // The table must list every embedded icon, so adding one without a case fails here.
    ASSERT_EQ (cases.size(), numEmbeddedIcons);

    for (const auto& c : cases)
    {
        const auto* text = getEmbeddedIconSvg (c.icon);
        ASSERT_NE (text, nullptr) << c.name;

        // Parses only if the root tag is svg; otherwise xml is null.
        const auto xml = juce::parseXMLIfTagMatches (juce::String::fromUTF8 (text), "svg");
        ASSERT_NE (xml, nullptr) << c.name;

        // For example 42 and 19 give "42 19", and the view box must read "0 0 42 19".
        const auto size = juce::String (c.width) + " " + juce::String (c.height);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + size) << c.name;
        EXPECT_EQ (xml->hasAttribute ("width"), c.statesItsSize) << c.name;

        if (c.statesItsSize)
        {
            EXPECT_EQ (xml->getIntAttribute ("width"), c.width) << c.name;
            EXPECT_EQ (xml->getIntAttribute ("height"), c.height) << c.name;
        }

        auto icon = Icon::fromSvg (text);
        ASSERT_NE (icon.drawable, nullptr) << c.name;

        const auto ink = icon.drawable->getDrawableBounds();
        // Ink may pass each view-box edge by at most 0.6 units.
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, static_cast<float> (c.width), static_cast<float> (c.height))
                         .expanded (0.6f).contains (ink))
            << c.name << ": ink " << ink.toString() << " leaves the view box";

        std::vector<juce::Colour> colours;

        // Collects the distinct visible colours in the order first seen, from strokes for
        // stroke-only icons and fills otherwise.
        for (auto* shape : shapesOf (*icon.drawable))
        {
            if (c.strokesOnly)
            {
                EXPECT_TRUE (shape->getFill().isInvisible()) << c.name << ": a shape is filled";
            }

            const auto& shown = c.strokesOnly ? shape->getStrokeFill() : shape->getFill();

            if (! shown.isInvisible() && std::find (colours.begin(), colours.end(), shown.colour) == colours.end())
                colours.push_back (shown.colour);
        }

        // An empty list skips the colour check; only the view box, size attributes, ink and
        // unfilled shapes are tested.
        if (c.ownColours.empty())
            continue;

        // Colours are compared pairwise in order, each within a distance of 1.
        ASSERT_EQ (colours.size(), c.ownColours.size()) << c.name;

        for (std::size_t i = 0; i < colours.size(); ++i)
            EXPECT_LE (colourDistance (colours[i], c.ownColours[i]), 1)
                << c.name << ": " << colours[i].toDisplayString (true) << ", expected " << c.ownColours[i].toDisplayString (true);
    }
}

// The word mark's group opacity is applied to each outline on its own (JUCE's SVG parser hands
// it down to every path), so outlines that overlapped would draw their overlap twice: a bright
// spot in the logo. Drawn enlarged, every pixel is at most as opaque as the group, and nothing
// lies outside the 138 x 23 box.
TEST (EmbeddedIcons, TheWordMarkDrawsEachPixelOnceInsideItsBox)
{
    constexpr int scale = 3;
    auto icon = Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::wordMark));
    ASSERT_NE (icon.drawable, nullptr);

    // The box is 414 x 69; the image adds a 3 px margin on each side, making 420 x 75, so ink past
    // the box lands in pixels that can be checked.
    const juce::Rectangle<int> box (138 * scale, 23 * scale);
    juce::Image image (juce::Image::ARGB, box.getWidth() + 2 * scale, box.getHeight() + 2 * scale, true);

    {
        juce::Graphics g (image);
        // Shifts the origin by the margin so the scaled box starts at (3, 3).
        g.addTransform (juce::AffineTransform::translation (static_cast<float> (scale), static_cast<float> (scale)));
        icon.drawable->draw (g, 1.0f, juce::AffineTransform::scale (static_cast<float> (scale)));
    }

    // 0.6 times 255 is exactly 153, the alpha one layer of the group reaches.
    const auto groupAlpha = juce::roundToInt (0.6f * 255.0f);
    int mostOpaque = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mostOpaque = std::max (mostOpaque, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

    // Two overlapping outlines each drawn at alpha 153 would compound above 153, which this bound
    // catches.
    EXPECT_LE (mostOpaque, groupAlpha + 1) << "an overlap drawn twice";
    EXPECT_GE (mostOpaque, groupAlpha - 1) << "the letters are drawn at the group's opacity";
    EXPECT_TRUE (box.translated (scale, scale).contains (boundsOfPixelsUnlike (image, juce::Colours::transparentBlack, 0)))
        << boundsOfPixelsUnlike (image, juce::Colours::transparentBlack, 0).toString();

    // For a person to look at: the mark as the header shows it, three times enlarged.
    juce::Image onHeader (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (onHeader);
        // The mark is drawn over an opaque header colour so the written image shows what a viewer
        // would see.
        g.fillAll (Palette::lowBandAreaColour);
        g.drawImageAt (image, 0, 0);
    }
    // Writes the picture under the given name for inspection; no assertion reads it.
    writePng (onHeader, "wordmark-3x");
}
