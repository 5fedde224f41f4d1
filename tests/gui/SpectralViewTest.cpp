// The spectral view in the editor: the geometry it gives its renderer, the region flags from
// the band and bypass parameters, the scale labels, the Shift crosshair, the hand-over of the
// renderer's images, and screenshots of the whole window with live spectra (also with the
// crosshair over them).

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "LiveAudio.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"
#include "editor/FrequencyAxis.h"
#include "editor/SpectralView.h"
#include "editor/SpectralViewSplitFrequencySlider.h"

#include <Palette.h>
#include <SharedFonts.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Flags = EnvelopeRenderer::EnvelopeRegionFlags;
using Mode = EnvelopeRenderer::DrawMode;
using Layer = EnvelopeRenderer::Layer;
using SpectralViewInEditor = EditorFixture;

void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

/// How many pixels of `area` are `colour` within `tolerance`: the curves of the display, which
/// are drawn over the band background, show their own colour only where they are solid.
int countOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    return countPixelsNear (image, area, colour, tolerance);
}

/// Runs the message loop for `duration`: the renderer's images keep being painted meanwhile.
void keepRunningFor (std::chrono::milliseconds duration)
{
    EXPECT_FALSE (runMessageLoopUntil ([] { return false; }, duration));
}

} // namespace

TEST_F (SpectralViewInEditor, TheLayoutGivesTheRendererItsGeometryAndTheMarkerItsArea)
{
    auto editor = createEditor();
    auto& view = editor->getContent().getSpectralView();
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 58, 912, 340));
    EXPECT_EQ (view.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 912, 318));

    const auto geometry = view.getRenderer().getGeometry();
    EXPECT_EQ (geometry.width, 912.0f);
    EXPECT_EQ (geometry.height, 340.0f);
    EXPECT_EQ (geometry.insetTop, 0.0f);
    EXPECT_EQ (geometry.insetLeft, 16.0f);
    EXPECT_EQ (geometry.insetBottom, 22.0f);
    EXPECT_EQ (geometry.insetRight, 16.0f);
    EXPECT_EQ (geometry.minFrequency, 20.0f);
    EXPECT_EQ (geometry.maxFrequency, 20000.0f);
    EXPECT_EQ (geometry.minDecibels, -90.0f);
    EXPECT_EQ (geometry.maxDecibels, 6.0f);
    EXPECT_FLOAT_EQ (geometry.topProportion, 0.0f);
    EXPECT_FLOAT_EQ (geometry.leftProportion, 16.0f / 912.0f);
    EXPECT_FLOAT_EQ (geometry.bottomProportion, 318.0f / 340.0f);
    EXPECT_FLOAT_EQ (geometry.rightProportion, 896.0f / 912.0f);
    EXPECT_EQ (geometry.pixelWidth, 912);
    EXPECT_EQ (geometry.pixelHeight, 340);

    // The axes: 20 Hz and 20 kHz at the plot area's sides, +6 dB at its top, -90 dB at its
    // bottom, and the geometric centre of the range (632.5 Hz) in the middle.
    EXPECT_FLOAT_EQ (geometry.frequencyToX (20.0f), 16.0f);
    EXPECT_FLOAT_EQ (geometry.frequencyToX (20000.0f), 896.0f);
    EXPECT_NEAR (geometry.frequencyToX (std::sqrt (20.0f * 20000.0f)), 456.0f, 1e-3f);
    EXPECT_NEAR (geometry.xToFrequency (456.0f), std::sqrt (20.0f * 20000.0f), 0.01f);
    EXPECT_FLOAT_EQ (geometry.frequencyToX (640.0f), frequencyToX (640.0f, 912.0f)) << "the band background's axis";
    EXPECT_FLOAT_EQ (geometry.decibelsToY (6.0f), 0.0f);
    EXPECT_FLOAT_EQ (geometry.decibelsToY (-90.0f), 318.0f);
    EXPECT_FLOAT_EQ (geometry.yToDecibels (159.0f), -42.0f);

    // Lower than the label strip: no room for the marker, and all of the view is the strip.
    view.setSize (300, 15);
    EXPECT_EQ (view.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 300, 0));
    EXPECT_EQ (view.getRenderer().getGeometry().insetBottom, 15.0f);
    EXPECT_EQ (view.getRenderer().getGeometry().bottomProportion, 0.0f);

    view.setSize (0, 0);
    EXPECT_EQ (view.getRenderer().getGeometry().pixelWidth, 0) << "an empty view keeps the renderer idle";
}

