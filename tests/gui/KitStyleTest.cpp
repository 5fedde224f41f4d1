// The palette, the grey-out rule, the power icon, the standard label, the shared fonts and the
// font stand-ins.

#include "GuiTestEnvironment.h"

#include <Palette.h>
#include <SharedFonts.h>
#include <StyleHelpers.h>
#include <compat/FontOptions.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Copied while this file's statics are initialised, as a table of colours in another source
// file would be.
const juce::Colour tileColourSeenAtStaticInitialisation = Palette::tileBackgroundColour;

// Input and expected result as packed ARGB values.
struct GreyOutCase
{
    juce::uint32 input;
    juce::uint32 greyedOut;
    const char* why;
};

} // namespace

// Static storage is zeroed before dynamic initialisation, so if the palette colour were set up
// after this file's statics, the copy would read a zero colour instead of the palette's value.
TEST (Palette, IsReadyForOtherFilesStaticObjects)
{
    EXPECT_EQ (tileColourSeenAtStaticInitialisation, juce::Colour (0xff292b2e));
}

TEST (Palette, TooltipShadowBorderFollowsTheShadow)
{
    EXPECT_EQ (tooltipShadowBorder, juce::BorderSize<int> (0, 7, 10, 3));
    // Radius 4 and offset (6, -1): right 4 + 6 = 10, left 4 - 6 clamped to 0, top 4 + 1 = 5,
    // bottom 4 - 1 = 3, in BorderSize order top, left, bottom, right.
    EXPECT_EQ (borderTakenBy (juce::DropShadow (juce::Colours::black, 4, { 6, -1 })), juce::BorderSize<int> (5, 0, 3, 10));
}

TEST (GreyedOutColour, FollowsTheSinglePrecisionRule)
{
    const std::vector<GreyOutCase> cases {
        { 0xff47a0ff, 0xffb6b6b6, "coloured: 5/7 of the largest component" },
        { 0xffffab5b, 0xffb6b6b6, "coloured: 5/7 of the largest component" },
        { 0xff585d61, 0xff505050, "nearly grey: 5/6" },
        { 0xff80878c, 0xff747474, "nearly grey: 5/6" },
        { 0xffa2abb2, 0xff949494, "nearly grey: 5/6" },
        { 0x998b9399, 0x997f7f7f, "alpha kept" },
        { 0xff666666, 0xff555555, "0.8333333f * 102 is 85.0f; in double it would truncate to 84" },
        { 0xff000000, 0xff000000, "black: no division by zero" },
        { 0x00ffffff, 0x00d4d4d4, "transparent white stays transparent" },
        { 0xff645a5a, 0xff535353, "saturation exactly 0.1 counts as grey" },
        { 0xff645959, 0xff474747, "saturation just above 0.1 counts as coloured" },
    };

    for (const auto& c : cases)
    {
        // Worked examples: 0xff47a0ff has largest component 255, and 255 times 5/7 is 182.1,
        // truncated to b6. 0xff585d61 has largest 97, and 97 times 5/6 is 80.8, giving 50. For
        // 0xff645a5a the saturation (100 - 90) / 100 is exactly 0.1, so 100 times 5/6 gives 83
        // (53).
        EXPECT_EQ (greyedOutColour (juce::Colour (c.input), true), juce::Colour (c.greyedOut))
            << juce::Colour (c.input).toDisplayString (true) << ": " << c.why;
        // With false the colour passes through unchanged.
        EXPECT_EQ (greyedOutColour (juce::Colour (c.input), false), juce::Colour (c.input));
    }
}

