// The shared look-and-feel: typeface slots, the shared instance's lifetime, its colours, and
// the tooltip's placement and drawing.

#include "ComponentImage.h"
#include "GuiTestEnvironment.h"
#include "PixelProbe.h"

#include <EmbeddedResources.h>
#include <Palette.h>
#include <QuoralLookAndFeel.h>
#include <SharedFonts.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

/// Bytes that no font loader accepts.
const char notAFont[] = "this is not a TrueType file";

// Tests the shared look-and-feel by building it from the embedded font files and checking what it
// reports back. These reports cover which typeface slot a font name and style resolve to, which
// slots load, what stands in for a slot left empty, how long the shared instance lives, which
// colours it sets, and where and how it places and draws a tooltip. fontFilesWithout feeds the
// constructor that takes a file array, so that chosen slots hold bytes no loader accepts.
// tooltipTextWidth gives the text width that the tooltip tests add their fixed padding to when
// they work out expected bounds.
std::array<EmbeddedFontFile, numTypefaceSlots> fontFilesWithout (std::initializer_list<TypefaceSlot> brokenSlots)
{
    // The `auto` copy is a local array, so overwriting entries below leaves the embedded table
    // untouched for every other test.
    auto files = getEmbeddedFontFiles();

    // A slot's enum value is its index into the file array. Naming a slot twice just writes the
    // same broken file twice.
    for (const auto slot : brokenSlots)
        files[static_cast<std::size_t> (slot)] = { notAFont, sizeof (notAFont) };

    return files;
}

// Rounds up to a whole pixel because the tooltip bounds are integers; a measured 151.2 becomes
// 152, and the tests then expect a box 152 + 38 = 190 wide.
int tooltipTextWidth (const juce::String& line)
{
    return static_cast<int> (std::ceil (getStringWidth (getSharedFonts().tooltipFont, line)));
}

} // namespace

TEST (QuoralLookAndFeel, ResolvesEveryNameAndStyleToItsTypefaceSlot)
{
    struct Case
    {
        juce::String name;
        juce::String style;
        TypefaceSlot slot;
    };

    const auto genericSans = juce::Font::getDefaultSansSerifFontName();
    // Per these cases, the family must match exactly and case-sensitively ("red hat display 600"
    // and "Red Hat Display 600 " fall elsewhere). "Italic" or "Oblique" as a separate word of the
    // style picks the italic Nunito slot, but "Italics" and "BoldItalic" do not. Red Hat families
    // ignore the style, and unknown families fall to Nunito.
    const std::vector<Case> cases {
        { "Nunito Sans", "Regular", TypefaceSlot::nunitoSansRegular },
        { "Nunito Sans", "Bold Italic", TypefaceSlot::nunitoSansItalic },
        { "Nunito Sans", "italic", TypefaceSlot::nunitoSansItalic },
        { "Nunito Sans", "Oblique", TypefaceSlot::nunitoSansItalic },
        { "Nunito Sans", "Light-Oblique", TypefaceSlot::nunitoSansItalic },
        { "Nunito Sans", "Italics", TypefaceSlot::nunitoSansRegular },
        { "Nunito Sans", "BoldItalic", TypefaceSlot::nunitoSansRegular },
        { genericSans, "Regular", TypefaceSlot::nunitoSansRegular },
        { genericSans, "Italic", TypefaceSlot::nunitoSansItalic },
        { "Some Other Face", "Regular", TypefaceSlot::nunitoSansRegular },
        { "Red Hat Display", "Regular", TypefaceSlot::redHatDisplay },
        { "Red Hat Display", "Italic", TypefaceSlot::redHatDisplay },
        { "Red Hat Display 500", "Regular", TypefaceSlot::redHatDisplay },
        { "Red Hat Display 600 ", "Regular", TypefaceSlot::redHatDisplay },
        { "Red Hat Display 600", "Regular", TypefaceSlot::redHatDisplay600 },
        { "Red Hat Display 600", "Italic", TypefaceSlot::redHatDisplay600 },
        { "Red Hat Display 400", "Regular", TypefaceSlot::redHatDisplay400 },
        { "red hat display 600", "Regular", TypefaceSlot::nunitoSansRegular },
        { "red hat display 600", "Italic", TypefaceSlot::nunitoSansItalic },
    };

    QuoralLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        // The style is set on the font as well, so the instance's lookup sees the same name and
        // style as the static resolver, and the two checks must agree.
        const auto font = juce::Font (c.name, 18.0f, juce::Font::plain).withTypefaceStyle (c.style);
        const auto what = "'" + c.name + "' / '" + c.style + "'";

        EXPECT_EQ (QuoralLookAndFeel::typefaceSlotFor (c.name, c.style), c.slot) << what;
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), lookAndFeel.getTypefaceInSlot (c.slot)) << what;
    }
}