TEST (SpectralViewLayers, RegionFlagsFollowBypassSoloAndTheBandSwitches)
{
    struct Case
    {
        const char* name;
        bool bypassed;
        int solo;
        bool lowOn;
        bool highOn;
        EnvelopeRenderer::LayerSettings input;
        EnvelopeRenderer::LayerSettings output;
        EnvelopeRenderer::LayerSettings difference;
    };

    const std::vector<Case> cases {
        { "defaults", false, 0, true, true, { Mode::overlay, Flags::both }, { Mode::trail, Flags::both }, { Mode::overlay, Flags::both } },
        { "low solo", false, 1, true, true, { Mode::overlay, Flags::belowSplit }, { Mode::trail, Flags::belowSplit }, { Mode::overlay, Flags::belowSplit } },
        { "high solo", false, 2, true, true, { Mode::overlay, Flags::aboveSplit }, { Mode::trail, Flags::aboveSplit }, { Mode::overlay, Flags::aboveSplit } },
        { "low band off", false, 0, false, true, { Mode::overlay, Flags::both }, { Mode::trail, Flags::aboveSplit }, { Mode::overlay, Flags::aboveSplit } },
        { "high band off", false, 0, true, false, { Mode::overlay, Flags::both }, { Mode::trail, Flags::belowSplit }, { Mode::overlay, Flags::belowSplit } },
        { "both off", false, 0, false, false, { Mode::overlay, Flags::both }, { Mode::trail, Flags::none }, { Mode::overlay, Flags::none } },
        { "low solo, low off", false, 1, false, true, { Mode::overlay, Flags::belowSplit }, { Mode::trail, Flags::none }, { Mode::overlay, Flags::none } },
        { "bypassed", true, 0, true, true, { Mode::trail, Flags::both }, { Mode::off, Flags::both }, { Mode::off, Flags::both } },
        { "bypassed, high solo", true, 2, true, false, { Mode::trail, Flags::both }, { Mode::off, Flags::none }, { Mode::off, Flags::none } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layers = SpectralView::regionLayers (c.bypassed, c.solo, c.lowOn, c.highOn);
        EXPECT_TRUE (layers[0] == c.input);
        EXPECT_TRUE (layers[1] == c.output);
        EXPECT_TRUE (layers[2] == c.difference);
    }
}

TEST_F (SpectralViewInEditor, ParameterChangesReachTheRenderer)
{
    auto editor = createEditor();
    auto& renderer = editor->getContent().getSpectralView().getRenderer();
    EXPECT_FLOAT_EQ (renderer.getSplitFrequency(), 640.0f) << "the current split, from the start";
    EXPECT_TRUE (renderer.getLayerSettings (Layer::output) == (EnvelopeRenderer::LayerSettings { Mode::trail, Flags::both }));

    const auto layersAre = [&renderer] (bool bypassed, int solo, bool lowOn, bool highOn) {
        const auto expected = SpectralView::regionLayers (bypassed, solo, lowOn, highOn);
        return renderer.getLayerSettings (Layer::input) == expected[0] && renderer.getLayerSettings (Layer::output) == expected[1]
               && renderer.getLayerSettings (Layer::difference) == expected[2];
    };

    setPlain (*processor->soloBand, 2.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return layersAre (false, 2, true, true); }));

    setPlain (*processor->lowBandOnOff, 0.0f);
    setPlain (*processor->soloBand, 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return layersAre (false, 0, false, true); }));

    setPlain (*processor->highBandOnOff, 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return layersAre (false, 0, false, false); }));

    setPlain (*processor->bypass, 1.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return layersAre (true, 0, false, false); }));

    // From another thread, as host automation arrives.
    std::thread automation ([this] { setPlain (*processor->splitFreq, 2500.0f); });
    automation.join();
    EXPECT_TRUE (runMessageLoopUntil ([&renderer] { return renderer.getSplitFrequency() == 2500.0f; }));
}

