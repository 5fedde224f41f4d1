// The editor's content: where the layout puts every view, the stacking order, the tooltip
// window that follows the preference, and a screenshot of the whole window as it is on screen.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using EditorContent = EditorFixture;

} // namespace

TEST_F (EditorContent, LayoutAtTheDesignSize)
{
    const auto editor = createEditor();
    auto& content = editor->getContent();
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (912, 600));

    EXPECT_EQ (content.getSpectralView().getBounds(), juce::Rectangle<int> (0, 58, 912, 340));

    // The tile row from x 16 to 896 and y 404 to 584: three 2-pixel gaps, and the 874 pixels left
    // shared 240 : 414 : 120 : 120.
    const std::vector<juce::Component*> tiles { &content.getCarrierTile(), &content.getBandsTile(),
                                                &content.getResolutionTile(), &content.getMixTile() };
    const double shares[] = { 240.0, 414.0, 120.0, 120.0 };
    double left = 16.0;

    for (std::size_t i = 0; i < tiles.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto width = 874.0 * shares[i] / 894.0;
        const auto expected = juce::Rectangle<double> (left, 404.0, width, 180.0).getSmallestIntegerContainer();
        EXPECT_TRUE (boundsNear (tiles[i]->getBounds(), expected));
        left += width + 2.0;
    }

    EXPECT_EQ (tiles.front()->getX(), 16);
    EXPECT_EQ (tiles.back()->getRight(), 896);
}

TEST_F (EditorContent, StacksTheViewsFromTheBackgroundToTheMixTile)
{
    const auto editor = createEditor();
    auto& content = editor->getContent();

    const std::vector<juce::Component*> expected { &content.getLogo(), &content.getPresetSelector(), &content.getPreferencesButton(),
                                                   &content.getAboutButton(), &content.getSpectralView(),
                                                   &content.getCarrierTile(), &content.getBandsTile(),
                                                   &content.getResolutionTile(), &content.getMixTile() };

    const int tooltipWindows = content.getTooltipWindow() != nullptr ? 1 : 0;
    ASSERT_EQ (content.getNumChildComponents(), static_cast<int> (expected.size()) + 1 + tooltipWindows);
    EXPECT_TRUE (content.getChildComponent (0)->isOpaque()) << "the band background is the backmost child";
    EXPECT_EQ (content.getChildComponent (0)->getBounds(), content.getLocalBounds());

    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (content.getChildComponent (static_cast<int> (i) + 1), expected[i]) << i;
}

TEST_F (EditorContent, TheTooltipWindowFollowsThePreference)
{
    ASSERT_TRUE (processor->model.tooltipWindow.get()) << "tooltips are on by default";
    auto editor = createEditor();
    auto& content = editor->getContent();
    EXPECT_NE (content.getTooltipWindow(), nullptr) << "on from the start";

    processor->model.tooltipWindow = false;
    ASSERT_TRUE (runMessageLoopUntil ([&content] { return content.getTooltipWindow() == nullptr; }));

    processor->model.tooltipWindow = true;
    ASSERT_TRUE (runMessageLoopUntil ([&content] { return content.getTooltipWindow() != nullptr; }));
    EXPECT_EQ (content.getTooltipWindow()->getParentComponent(), &content);
    EXPECT_FALSE (content.getTooltipWindow()->isOpaque());

    // A window opened while the preference is off has none.
    processor->model.tooltipWindow = false;
    editor.reset();
    editor = createEditor();
    EXPECT_EQ (editor->getContent().getTooltipWindow(), nullptr);

    processor->model.tooltipWindow = true; // the settings file as it was
}