TEST (QuoralLookAndFeel, LoadsEveryEmbeddedFontFile)
{
    struct Case
    {
        TypefaceSlot slot;
        const char* family;
        const char* style;
    };

    const std::vector<Case> cases {
        { TypefaceSlot::nunitoSansRegular, "Nunito Sans", "Regular" },
        { TypefaceSlot::nunitoSansItalic, "Nunito Sans", "Italic" },
        { TypefaceSlot::redHatDisplay, "Red Hat Display", "Regular" },
        { TypefaceSlot::redHatDisplay600, "Red Hat Display", "SemiBold" },
        { TypefaceSlot::redHatDisplay400, "Red Hat Display", "Regular" },
    };

    const auto files = getEmbeddedFontFiles();
    QuoralLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        const auto& file = files[static_cast<std::size_t> (c.slot)];
        // At least 12 bytes are required before the four-byte signature below is read, so the
        // comparison stays inside the file.
        ASSERT_GT (file.sizeInBytes, 12u) << c.family << " " << c.style;

        const auto* bytes = static_cast<const unsigned char*> (file.data);
        EXPECT_EQ (std::memcmp (bytes, "\x00\x01\x00\x00", 4), 0) << "a TrueType outline font";

        // Each slot must hold a typeface whose reported family and style match the table, not
        // merely any loaded face.
        const auto typeface = lookAndFeel.getTypefaceInSlot (c.slot);
        ASSERT_NE (typeface, nullptr) << c.family << " " << c.style;
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
    }

    EXPECT_EQ (files[2].data, files[4].data) << "both Red Hat Display 400 slots share one file";
    // Equal data pointers but distinct typefaces show that each slot parses its own typeface from
    // the shared bytes.
    EXPECT_NE (lookAndFeel.getTypefaceInSlot (TypefaceSlot::redHatDisplay),
               lookAndFeel.getTypefaceInSlot (TypefaceSlot::redHatDisplay400)) << "but hold typefaces of their own";
}

TEST (QuoralLookAndFeel, LeavesTheSlotOfAnUnreadableFontFileEmpty)
{
    const auto real = getEmbeddedFontFiles()[0];
    // A null pointer with size zero, foreign bytes, and two truncations of a real font each have
    // to leave the slot empty rather than half-loaded.
    const std::vector<std::pair<const char*, EmbeddedFontFile>> unreadable {
        { "no data", { nullptr, 0 } },
        { "not a font", { notAFont, sizeof (notAFont) } },
        { "the first 200 bytes of a real font", { real.data, 200 } },
        { "the first half of a real font", { real.data, real.sizeInBytes / 2 } },
    };

    for (const auto& [what, file] : unreadable)
    {
        auto files = getEmbeddedFontFiles();
        // Only the 600 slot is broken in each round. The neighbouring check then shows that one
        // unreadable file does not stop the other slots from loading.
        files[static_cast<std::size_t> (TypefaceSlot::redHatDisplay600)] = file;

        const QuoralLookAndFeel lookAndFeel (files);
        EXPECT_EQ (lookAndFeel.getTypefaceInSlot (TypefaceSlot::redHatDisplay600), nullptr) << what;
        EXPECT_NE (lookAndFeel.getTypefaceInSlot (TypefaceSlot::redHatDisplay), nullptr) << what;
    }
}