TEST (SpectralViewScale, LabelTextsAndPlaces)
{
    const auto& font = getSharedFonts().scaleLabelFont;
    const auto widthOf = [&font] (const juce::String& text) { return static_cast<int> (std::ceil (getStringWidth (font, text))); };

    const auto labels = SpectralView::scaleLabels (912, 340, font);
    ASSERT_EQ (labels.size(), 10u);

    const juce::StringArray texts { "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" };
    const int frequencies[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE (texts[static_cast<int> (i)]);
        EXPECT_EQ (labels[i].text, texts[static_cast<int> (i)]);
        EXPECT_EQ (labels[i].baseline, 331) << "9 pixels above the bottom";

        // Centred on the frequency (halving the width toward zero), inside the plot area.
        const auto width = widthOf (labels[i].text);
        const auto centred = juce::roundToInt (frequencyToX (static_cast<float> (frequencies[i]), 912.0f)) - width / 2;
        EXPECT_EQ (labels[i].x, std::clamp (centred, 16, 896 - width));
    }

    EXPECT_EQ (labels.front().x, 16) << "20 starts at the plot area's left edge";
    EXPECT_EQ (labels.back().x + widthOf ("20k"), 896) << "20k ends at its right edge";
    EXPECT_EQ (labels[5].x, juce::roundToInt (frequencyToX (1000.0f, 912.0f)) - widthOf ("1k") / 2);

    // A low view puts the baseline at 0.7 of its height; in a narrow one every label starts at
    // the left edge of the plot area.
    EXPECT_EQ (SpectralView::scaleLabels (912, 20, font).front().baseline, 14);
    EXPECT_EQ (SpectralView::scaleLabels (912, 30, font).front().baseline, 21);

    for (const auto& label : SpectralView::scaleLabels (40, 340, font))
        EXPECT_EQ (label.x, 16) << label.text;
}

