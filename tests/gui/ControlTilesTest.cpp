// The control tiles' common parts: the rounded background, the slider tiles (resolution, mix)
// with their layout, value texts and inactive colours, and the mix tile's bypass button.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "PixelProbe.h"

#include <Palette.h>
#include <TooltipTable.h>
#include <editor/BandsControlTile.h>
#include <editor/ControlTileBase.h>
#include <editor/MixControlTile.h>
#include <editor/SliderControlTile.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ControlTiles = EditorFixture;

} // namespace

TEST (ControlTileBase, RoundsTheOuterCornersOfTheRowsEndsMore)
{
    // Pixel (0, 1) lies mostly inside a 2 px corner and mostly outside a 4 px one; likewise
    // (width - 1, 1) on the right.
    struct Case
    {
        ControlTileBase::Position position;
        bool leftIsRound4;
        bool rightIsRound4;
    };

    const std::vector<Case> cases {
        { ControlTileBase::Position::left, true, false },
        { ControlTileBase::Position::middle, false, false },
        { ControlTileBase::Position::right, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.position));
        ControlTileBase tile (c.position);
        tile.setSize (40, 30);
        EXPECT_TRUE (tile.isActive());

        const auto image = renderComponent (tile);
        EXPECT_TRUE (pixelIsNear (image, 20, 15, Palette::tileBackgroundColour, 0)) << "filled in the tile colour";

        for (const auto& [x, round4] : { std::pair { 0, c.leftIsRound4 }, std::pair { 39, c.rightIsRound4 } })
        {
            for (const int y : { 1, 28 })
            {
                const auto alpha = image.getPixelAt (x, y).getAlpha();
                if (round4)
                    EXPECT_LT (alpha, 64) << "x " << x << ", y " << y;
                else
                    EXPECT_GT (alpha, 192) << "x " << x << ", y " << y;
            }
        }

        // The arcs' end points land a hair inside the edge (JUCE's sines and cosines).
        EXPECT_TRUE (pixelIsNear (image, 0, 15, Palette::tileBackgroundColour, 3)) << "straight left edge";
        EXPECT_TRUE (pixelIsNear (image, 39, 15, Palette::tileBackgroundColour, 3)) << "straight right edge";
    }
}