TEST (QuoralLookAndFeel, NeverReturnsAnEmptyTypeface)
{
    // JUCE dereferences what the default look-and-feel answers for a font.
    QuoralLookAndFeel without600 (fontFilesWithout ({ TypefaceSlot::redHatDisplay600 }));

    // With the 600 slot empty, its family resolves to the Nunito Sans regular slot instead of
    // returning null.
    const auto standIn = without600.getTypefaceForFont (juce::Font ("Red Hat Display 600", 20.0f, juce::Font::plain));
    ASSERT_NE (standIn, nullptr);
    EXPECT_EQ (standIn, without600.getTypefaceInSlot (TypefaceSlot::nunitoSansRegular)) << "slot 0 stands in";

    // Every slot is broken, so no embedded typeface remains to stand in.
    QuoralLookAndFeel withNothing (fontFilesWithout ({ TypefaceSlot::nunitoSansRegular, TypefaceSlot::nunitoSansItalic,
                                                       TypefaceSlot::redHatDisplay, TypefaceSlot::redHatDisplay600,
                                                       TypefaceSlot::redHatDisplay400 }));

    for (const auto* name : { "Nunito Sans", "Red Hat Display", "Red Hat Display 600", "Red Hat Display 400" })
    {
        // Each family, including ones with their own slot, must still get a face; a positive
        // ascent shows the face has real metrics.
        const auto fallback = withNothing.getTypefaceForFont (juce::Font (name, 18.0f, juce::Font::plain));
        ASSERT_NE (fallback, nullptr) << name;
        EXPECT_GT (fallback->getAscent(), 0.0f) << name << ": JUCE's own default face, with glyphs";
    }
}

TEST (QuoralLookAndFeel, IsSharedWhileHeldAndGoneAfterTheLastHolder)
{
    std::weak_ptr<QuoralLookAndFeel> observer;
    {
        // The expiry checks below need the two local pointers to be the only holders. The guard is
        // scoped to this block so that the harness's look-and-feel is the default again by the
        // final check.
        const ScopedHarnessLookAndFeelRelease noHarnessShare;

        auto first = QuoralLookAndFeel::getSharedInstance();
        auto second = QuoralLookAndFeel::getSharedInstance();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first, second) << "two editors share one instance";

        observer = first;
        first.reset();
        EXPECT_FALSE (observer.expired()) << "the other holder keeps it";

        second.reset();
        EXPECT_TRUE (observer.expired()) << "gone with its last holder";

        // Asking again after the last holder is gone creates a fresh instance. The weak pointer
        // staying expired shows the old object was not revived.
        const auto reopened = QuoralLookAndFeel::getSharedInstance();
        ASSERT_NE (reopened, nullptr);
        EXPECT_TRUE (observer.expired()) << "a new instance, the old one stays gone";
    }

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), harnessLookAndFeel().get());
}

TEST (QuoralLookAndFeel, SetsThePluginsColoursOverTheDarkScheme)
{
    // Values are ARGB. A zero alpha on the outlines means they are fully transparent, so no
    // outline is drawn.
    const std::vector<std::pair<int, juce::uint32>> colours {
        { juce::TextEditor::backgroundColourId, 0xff666666 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0x33ffffff },
        { juce::CaretComponent::caretColourId, 0xffa2abb2 },
        { juce::Slider::backgroundColourId, 0xff3b3e3f },
        { juce::Slider::textBoxTextColourId, 0xff80878c },
        { juce::Slider::textBoxHighlightColourId, 0x1affffff },
        { juce::TextButton::textColourOnId, 0xffffffff }, // the dark scheme's, kept
    };

    const QuoralLookAndFeel lookAndFeel;

    // The id is printed in hex so that a failure names which colour id differs.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (argb)) << juce::String::toHexString (id);
}