TEST (SpectralViewCrosshair, ReadoutTextsAndBoxes)
{
    const auto font = juce::Font (18.0f);
    const auto geometry = ViewGeometry::forSpectralView (912, 340, 22);
    const auto xOf = [&geometry] (float hz) { return geometry.frequencyToX (hz); };

    struct Case
    {
        juce::Point<float> mouse;
        const char* frequency;
        const char* level;
    };

    // 999.6 Hz rounds to a whole 1000 Hz; from 1 kHz one decimal. The pointer is held inside
    // the plot area: left of it reads 20 Hz, under it -90 dB.
    const std::vector<Case> cases {
        { { xOf (640.0f), 100.0f }, "640Hz", "-24dB" },
        { { xOf (999.6f), 0.0f }, "1000Hz", "6dB" },
        { { xOf (1000.5f), 318.0f }, "1.0kHz", "-90dB" },
        { { xOf (1500.0f), 159.0f }, "1.5kHz", "-42dB" },
        { { 2.0f, 339.0f }, "20Hz", "-90dB" },
        { { 910.0f, -10.0f }, "20.0kHz", "6dB" },
    };

    EXPECT_EQ (SpectralView::formatFrequency (999.6f), "1000Hz");
    EXPECT_EQ (SpectralView::formatFrequency (1000.0f), "1.0kHz");
    EXPECT_EQ (SpectralView::formatFrequency (19999.0f), "20.0kHz");
    EXPECT_EQ (SpectralView::formatFrequency (std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ (SpectralView::formatFrequency (std::numeric_limits<float>::infinity()), "");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        const auto readout = SpectralView::crosshairReadout (c.mouse, 912, 340, font);
        EXPECT_EQ (readout.frequencyText, c.frequency);
        EXPECT_EQ (readout.levelText, c.level);
    }

    // A pointer position that is not a number reads as the plot area's middle.
    const auto lost = SpectralView::crosshairReadout ({ std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }, 912, 340, font);
    EXPECT_EQ (lost.position, juce::Point<float> (456.0f, 159.0f));
    EXPECT_TRUE (juce::Rectangle<float> (16.0f, 0.0f, 880.0f, 318.0f).contains (lost.frequencyBox)) << lost.frequencyBox.toString();
    EXPECT_EQ (lost.levelText, "-42dB");

    // Away from the edges: the frequency box ends 5 pixels up and left of the pointer, the level
    // box starts 5 pixels down and right of it, each 10 pixels wider than its text.
    const auto middle = SpectralView::crosshairReadout ({ 400.0f, 150.0f }, 912, 340, font);
    EXPECT_EQ (middle.frequencyBox.getBottomRight(), juce::Point<float> (395.0f, 145.0f));
    EXPECT_EQ (middle.levelBox.getPosition(), juce::Point<float> (405.0f, 155.0f));
    EXPECT_FLOAT_EQ (middle.levelBox.getWidth(), getStringWidth (font, middle.levelText) + 10.0f);
    EXPECT_FLOAT_EQ (middle.levelBox.getHeight(), font.getHeight());

    // Near the corners both are held 5 pixels inside the plot area and would overlap: the one
    // nearer the plot's middle moves sideways by the width of the overlap of the two boxes
    // enlarged by 5 pixels, the frequency box to the left, the level box to the right.
    for (const auto corner : { juce::Point<float> (16.0f, 318.0f), juce::Point<float> (896.0f, 0.0f), juce::Point<float> (16.0f, 0.0f),
                               juce::Point<float> (896.0f, 318.0f) })
    {
        SCOPED_TRACE (corner.toString());
        const auto readout = SpectralView::crosshairReadout (corner, 912, 340, font);
        const auto inside = juce::Rectangle<float> (21.0f, 5.0f, 870.0f, 308.0f);
        const auto frequencyWidth = getStringWidth (font, readout.frequencyText) + 10.0f;
        const auto levelWidth = getStringWidth (font, readout.levelText) + 10.0f;
        const auto frequencyHeld = juce::Rectangle<float> (corner.x - 5.0f - frequencyWidth, corner.y - 5.0f - font.getHeight(),
                                                           frequencyWidth, font.getHeight())
                                       .constrainedWithin (inside);
        const auto levelHeld = juce::Rectangle<float> (corner.x + 5.0f, corner.y + 5.0f, levelWidth, font.getHeight()).constrainedWithin (inside);
        const auto overlap = frequencyHeld.expanded (5.0f).getIntersection (levelHeld.expanded (5.0f)).getWidth();
        ASSERT_GT (overlap, 0.0f);

        EXPECT_TRUE ((readout.frequencyBox == frequencyHeld.translated (-overlap, 0.0f) && readout.levelBox == levelHeld)
                     || (readout.frequencyBox == frequencyHeld && readout.levelBox == levelHeld.translated (overlap, 0.0f)))
            << readout.frequencyBox.toString() << " / " << readout.levelBox.toString();
        EXPECT_FALSE (readout.frequencyBox.intersects (readout.levelBox));
    }
}

TEST_F (SpectralViewInEditor, ImagesFromTheRenderersThreadArePaintedNewestFirst)
{
    auto editor = createEditor();
    auto& view = editor->getContent().getSpectralView();

    // Only the test's images arrive.
    view.getRenderer().stopJob();
    EXPECT_TRUE (regionIsNear (renderComponent (view, juce::Colours::black), { 100, 100, 50, 50 }, juce::Colours::black, 0))
        << "nothing but what the renderer delivered";

    // Two images before the view gets to paint: the newer one wins, the older is dropped.
    std::thread renderThread ([&view] {
        for (const auto colour : { juce::Colours::red, juce::Colours::lime })
        {
            juce::Image image (juce::Image::ARGB, 912, 340, true);
            image.clear (image.getBounds(), colour);
            view.onImageRendered (std::move (image));
        }
    });
    renderThread.join();

    const auto shot = renderComponent (view, juce::Colours::black);
    EXPECT_TRUE (regionIsNear (shot, { 100, 100, 50, 50 }, juce::Colours::lime, 0));

    // The image stays until a newer one comes.
    EXPECT_TRUE (regionIsNear (renderComponent (view, juce::Colours::black), { 100, 100, 50, 50 }, juce::Colours::lime, 0));
}

TEST_F (SpectralViewInEditor, ShiftShowsACrosshairAwayFromTheMarker)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    ASSERT_TRUE (waitUntilDrawn (*editor));
    auto& view = editor->getContent().getSpectralView();
    const auto markerX = frequencyToX (640.0f, 912.0f);
    const auto background = Palette::lowBandAreaColour;

    moveMouse (view, { 200.0f, 150.0f });
    EXPECT_FALSE (view.isCrosshairVisible());

    {
        const ScopedHeldModifierKeys shift (view, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_TRUE (view.isCrosshairVisible());
        EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NoCursor)) << "the crosshair replaces the cursor";

        // Lines through the pointer over the whole view, stronger near it; the readouts beside it.
        juce::Image shot;
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            shot = captureScreen (view.getScreenBounds());
            return colourDistance (shot.getPixelAt (200, 20), background) > 4;
        }));

        EXPECT_GT (colourDistance (shot.getPixelAt (200, 330), background), 4) << "the vertical line reaches the labels";
        EXPECT_GT (colourDistance (shot.getPixelAt (20, 150), background), 4);
        EXPECT_GT (colourDistance (shot.getPixelAt (200, 140), background), colourDistance (shot.getPixelAt (200, 20), background))
            << "stronger near the pointer";
        EXPECT_TRUE (pixelIsNear (shot, 203, 20, background, 1));

        const auto readout = SpectralView::crosshairReadout ({ 200.0f, 150.0f }, 912, 340, juce::Font (18.0f));
        EXPECT_TRUE (regionContains (shot, readout.frequencyBox.toNearestInt(), Palette::spectrumScaleColour, 12)) << readout.frequencyText;
        EXPECT_TRUE (regionContains (shot, readout.levelBox.toNearestInt(), Palette::spectrumScaleColour, 12)) << readout.levelText;

        // Over the marker, Shift shows no crosshair and the marker keeps its cursor; off it
        // again, with Shift still held, the crosshair is back.
        moveMouse (view, { markerX, 150.0f });
        EXPECT_FALSE (view.isCrosshairVisible());
        EXPECT_TRUE (view.getSlider().getMouseCursor() == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

        moveMouse (view, { markerX + 60.0f, 150.0f });
        EXPECT_TRUE (view.isCrosshairVisible());
    }

    EXPECT_FALSE (view.isCrosshairVisible()) << "Shift let go";
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pixelIsNear (captureScreen (view.getScreenBounds()), 200, 20, background, 1); }));
}