TEST (ControlTileTexts, WholeNumbersRoundHalvesToEvenAndShiftsCarryASignAndOneDecimal)
{
    struct Case
    {
        double value;
        const char* wholeNumber;
        const char* shift;
    };

    const std::vector<Case> cases {
        { 20.4, "20", "+20.4" },
        { 99.6, "100", "+99.6" },
        { 20.5, "20", "+20.5" },
        { 21.5, "22", "+21.5" },
        { 100.0, "100", "+100.0" },
        { 0.0, "0", "+0.0" },
        { 12.0, "12", "+12.0" },
        { -3.5, "-4", "-3.5" },
        { 36.0, "36", "+36.0" },
        { -36.0, "-36", "-36.0" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (formatResolutionValue (c.value), c.wholeNumber) << c.value;
        EXPECT_EQ (MixControlTile::formatDryWetValue (c.value), c.wholeNumber) << c.value;
        EXPECT_EQ (BandsControlTile::formatShiftValue (c.value), c.shift) << c.value;
    }
}

TEST_F (ControlTiles, TheSliderTileBindsItsKnobAndCaptionToTheParameter)
{
    installTooltipTable(); // as the plug-in does before it builds its processor
    SliderControlTile tile (*processor->resolution, ControlTileBase::Position::middle, &formatResolutionValue, "tip");
    juce::Component parent;
    parent.addAndMakeVisible (tile);

    auto& knob = tile.getSlider();
    EXPECT_EQ (knob.getMinimum(), 1.0);
    EXPECT_EQ (knob.getMaximum(), 100.0);
    EXPECT_EQ (tile.getLabel().getText(), "Resolution");
    EXPECT_EQ (knob.getTooltip(), "tip");
    EXPECT_EQ (knob.textBoxFont.getHeight(), 23.0f) << "the knob value font";
    EXPECT_FALSE (knob.getOptions().arcOrigin.has_value()) << "the arc starts at the minimum";

    // The host moves the parameter: the knob follows, with the tile's text.
    processor->resolution->setValueNotifyingHost (processor->resolution->convertTo0to1 (42.6f));
    ASSERT_TRUE (runMessageLoopUntil ([&knob] { return std::abs (knob.getValue() - 42.6) < 0.01; }));
    ASSERT_NE (knob.getTextBox(), nullptr);
    EXPECT_EQ (knob.getTextBox()->getText(), "43");

    // The knob moves the parameter.
    knob.setValue (10.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor->resolution->get(), 10.0f, 0.001f);

    const auto editor = createEditor();
    MixControlTile mix (*processor, editor->getBypassController());
    EXPECT_EQ (mix.getLabel().getText(), "Dry/Wet");
    EXPECT_EQ (mix.getSlider().getTooltip(), juce::translate ("tooltipDryWet"));
    EXPECT_TRUE (mix.getSlider().getTooltip().startsWith ("Blend signal between Dry (0) and Wet (100)."));
}

TEST_F (ControlTiles, SliderAndMixTileLayout)
{
    const auto editor = createEditor();
    MixControlTile tile (*processor, editor->getBypassController());

    // A tile of 117 x 180: the knob row from y 57 to 117, the caption from 152 to 165, the knob
    // component grown by 24 px left and right and 25 px up and down for its shadow.
    tile.setSize (117, 180);
    EXPECT_EQ (tile.getSlider().getBounds(), juce::Rectangle<int> (16 - 24, 57 - 25, 85 + 48, 60 + 50));
    EXPECT_EQ (tile.getLabel().getBounds(), juce::Rectangle<int> (16, 152, 85, 13));
    EXPECT_TRUE (boundsNear (tile.getBypassButton().getBounds(), { 117 - 16 - 30, 10, 30, 15 })) << "top right, centred in y 8 to 28";

    // Too small for the insets: the children get no size before the knob grows for its shadow.
    tile.setSize (20, 20);
    EXPECT_TRUE (tile.getLabel().getBounds().isEmpty());
    EXPECT_EQ (tile.getSlider().getWidth(), 48);
    EXPECT_EQ (tile.getSlider().getHeight(), 50);
    EXPECT_TRUE (tile.getBypassButton().getBounds().isEmpty() || tile.getBypassButton().getWidth() <= 30);
}

TEST_F (ControlTiles, AnInactiveSliderTileDimsItsArcAndCaptionButNotTheBypassButton)
{
    const auto editor = createEditor();
    MixControlTile tile (*processor, editor->getBypassController());
    auto& button = tile.getBypassButton();

    const auto expectColours = [&] (juce::Colour arc, juce::Colour caption) {
        EXPECT_EQ (tile.getSlider().findColour (juce::Slider::thumbColourId), arc);
        EXPECT_EQ (tile.getLabel().findColour (juce::Label::textColourId), caption);
        EXPECT_EQ (button.findColour (halvex::IconButton::onColourId), Palette::foregroundOffColour);
        EXPECT_EQ (button.findColour (halvex::IconButton::offColourId), Palette::bypassColour);
        EXPECT_FALSE (button.isColourSpecified (halvex::IconButton::onOverColourId)) << "no highlight colours";
        EXPECT_FALSE (button.isColourSpecified (halvex::IconButton::offOverColourId));
    };

    expectColours (Palette::knobArcColour, Palette::foregroundDimColour);

    tile.setActive (false);
    tile.bypassStateChanged();
    expectColours (Palette::knobArcInactiveColour, Palette::foregroundOffColour);

    tile.setActive (true);
    tile.bypassStateChanged();
    expectColours (Palette::knobArcColour, Palette::foregroundDimColour);
}