TEST (QuoralLookAndFeel, PlacesTooltipsAwayFromTheAreasCentre)
{
    const juce::String tip ("Links the low and high shifts.");
    const int textWidth = tooltipTextWidth (tip);
    // Width is text width plus 38 and height is 18 per line plus 22. Placement, per the cases: if
    // the mouse is at or left of the area's centre the box starts 12 to its right, otherwise it
    // ends 12 to its left. Vertically, at or above the centre it starts 6 below, otherwise it ends
    // 6 above. For example, the editor's centre is (456, 300), so a mouse at (100, 100) gives
    // (124, 106).
    const int width = textWidth + 38;
    const int height = 18 + 22;

    struct Case
    {
        juce::Point<int> mouse;
        juce::Rectangle<int> area;
        juce::Rectangle<int> expected;
        const char* why;
    };

    const juce::Rectangle<int> editor { 0, 0, 912, 600 };
    const juce::Rectangle<int> offset { 100, 50, 400, 300 };
    // In the offset area the centre is (100 + 200, 50 + 150) = (300, 200), so (120, 60) is left
    // and above and gives (144, 66). In the 30-pixel-high area the box is cut to 30 high and
    // pinned to y 0.
    const std::vector<Case> cases {
        { { 100, 100 }, editor, { 124, 106, width, height }, "left of and above the centre: right and below" },
        { { 800, 500 }, editor, { 800 - 12 - width, 500 - 6 - height, width, height }, "right and below: left and above" },
        { { 456, 300 }, editor, { 480, 306, width, height }, "exactly at the centre counts as left and above" },
        { { 457, 301 }, editor, { 457 - 12 - width, 301 - 6 - height, width, height }, "one pixel past the centre" },
        { { 800, 100 }, editor, { 800 - 12 - width, 106, width, height }, "right and above" },
        { { 120, 60 }, offset, { 144, 66, width, height }, "an area that does not start at the origin" },
        { { 490, 340 }, offset, { 490 - 12 - width, 340 - 6 - height, width, height }, "its centre is (300, 200)" },
        { { 5, 590 }, editor, { 29, 590 - 6 - height, width, height }, "near the bottom-left corner" },
        { { 890, 5 }, editor, { 890 - 12 - width, 11, width, height }, "near the top-right corner" },
        { { 895, 595 }, { 0, 0, 912, 30 }, { 895 - 12 - width, 0, width, 30 }, "a low area: shrunk to its height, at its top" },
    };

    QuoralLookAndFeel lookAndFeel;

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, c.mouse, c.area), c.expected) << c.why;
}