TEST (CreateArcIconPath, IsARingOpenAtTheTopWithAStrokeToTheCentre)
{
    const auto drawable = createArcIconPath();
    ASSERT_NE (drawable, nullptr);

    EXPECT_FLOAT_EQ (drawable->getStrokeType().getStrokeThickness(), 1.5f);
    EXPECT_EQ (drawable->getFill().colour, juce::Colours::black);
    EXPECT_EQ (drawable->getStrokeFill().colour, juce::Colours::black);

    std::vector<std::vector<juce::Point<float>>> subPaths;

    // Splits the path into sub-paths at each startNewSubPath; any curve element fails the test.
    for (juce::Path::Iterator it (drawable->getPath()); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            subPaths.push_back ({ { it.x1, it.y1 } });
        else if (it.elementType == juce::Path::Iterator::lineTo)
            subPaths.back().push_back ({ it.x1, it.y1 });
        else
            ASSERT_EQ (it.elementType, juce::Path::Iterator::closePath) << "only straight segments are expected";
    }

    ASSERT_EQ (subPaths.size(), 2u);

    for (const auto& subPath : subPaths)
        for (const auto& p : subPath)
        {
            // Every point lies from 0.75 to 13.25, half of the 1.5 stroke inside a 14 x 14 box, so
            // the stroke stays within it.
            EXPECT_TRUE (p.x >= 0.75f - 1.0e-4f && p.x <= 13.25f + 1.0e-4f) << p.toString();
            EXPECT_TRUE (p.y >= 0.75f - 1.0e-4f && p.y <= 13.25f + 1.0e-4f) << p.toString();
        }

    const auto& ring = subPaths[0];
    // Centre (7, 7), radius 6.25: at 40 degrees x is 7 + 6.25 sin 40 = 11.017 and y is 7 - 6.25
    // cos 40 = 2.212; the end mirrors this at 320 degrees.
    EXPECT_NEAR (ring.front().x, 11.0174227f, 1.0e-4f);
    EXPECT_NEAR (ring.front().y, 2.2122223f, 1.0e-4f);
    EXPECT_NEAR (ring.back().x, 2.9825788f, 1.0e-4f);
    EXPECT_NEAR (ring.back().y, 2.2122211f, 1.0e-4f);

    // Angles clockwise from twelve o'clock, in degrees: the ring runs from 40 to 320, in small
    // steps, so no segment crosses the gap at the top.
    const auto degreesFromTop = [] (juce::Point<float> p) {
        // atan2 (dx, -dy) measures clockwise from straight up, since y grows downward.
        const auto degrees = juce::radiansToDegrees (std::atan2 (p.x - 7.0f, 7.0f - p.y));
        return degrees < 0.0f ? degrees + 360.0f : degrees;
    };

    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        EXPECT_NEAR (ring[i].getDistanceFrom ({ 7.0f, 7.0f }), 6.25f, 1.0e-3f);
        EXPECT_GE (degreesFromTop (ring[i]), 40.0f - 1.0e-3f);
        EXPECT_LE (degreesFromTop (ring[i]), 320.0f + 1.0e-3f);

        if (i > 0)
        {
            // Consecutive ring points differ by under 3 degrees.
            EXPECT_LT (degreesFromTop (ring[i]) - degreesFromTop (ring[i - 1]), 3.0f);
        }
    }

    const std::vector<juce::Point<float>> stroke { { 7.0f, 0.75f }, { 7.0f, 7.0f } };
    // The second sub-path runs from the top of the ring's circle, (7, 0.75), down to the centre.
    EXPECT_EQ (subPaths[1], stroke);
}

TEST (SetupLabel, GivesTheStandardLookOrTheGivenFontAndColour)
{
    juce::Label label;
    label.setBorderSize ({ 3, 3, 3, 3 });
    label.setMinimumHorizontalScale (0.5f);

    // Clears the border and minimum horizontal scale set above, and applies the body font and
    // label colour.
    setupLabel (label);

    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
    EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    EXPECT_EQ (label.getFont().getTypefaceName(), "Nunito Sans");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 18.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff80878c));

    // The overload replaces the font and the text colour.
    setupLabel (label, getSharedFonts().preferenceTitleFont, juce::Colours::red);

    EXPECT_EQ (label.getFont(), getSharedFonts().preferenceTitleFont);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
}

TEST (SharedFonts, AreBuiltOnceAndShared)
{
    const auto& first = getSharedFonts();
    const auto& again = getSharedFonts();
    // Both calls return the same object, so the fonts are built only once.
    EXPECT_EQ (&first, &again);
}