TEST_F (SpectralViewInEditor, ScreenshotWithLiveSpectra)
{
    // A tone with resonances near 700 Hz and 2.5 kHz; the split between them, the low band
    // shifted up, the high band down.
    setPlain (*processor->splitFreq, 1500.0f);
    setPlain (*processor->lowBandShift, 7.0f);
    setPlain (*processor->highBandShift, -5.0f);
    const LiveAudio audio (*processor);

    auto editor = createEditor();
    const TestWindow window (*editor);
    const auto splitX = juce::roundToInt (frequencyToX (1500.0f, 912.0f));
    const auto handleY = 58 + 318 - 10;
    const juce::Rectangle<int> plot (16, 58, 880, 318);
    const auto lowSide = plot.withRight (splitX - 2);
    const auto highSide = plot.withLeft (splitX + 3);

    juce::Image shot;
    const auto showsAllThreeCurves = [&] {
        shot = captureScreen (editor->getScreenBounds());
        return countOf (shot, plot, Palette::envelopeInputColour, 12) > 100 && countOf (shot, lowSide, Palette::envelopeLowBandColour) > 40
               && countOf (shot, highSide, Palette::envelopeHighBandColour) > 40;
    };

    // The analysers average over half a second: wait until the spectra have settled a little.
    ASSERT_TRUE (runMessageLoopUntil (showsAllThreeCurves, std::chrono::seconds (10)));
    keepRunningFor (std::chrono::milliseconds (1500));
    ASSERT_TRUE (runMessageLoopUntil (showsAllThreeCurves));
    writePng (shot, "editor-live-spectra");

    // Each band's output in its own colour, on its own side of the marker.
    EXPECT_EQ (countOf (shot, highSide, Palette::envelopeLowBandColour), 0);
    EXPECT_EQ (countOf (shot, lowSide, Palette::envelopeHighBandColour), 0);
    EXPECT_TRUE (pixelIsNear (shot, splitX, handleY, Palette::splitSliderColour, 3)) << "the marker's handle, over the curves";
    EXPECT_TRUE (regionContains (shot, { 16, 376, 880, 22 }, Palette::spectrumScaleColour, 6)) << "the scale";

    // The curves stay above the scale: its strip shows the labels and the band areas only.
    EXPECT_EQ (countOf (shot, { 0, 376, 912, 22 }, Palette::envelopeInputColour, 12), 0);
    EXPECT_EQ (countOf (shot, { 0, 376, 912, 22 }, Palette::envelopeLowBandColour, 40), 0);
    EXPECT_EQ (countOf (shot, { 0, 376, 912, 22 }, Palette::envelopeHighBandColour, 40), 0);

    // Shift held with the pointer on the peak of the tone's lowest partial (150 Hz): the
    // crosshair and its readouts over the live curves (the manual's picture of it).
    auto& view = editor->getContent().getSpectralView();
    const juce::Point<float> onThePeak { 275.0f, 198.0f };
    moveMouse (view, onThePeak);

    {
        const ScopedHeldModifierKeys shift (view, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        ASSERT_TRUE (view.isCrosshairVisible());
        const auto readout = SpectralView::crosshairReadout (onThePeak, view.getWidth(), view.getHeight(), juce::Font (18.0f));
        const auto frequencyBox = editor->getLocalArea (&view, readout.frequencyBox.toNearestInt());
        const auto levelBox = editor->getLocalArea (&view, readout.levelBox.toNearestInt());

        ASSERT_TRUE (runMessageLoopUntil ([&] {
            return showsAllThreeCurves() && regionContains (shot, frequencyBox, Palette::spectrumScaleColour, 12)
                   && regionContains (shot, levelBox, Palette::spectrumScaleColour, 12);
        }));
        writePng (shot, "spectral-view-crosshair");
    }

    EXPECT_FALSE (view.isCrosshairVisible());
    moveMouseOutOfWindow (view);

    // Bypassed: the input alone, as a fading trail; the marker and the scale dim, the band
    // areas darker.
    setPlain (*processor->bypass, 1.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        shot = captureScreen (editor->getScreenBounds());
        return countOf (shot, plot, Palette::envelopeLowBandColour, 20) == 0 && countOf (shot, plot, Palette::envelopeHighBandColour, 20) == 0
               && countOf (shot, plot, Palette::envelopeInputColour, 12) > 100;
    }, std::chrono::seconds (10)));

    // The output's last trails fade out within about two seconds.
    keepRunningFor (std::chrono::milliseconds (2500));
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        shot = captureScreen (editor->getScreenBounds());
        return countOf (shot, plot, Palette::envelopeInputColour, 12) > 100;
    }));
    writePng (shot, "editor-live-spectra-bypassed");

    EXPECT_TRUE (pixelIsNear (shot, splitX, handleY, Palette::splitSliderDimColour, 3));
    EXPECT_TRUE (regionContains (shot, { 16, 376, 880, 22 }, Palette::splitSliderDimColour, 6));
    EXPECT_FALSE (regionContains (shot, { 16, 376, 880, 22 }, Palette::spectrumScaleColour, 3));
    EXPECT_TRUE (pixelIsNear (shot, 4, 10, Palette::lowBandAreaColour.darker (0.7f), 1));
}