TEST (QuoralLookAndFeel, SizesTooltipsByLinesAndClampsWideOnes)
{
    QuoralLookAndFeel lookAndFeel;
    const juce::Rectangle<int> editor { 0, 0, 912, 600 };
    const juce::Point<int> mouse { 100, 100 };

    const auto threeLines = lookAndFeel.getTooltipBounds ("Power\nSolo\nLink", mouse, editor);
    // Three lines give 3 × 18 + 22 = 76, and the width follows the widest line, not the sum.
    EXPECT_EQ (threeLines.getHeight(), 3 * 18 + 22);
    EXPECT_EQ (threeLines.getWidth(), std::max ({ tooltipTextWidth ("Power"), tooltipTextWidth ("Solo"), tooltipTextWidth ("Link") }) + 38);

    // "Power\n" counts as two lines, 2 × 18 + 22 = 58, and the mixed-ending text as three, 76.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Power\n", mouse, editor).getHeight(), 58) << "a final line break starts an empty line";
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Power\r\nSolo\rLink", mouse, editor).getHeight(), 76) << "CR LF and a lone CR end lines too";
    // An empty tip counts as no lines and no text width, leaving only the padding: 38 by 22 at the
    // usual right-and-below offset.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ({}, mouse, editor), juce::Rectangle<int> (124, 106, 38, 22));

    // Eight repeats are needed so the text alone overflows the 912-pixel area, which the assertion
    // confirms before relying on it.
    const auto wideTip = juce::String::repeatedString ("Shift band in a range of 36 semi-tones. ", 8);
    ASSERT_GT (tooltipTextWidth (wideTip) + 38, editor.getWidth());

    // Whichever side of the centre the mouse is on, an overwide box is clamped to the full area
    // width from its left edge.
    for (const auto position : { juce::Point<int> { 100, 100 }, juce::Point<int> { 800, 500 } })
    {
        const auto bounds = lookAndFeel.getTooltipBounds (wideTip, position, editor);
        EXPECT_EQ (bounds.getX(), 0) << "starts at the area's left edge";
        EXPECT_EQ (bounds.getWidth(), 912) << "as wide as the area";
    }
}

TEST (QuoralLookAndFeel, DrawsTheTooltipBoxInsideItsShadow)
{
    QuoralLookAndFeel lookAndFeel;
    const juce::String tip ("Shift band");
    const auto bounds = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 912, 600 });

    // The image starts cleared to transparent, so the shadow's alpha can be measured against
    // nothing.
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    // The box: (7, 0) to (w - 3, h - 10); outline one pixel inside it.
    const auto box = juce::Rectangle<int> (7, 0, bounds.getWidth() - 10, bounds.getHeight() - 10);
    const auto outline = Palette::foregroundDimColour;

    EXPECT_TRUE (pixelIsNear (image, box.getX(), box.getCentreY(), outline));
    EXPECT_TRUE (pixelIsNear (image, box.getRight() - 1, box.getCentreY(), outline));
    EXPECT_TRUE (pixelIsNear (image, box.getCentreX(), 0, outline));
    EXPECT_TRUE (pixelIsNear (image, box.getCentreX(), box.getBottom() - 1, outline));
    // A strip one pixel inside the outline's top-left is sampled, so the outline itself is not
    // part of it.
    EXPECT_TRUE (regionIsNear (image, { box.getX() + 1, 1, 8, 3 }, Palette::tooltipBackgroundColour));

    // The black shadow is offset 5 down and 2 left: deep below the box, faint at its right.
    const auto below = image.getPixelAt (box.getCentreX(), box.getBottom() + 3);
    const auto right = image.getPixelAt (bounds.getWidth() - 1, box.getCentreY());
    const auto left = image.getPixelAt (box.getX() - 3, box.getCentreY());
    EXPECT_GT (below.getAlpha(), 0x40);
    EXPECT_LE (below.getRed(), 2);
    // Because the shadow is shifted left, only a faint edge shows at the right, well under half
    // the depth below the box.
    EXPECT_LT (right.getAlpha(), below.getAlpha() / 2);
    EXPECT_GT (left.getAlpha(), right.getAlpha());

    // The text is the bright foreground, centred in the box.
    const auto inside = image.getClippedImage (box.reduced (1));
    const auto ink = boundsOfPixelsUnlike (inside, Palette::tooltipBackgroundColour, 8);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (regionContains (inside, ink, Palette::foregroundColour, 12));
    // Small tolerances allow for antialiased glyph edges and the text's vertical placement within
    // the box.
    EXPECT_NEAR (ink.getCentreX(), inside.getWidth() / 2, 2);
    EXPECT_NEAR (ink.getCentreY(), inside.getHeight() / 2, 3);
    // The ink's width should match the rounded text width from tooltipTextWidth within a few
    // pixels.
    EXPECT_NEAR (ink.getWidth(), tooltipTextWidth (tip), 3);
}