TEST (SharedFonts, EveryFontIsDrawnInItsEmbeddedFace)
{
    struct Case
    {
        const char* member;
        juce::Font font;
        const char* typefaceName;
        float height;
        const char* embeddedFamily;
        const char* embeddedStyle;
    };

    const auto& fonts = getSharedFonts();
    const std::vector<Case> cases {
        { "bodyFont", fonts.bodyFont, "Nunito Sans", 18.0f, "Nunito Sans", "Regular" },
        { "display18Font", fonts.display18Font, "Red Hat Display", 18.0f, "Red Hat Display", "Regular" },
        { "scaleLabelFont", fonts.scaleLabelFont, "Red Hat Display", 14.0f, "Red Hat Display", "Regular" },
        { "knobValueFont", fonts.knobValueFont, "Red Hat Display", 23.0f, "Red Hat Display", "Regular" },
        { "body20Font", fonts.body20Font, "Nunito Sans", 20.0f, "Nunito Sans", "Regular" },
        { "comboBoxFont", fonts.comboBoxFont, "Nunito Sans", 18.0f, "Nunito Sans", "Regular" },
        { "panelTitleFont", fonts.panelTitleFont, "Red Hat Display", 25.0f, "Red Hat Display", "Regular" },
        { "panelButtonFont", fonts.panelButtonFont, "Red Hat Display", 18.0f, "Red Hat Display", "Regular" },
        { "tooltipFont", fonts.tooltipFont, "Nunito Sans", 18.0f, "Nunito Sans", "Regular" },
        { "preferenceTitleFont", fonts.preferenceTitleFont, "Red Hat Display 600", 20.0f, "Red Hat Display", "SemiBold" },
        { "preferenceTextFont", fonts.preferenceTextFont, "Red Hat Display 400", 18.0f, "Red Hat Display", "Regular" },
        { "display400Size13Font", fonts.display400Size13Font, "Red Hat Display 400", 13.0f, "Red Hat Display", "Regular" },
        { "display600Size16Font", fonts.display600Size16Font, "Red Hat Display 600", 16.0f, "Red Hat Display", "SemiBold" },
        { "display400Size16Font", fonts.display400Size16Font, "Red Hat Display 400", 16.0f, "Red Hat Display", "Regular" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.typefaceName) << c.member;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.member;
        EXPECT_EQ (c.font.getStyleFlags(), juce::Font::plain) << c.member;
        // Only a font equal to panelTitleFont is expected to carry extra kerning of 0.1.
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.font == fonts.panelTitleFont ? 0.1f : 0.0f) << c.member;

        // The face JUCE measures and draws with: what the installed look-and-feel resolved.
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << c.member;
        EXPECT_EQ (typeface->getName(), c.embeddedFamily) << c.member;
        EXPECT_EQ (typeface->getStyle(), c.embeddedStyle) << c.member;
    }

    // Italicising the body font must resolve to the embedded Italic face.
    EXPECT_EQ (fonts.bodyFont.italicised().getTypefacePtr()->getStyle(), "Italic");
}

TEST (FontOptions, MakeTheFontTheyDescribe)
{
    const auto named = compat::makeFont (compat::FontOptions (21.0f, juce::Font::bold).withName ("Red Hat Display"));
    EXPECT_EQ (named.getTypefaceName(), "Red Hat Display");
    EXPECT_FLOAT_EQ (named.getHeight(), 21.0f);
    EXPECT_TRUE (named.isBold());

    const auto unnamed = compat::makeFont (compat::FontOptions (12.0f));
    // Without a name the default sans-serif name is used, and the style stays plain.
    EXPECT_EQ (unnamed.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (unnamed.getHeight(), 12.0f);
    EXPECT_EQ (unnamed.getStyleFlags(), juce::Font::plain);
}

TEST (GetStringWidth, MeasuresOneLineWhitespaceIncluded)
{
    const auto& font = getSharedFonts().bodyFont;

    EXPECT_EQ (getStringWidth (font, {}), 0.0f);

    const auto word = getStringWidth (font, "Shift");
    EXPECT_GT (word, 20.0f);
    EXPECT_LT (word, 60.0f);
    EXPECT_GT (getStringWidth (font, "Shift "), word) << "trailing whitespace counts";
    // Two words plus one space should measure as the whole string within 1 px, so the width is a
    // single-line advance.
    EXPECT_NEAR (getStringWidth (font, "Shift Shift"), 2.0f * word + getStringWidth (font, " "), 1.0f);
    // Doubling the height from 18 to 36 should double the width within 0.5 px.
    EXPECT_NEAR (getStringWidth (font.withHeight (36.0f), "Shift"), 2.0f * word, 0.5f);
}