TEST_F (EditorContent, ScreenshotAtTheDesignSize)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    const auto screenArea = editor->getScreenBounds();
    ASSERT_EQ (screenArea.getWidth(), 912);

    ASSERT_TRUE (waitUntilDrawn (*editor));

    const auto shot = captureScreen (screenArea);
    writePng (shot, "editor-912x600");

    // The band background: the low tone left of 640 Hz on the display's axis (x 457.5), the high
    // tone right of it, over the whole height outside the header's items and the tiles.
    for (const int y : { 5, 200, 395 })
    {
        SCOPED_TRACE (y);
        EXPECT_TRUE (regionIsNear (shot, { 0, y, 457, 1 }, Palette::lowBandAreaColour, 1));
        EXPECT_TRUE (regionIsNear (shot, { 458, y, 454, 1 }, Palette::highBandAreaColour, 1));
    }

    // The column the split falls in blends the two tones; nothing darker shows through. (Over
    // the spectral view the split marker covers it.)
    for (const int y : { 5, 395 })
    {
        const auto seam = shot.getPixelAt (457, y);
        const auto low = Palette::lowBandAreaColour;
        const auto high = Palette::highBandAreaColour;
        const auto between = [] (juce::uint8 value, juce::uint8 a, juce::uint8 b) { return value + 1 >= std::min (a, b) && value <= std::max (a, b) + 1; };
        EXPECT_TRUE (between (seam.getRed(), low.getRed(), high.getRed()) && between (seam.getGreen(), low.getGreen(), high.getGreen())
                     && between (seam.getBlue(), low.getBlue(), high.getBlue()))
            << seam.toDisplayString (false) << " at y " << y;
    }

    // Nothing but the background above and below the header's items, which lie in y 24 to 48,
    // down to the spectral view's scale (y 376 on), apart from the split marker (its handle is
    // 9 pixels wide round x 457.5).
    EXPECT_TRUE (regionIsNear (shot, { 0, 0, 457, 24 }, Palette::lowBandAreaColour, 1));
    EXPECT_TRUE (regionIsNear (shot, { 458, 0, 454, 24 }, Palette::highBandAreaColour, 1));
    EXPECT_TRUE (regionIsNear (shot, { 0, 48, 452, 328 }, Palette::lowBandAreaColour, 1));
    EXPECT_TRUE (regionIsNear (shot, { 463, 48, 449, 328 }, Palette::highBandAreaColour, 1));

    // The word mark at the left of the header; at the right the preset selector (its placeholder
    // and arrow in the off colour) and the two buttons' icons.
    const auto wordMark = boundsOfPixelsUnlike (shot.getClippedImage ({ 0, 0, 300, 58 }), Palette::lowBandAreaColour, 6);
    EXPECT_TRUE (juce::Rectangle<int> (15, 24, 139, 24).contains (wordMark)) << wordMark.toString();
    EXPECT_GT (wordMark.getWidth(), 100);

    const auto selector = editor->getContent().getPresetSelector().getBounds();
    const auto rightItems = boundsOfPixelsUnlike (shot.getClippedImage ({ 600, 0, 312, 58 }), Palette::highBandAreaColour, 6).translated (600, 0);
    EXPECT_TRUE (juce::Rectangle<int> (selector.getX(), 24, 896 - selector.getX(), 24).contains (rightItems)) << rightItems.toString();
    EXPECT_TRUE (regionContains (shot, selector.withTrimmedRight (20), Palette::foregroundOffColour, 12)) << "\"Select Preset\"";
    EXPECT_TRUE (regionContains (shot, selector.withTrimmedLeft (selector.getWidth() - 20), Palette::foregroundOffColour, 12)) << "the arrow";
    EXPECT_TRUE (regionContains (shot, { 840, 24, 24, 24 }, Palette::foregroundDimColour, 40)) << "the question mark";
    EXPECT_TRUE (regionContains (shot, { 872, 24, 24, 24 }, Palette::foregroundDimColour, 40)) << "the gear";

    // The tile row from y 404 to 584 between x 16 and 896, with the background in the gaps.
    EXPECT_TRUE (regionIsNear (shot, { 0, 398, 457, 6 }, Palette::lowBandAreaColour, 1));
    EXPECT_TRUE (regionIsNear (shot, { 0, 584, 457, 16 }, Palette::lowBandAreaColour, 1));

    // Each tile's bottom strip, below its controls (the tiles' own tests look at the rest).
    for (const auto& tile : { juce::Rectangle<int> (18, 577, 230, 5), juce::Rectangle<int> (254, 577, 400, 5),
                              juce::Rectangle<int> (662, 577, 112, 5), juce::Rectangle<int> (781, 577, 112, 5) })
        EXPECT_TRUE (regionIsNear (shot, tile, Palette::tileBackgroundColour, 1)) << tile.toString();

    EXPECT_TRUE (pixelIsNear (shot, 8, 490, Palette::lowBandAreaColour, 1)) << "left of the row";
    EXPECT_TRUE (pixelIsNear (shot, 904, 490, Palette::highBandAreaColour, 1)) << "right of the row";
}
