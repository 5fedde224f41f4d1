// The carrier tile: its power button and colours, the source selector (arrows, popup list,
// the "n/a" choices counted as "Noise"), the display rebuilt on every source change, and the
// carrier displays with the sidechain level meter.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "MessageLoop.h"
#include "ParameterGestureCounter.h"
#include "PixelProbe.h"
#include "PopupTestHost.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <StyleHelpers.h>
#include <editor/ExternalCarrierDisplay.h>
#include <editor/PanelPresentation.h>
#include <editor/WhiteNoiseCarrierDisplay.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using CarrierTile = EditorFixture;
using Meter = ExternalCarrierDisplay::LevelSegmentMeterView;

// Source indices as the carrier source parameter stores them: 0 is Noise and 1 is Sidechain. The
// cases below also set larger indices (2, 3, 4, 6), which are the "n/a" choices that the tile
// shows and steps from as Noise.
constexpr int noise = 0;
constexpr int sidechain = 1;

// Messages handled in one pass can post more messages, for example a parameter change whose
// listener posts a repaint. Four passes let such chains reach the components before a test checks
// them.
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        dispatchPendingMessages();
}

void setSource (Processor& processor, int index)
{
    // setValueNotifyingHost takes a normalised 0..1 value, so the choice index is first mapped
    // through the parameter's own convertTo0to1. Passing the raw index would not select that
    // choice.
    processor.carrierSource->setValueNotifyingHost (processor.carrierSource->convertTo0to1 (static_cast<float> (index)));
}

juce::Point<float> centreOf (const juce::Component& component)
{
    // Gives the centre of the component's local bounds, because the click and moveMouse helpers
    // take points in the component's own coordinates.
    return component.getLocalBounds().getCentre().toFloat();
}

float levelFromDb (float db)
{
    // Turns dBFS into linear amplitude as 10^(dB/20). For example, -20 dB gives 0.1, -60 dB gives
    // 0.001 and 0 dB gives 1.0.
    return std::pow (10.0f, db / 20.0f);
}

/// Runs a sine of `amplitude` through the processor's sidechain input for a third of a second,
/// with silence on the main input, as a host would.
void feedSidechain (Processor& processor, float amplitude)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // The processor is prepared at 48 kHz with 512-sample blocks before any block is processed.
    // The 32 blocks below are 16384 samples, about 0.34 s.
    processor.prepareToPlay (sampleRate, blockSize);

    // The buffer holds every input channel. Main channels come first and the sidechain follows, so
    // the first sidechain channel's index equals the number of main input channels.
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    const int sidechainStart = processor.getMainBusNumInputChannels();
    // Counts samples across blocks so the 440 Hz sine keeps its phase from one block to the next
    // instead of restarting at zero in every block.
    int sample = 0;

    for (int block = 0; block < 32; ++block)
    {
        // The buffer is cleared every block so the main input stays silent even though
        // processBlock may leave output in the same buffer.
        buffer.clear();

        for (int channel = sidechainStart; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float> (sample + i) / 48000.0f));

        processor.processBlock (buffer, midi);
        sample += blockSize;
    }
}

} // namespace

// Each case sets a start index, checks the name shown, then clicks one arrow. With two real
// sources, both arrows toggle between them. From an "n/a" index (2 or 6) the start counts as
// Noise, so either arrow lands on Sidechain.
TEST_F (CarrierTile, ArrowsSwitchBetweenNoiseAndSidechainAndCountNaChoicesAsNoise)
{
    const auto editor = createEditor();
    const TestWindow window (*editor);
    auto& selector = editor->getContent().getCarrierTile().getSelector();

    struct Case
    {
        int start;
        bool next;
        int expected;
    };

    const std::vector<Case> cases {
        { noise, false, sidechain },  { noise, true, sidechain },  { sidechain, false, noise }, { sidechain, true, noise },
        { 2, false, sidechain },      { 2, true, sidechain },      { 6, true, sidechain },     { 6, false, sidechain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.next ? " next" : " previous"));
        setSource (*processor, c.start);
        settle();
        // The arrow's effect is judged only after confirming that the parameter really holds the
        // start index.
        ASSERT_EQ (processor->carrierSource->getIndex(), c.start);
        EXPECT_EQ (selector.getNameLabel().getText(), c.start == sidechain ? "Sidechain" : "Noise");

        auto& arrow = c.next ? selector.getNextButton() : selector.getPreviousButton();
        click (arrow, centreOf (arrow));
        EXPECT_EQ (processor->carrierSource->getIndex(), c.expected);
        // An arrow must change the source on its own, without opening the popup list.
        EXPECT_EQ (findOpenMenu (editor->getContent()), nullptr) << "an arrow never opens the list";
    }

    moveMouseOutOfWindow (*editor);
}

TEST_F (CarrierTile, TheNameOpensAListOfTheTwoSourcesWithTheCurrentOneMarked)
{
    const auto editor = createEditor();
    const TestWindow window (*editor);
    auto& content = editor->getContent();
    auto& name = content.getCarrierTile().getSelector().getNameLabel();

    // hostChanges is the number of value changes the host sees for the pick, and why labels the
    // case in failure output.
    struct Case
    {
        int start;
        const char* chosen;
        int expected;
        int hostChanges;
        const char* why;
    };

    const std::vector<Case> cases {
        { noise, "Sidechain", sidechain, 1, "a new source" },
        { sidechain, "Sidechain", sidechain, 0, "the current source: nothing is written" },
        { 3, "Noise", noise, 1, "from an \"n/a\" choice, which shows as Noise: Noise is written" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        setSource (*processor, c.start);
        settle();

        click (name, centreOf (name));
        auto* menu = findOpenMenu (content);
        ASSERT_NE (menu, nullptr);
        const auto entries = entriesOf (*menu);
        ASSERT_EQ (entries.size(), 2u);

        // Any index other than Sidechain counts as Noise. So for start 3 the Noise entry must be
        // the one marked, and picking Noise still writes 0 over 3.
        const int effective = c.start == sidechain ? sidechain : noise;
        // The list holds Noise first and Sidechain second, in index order.
        auto* noiseEntry = dynamic_cast<juce::Button*> (entries[0]);
        auto* sidechainEntry = dynamic_cast<juce::Button*> (entries[1]);
        ASSERT_TRUE (noiseEntry != nullptr && sidechainEntry != nullptr);
        EXPECT_EQ (noiseEntry->getButtonText(), "Noise");
        EXPECT_EQ (sidechainEntry->getButtonText(), "Sidechain");
        EXPECT_EQ (noiseEntry->getToggleState(), effective == noise);
        EXPECT_EQ (sidechainEntry->getToggleState(), effective == sidechain);

        // The counter is created after the list opens and before the pick. Only the pick's own
        // writes are counted, not the setSource call above.
        ParameterGestureCounter host (*processor->carrierSource);
        auto* chosen = juce::String (c.chosen) == "Noise" ? noiseEntry : sidechainEntry;
        click (*chosen, centreOf (*chosen));

        EXPECT_EQ (processor->carrierSource->getIndex(), c.expected);
        EXPECT_EQ (host.valueChanges, c.hostChanges);
        // Waits on the message loop because the list need not close within the click itself.
        EXPECT_TRUE (runMessageLoopUntil ([&content] { return findOpenMenu (content) == nullptr; })) << "the list closes";
    }

    moveMouseOutOfWindow (*editor);
}

TEST_F (CarrierTile, TheDisplayIsBuiltAfreshOnEverySourceChange)
{
    const auto editor = createEditor();
    auto& tile = editor->getContent().getCarrierTile();
    // With the carrier on, every display built in the loop must show its active picture.
    processor->carrierEnabled->setValueNotifyingHost (1.0f);
    settle();

    struct Step
    {
        int source;
        bool sidechainDisplay;
    };

    // "n/a" after "Noise" shows the same picture, in a new display all the same.
    for (const auto& step : { Step { sidechain, true }, Step { noise, false }, Step { 4, false }, Step { sidechain, true } })
    {
        SCOPED_TRACE (step.source);
        // A SafePointer turns null when its component is deleted. Waiting for that proves the old
        // display was destroyed, even for the step from Noise to "n/a", which builds the same kind
        // of display.
        const juce::Component::SafePointer<CarrierDisplayBase> before (tile.getDisplay());

        setSource (*processor, step.source);
        ASSERT_TRUE (runMessageLoopUntil ([&before] { return before == nullptr; })) << "the old display is gone";

        auto* display = tile.getDisplay();
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (dynamic_cast<ExternalCarrierDisplay*> (display) != nullptr, step.sidechainDisplay);
        EXPECT_EQ (dynamic_cast<WhiteNoiseCarrierDisplay*> (display) != nullptr, ! step.sidechainDisplay);
        EXPECT_EQ (display->getParentComponent(), &tile);
        EXPECT_EQ (display->getTooltip(), juce::translate ("tooltipCarrierDisplay"));
        EXPECT_TRUE (display->isShowingActivePicture()) << "the carrier is on";
        // The display is inset 16 px at the left and right, 36 px at the top and 40 px at the
        // bottom (36 + 40 = 76). A 300 x 200 tile, for example, gives (16, 36, 268, 124).
        EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (16, 36, tile.getWidth() - 32, tile.getHeight() - 76));
    }
}

// The panels' backdrop lets clicks through to the controls under it: a list opened there goes
// above the panel, and a panel that opens over an open list closes it.
TEST_F (CarrierTile, TheListOpensAboveAPanelAndClosesWhenAPanelOpensOverIt)
{
    const auto editor = createEditor();
    const TestWindow window (*editor);
    auto& content = editor->getContent();
    auto& name = content.getCarrierTile().getSelector().getNameLabel();

    // The About panel is opened first, so the list below is opened while a panel and its backdrop
    // are on screen.
    editor->getViewController().showAboutPanel();
    settle();
    ASSERT_NE (editor->getCurrentOverlay(), nullptr);

    click (name, centreOf (name));
    auto* menu = findOpenMenu (content);
    ASSERT_NE (menu, nullptr);
    // The last entry is Sidechain, given the two-entry order Noise then Sidechain.
    auto* sidechainEntry = entriesOf (*menu).back();
    // The entry's centre is converted into content coordinates. If getComponentAt returns the
    // entry or one of its children there, nothing such as the panel's backdrop lies on top of it
    // at that point.
    const auto entryCentre = content.getLocalPoint (sidechainEntry, centreOf (*sidechainEntry)).roundToInt();
    EXPECT_TRUE (sidechainEntry == content.getComponentAt (entryCentre) || sidechainEntry->isParentOf (content.getComponentAt (entryCentre)))
        << "the list lies above the panel's backdrop";

    click (*sidechainEntry, centreOf (*sidechainEntry));
    EXPECT_EQ (processor->carrierSource->getIndex(), sidechain) << "and takes the click";
    EXPECT_TRUE (runMessageLoopUntil ([&content] { return findOpenMenu (content) == nullptr; }));

    click (name, centreOf (name));
    ASSERT_NE (findOpenMenu (content), nullptr);
    // The list is reopened first, so this checks that opening another panel closes an open list.
    editor->getViewController().showPreferencePanel();
    EXPECT_TRUE (runMessageLoopUntil ([&content] { return findOpenMenu (content) == nullptr; })) << "a panel opening over it closes it";

    showPanel (*editor, nullptr);
    settle();
    moveMouseOutOfWindow (*editor);
}

// The tile rebuilds the display on every source change: a meter that started enabled would
// show yellow dots with the carrier off until the carrier's value first arrived.
TEST_F (CarrierTile, ANewSidechainDisplayStartsWithItsMeterInTheCarriersState)
{
    const auto editor = createEditor();

    for (const bool carrierOn : { false, true })
    {
        SCOPED_TRACE (carrierOn);
        processor->carrierEnabled->setValueNotifyingHost (carrierOn ? 1.0f : 0.0f);
        settle();

        // Built directly rather than through the tile. Its meter state is checked before any
        // message is delivered, so the state must come from the constructor reading the carrier
        // switch.
        ExternalCarrierDisplay display (*editor);
        EXPECT_EQ (display.getMeter().isEnabled(), carrierOn) << "before any message is delivered";

        settle();
        EXPECT_EQ (display.getMeter().isEnabled(), carrierOn) << "and after";
    }
}

// Through OpenGL every repaint is a frame of the whole window: a steady level costs none.
TEST_F (CarrierTile, TheMeterRepaintsOnlyWhenItsLitDotsChange)
{
    // Subclass that counts paint calls and inherits the meter's constructors. It is used to see
    // whether a steady level causes repaints.
    struct CountingMeter : Meter
    {
        using Meter::Meter;

        void paint (juce::Graphics& g) override
        {
            ++paints;
            Meter::paint (g);
        }

        int paints = 0;
    };

    const auto editor = createEditor();
    CountingMeter meter (*editor);
    meter.setSize (60, 10);
    const TestWindow window (meter);
    meter.startRefreshing();

    // The condition never becomes true, so this just runs the message loop for the given time.
    const auto runFor = [] (int milliseconds) { runMessageLoopUntil ([] { return false; }, std::chrono::milliseconds (milliseconds)); };
    // Lets the window's first paints happen, so that settled is a baseline taken while the level
    // is unchanged.
    runFor (300);
    const int settled = meter.paints;

    // -60 dB is 0.001, below the -54 dB floor, so no dot lights, the same as the silence before. A
    // repaint here would draw the same picture.
    processor->sidechainLevel.store (levelFromDb (-60.0f));
    runFor (600);
    EXPECT_EQ (meter.paints, settled) << "no dot lights between silence and -60 dBFS: nothing to draw";

    // -20 dB is above -54, -45, -36 and -27 but not above -18, so four dots light and at least one
    // repaint must follow.
    processor->sidechainLevel.store (levelFromDb (-20.0f));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return meter.paints > settled; }, std::chrono::seconds (2))) << "four dots light";
    // The window system may paint once more right after (on a loaded machine a late expose of
    // the new window lands here): what counts is that the meter rests afterwards.
    runFor (300);
    // New baseline taken after any late paint, so that only paints caused by a steady level are
    // counted from here.
    const int afterChange = meter.paints;
    runFor (600);
    EXPECT_EQ (meter.paints, afterChange) << "and then it rests again";
}

TEST_F (CarrierTile, ColoursFollowTheCarrierSwitchAndTheBypass)
{
    const auto editor = createEditor();
    auto& tile = editor->getContent().getCarrierTile();
    auto& selector = tile.getSelector();

    struct Case
    {
        bool enabled, bypassed;
        juce::Colour title, powerOn, name, arrows;
    };

    // Bypass expectations are the normal colours passed through greyedOutColour with true.
    const auto grey = [] (juce::Colour colour) { return greyedOutColour (colour, true); };
    // Off and not bypassed: the title is muted, the name dim, and the arrows use the off colour.
    // The power button's on colour is the foreground colour when off and the carrier colour when
    // on.
    const std::vector<Case> cases {
        { false, false, Palette::foregroundMutedColour, Palette::foregroundColour, Palette::foregroundDimColour, Palette::foregroundOffColour },
        { true, false, Palette::foregroundColour, Palette::carrierColour, Palette::foregroundColour, Palette::foregroundDimColour },
        { true, true, grey (Palette::foregroundColour), grey (Palette::carrierColour), grey (Palette::foregroundColour), grey (Palette::foregroundDimColour) },
        { false, true, grey (Palette::foregroundMutedColour), grey (Palette::foregroundColour), grey (Palette::foregroundDimColour), grey (Palette::foregroundOffColour) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.enabled ? "carrier on" : "carrier off") + (c.bypassed ? ", bypassed" : ""));
        processor->carrierEnabled->setValueNotifyingHost (c.enabled ? 1.0f : 0.0f);
        processor->bypass->setValueNotifyingHost (c.bypassed ? 1.0f : 0.0f);
        settle();

        EXPECT_EQ (tile.getTitleLabel().findColour (juce::Label::textColourId), c.title);
        EXPECT_EQ (tile.getPowerButton().findColour (halvex::IconButton::onColourId), c.powerOn);
        // The power button's off colour depends only on bypass, whatever the carrier switch is.
        EXPECT_EQ (tile.getPowerButton().findColour (halvex::IconButton::offColourId), greyedOutColour (Palette::foregroundOffColour, c.bypassed));
        EXPECT_EQ (tile.getPowerButton().getToggleState(), c.enabled);
        EXPECT_EQ (selector.getNameLabel().findColour (juce::Label::textColourId), c.name);
        EXPECT_EQ (selector.getPreviousButton().findColour (halvex::IconButton::offColourId), c.arrows);
        EXPECT_EQ (selector.getNextButton().findColour (halvex::IconButton::offColourId), c.arrows);
        EXPECT_EQ (tile.getDisplay()->isShowingActivePicture(), c.enabled && ! c.bypassed) << "active only while on and not bypassed";
        // The display is drawn at 0.8 opacity whenever its picture is not active.
        EXPECT_EQ (tile.getDisplay()->getAlpha(), c.enabled && ! c.bypassed ? 1.0f : 0.8f);
    }
}

TEST (CarrierDisplay, DrawsItsPanelWithRimsAndItsPicture)
{
    WhiteNoiseCarrierDisplay display;
    // At 202 x 104 the picture's centred origin is a whole pixel: (202 - 114) / 2 = 44 and (104 -
    // 70) / 2 = 17.
    display.setSize (202, 104);
    const auto image = renderComponent (display);

    // Pixels inside the rims show the panel colour. The top row and left column are checked
    // against the darker rim colour.
    EXPECT_TRUE (pixelIsNear (image, 100, 5, Palette::carrierDisplayBackgroundColour, 0)) << "the panel";
    EXPECT_TRUE (pixelIsNear (image, 100, 0, juce::Colour (0xff1e2022), 0)) << "darker rim at the top";
    EXPECT_TRUE (pixelIsNear (image, 0, 50, juce::Colour (0xff1e2022), 0)) << "and at the left";
    // At alpha 0x33 the image's premultiplied pixels keep only a few steps of each colour.
    for (const auto& [x, y] : { std::pair { 100, 103 }, std::pair { 201, 50 } })
    {
        const auto rim = image.getPixelAt (x, y);
        // Alpha 0x33 (51 of 255) is about 20% opacity. After dropping alpha, the colour may differ
        // from the panel colour by at most 8, because premultiplication loses precision.
        EXPECT_NEAR (rim.getAlpha(), 0x33, 1) << "faint rim at " << x << ", " << y;
        EXPECT_LE (colourDistance (rim.withAlpha (1.0f), Palette::carrierDisplayBackgroundColour), 8) << rim.toDisplayString (true);
    }

    // The picture, at its natural size (114 x 70) in the middle.
    const auto picture = boundsOfPixelsUnlike (image.getClippedImage ({ 2, 2, 198, 100 }), Palette::carrierDisplayBackgroundColour, 4).translated (2, 2);
    EXPECT_TRUE (juce::Rectangle<int> (44, 17, 114, 70).expanded (1).contains (picture)) << picture.toString();
    // The width check rules out a search that found only a few stray pixels.
    EXPECT_GT (picture.getWidth(), 100);
    EXPECT_TRUE (display.isShowingActivePicture());
    EXPECT_EQ (display.getAlpha(), 1.0f);

    display.setActive (false);
    EXPECT_FALSE (display.isShowingActivePicture());
    EXPECT_EQ (display.getAlpha(), 0.8f);
    const auto inactive = renderComponent (display);
    // Inactive, the picture is drawn with strokes in the off colour. The bounds found in the
    // active picture are reused to look for them.
    EXPECT_TRUE (regionContains (inactive, picture, Palette::foregroundOffColour, 3)) << "the inactive picture's strokes";

    display.setActive (true);
    EXPECT_EQ (display.getAlpha(), 1.0f);

    // A display smaller than its rims draws nothing with a negative size.
    display.setSize (1, 1);
    // A 1 x 1 display is smaller than its rims, so the inner area would have a negative size.
    // Rendering must still complete.
    EXPECT_NO_FATAL_FAILURE ((void) renderComponent (display));
}

TEST_F (CarrierTile, TheMeterSitsInTheBottomLeftCornerOfTheSidechainDisplay)
{
    const auto editor = createEditor();
    ExternalCarrierDisplay display (*editor);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> meter;
    };

    // The meter sits 5 px from the left and bottom edges and is 10 px high, for example y = 104 -
    // 5 - 10 = 89. At a height of 16 it shrinks to 6 px so the 5 px margins hold. At 8 x 8 it
    // keeps its origin but has no size.
    const std::vector<Case> cases {
        { 202, 104, { 5, 89, 48, 10 } },
        { 60, 104, { 5, 89, 12, 10 } },
        { 60, 16, { 5, 5, 12, 6 } },
        { 8, 8, { 5, 5, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        display.setSize (c.width, c.height);
        EXPECT_EQ (display.getMeter().getBounds(), c.meter) << c.width << " x " << c.height;
    }

    // The faint line through the middle (y 52), over the rows it straddles, left of the waves
    // (which start at x 25).
    display.setSize (202, 104);
    const auto image = renderComponent (display);
    // Only the red channel is compared. The line is brighter than the panel, and anti-aliasing may
    // split it across rows 51 and 52, so their sum must exceed twice the background by more than
    // 4.
    const auto background = Palette::carrierDisplayBackgroundColour.getRed();
    EXPECT_EQ (image.getPixelAt (10, 40).getRed(), background);
    EXPECT_GT (image.getPixelAt (10, 51).getRed() + image.getPixelAt (10, 52).getRed(), 2 * background + 4);
}

// Dot k (counting from 0) lights only when the level is strictly above -54 + 9k dBFS, giving
// thresholds -54, -45, -36, -27, -18 and -9. Exactly -54 lights none, NaN and negative values
// light none, and infinity lights all six.
TEST_F (CarrierTile, TheMeterLightsDotKAboveMinus54Plus9kDbfs)
{
    const auto editor = createEditor();
    Meter meter (*editor);
    meter.setSize (48, 10); // dots centred at x 4, 12, ... 44, y 5

    struct Case
    {
        float level;
        int lit;
        const char* why;
    };

    const std::vector<Case> cases {
        { 0.0f, 0, "silence" },
        { -0.5f, 0, "a level below zero" },
        { levelFromDb (-60.0f), 0, "below the scale" },
        { levelFromDb (-54.0f), 0, "at its floor" },
        { levelFromDb (-53.0f), 1, "just above -54" },
        { levelFromDb (-44.0f), 2, "just above -45" },
        { levelFromDb (-30.0f), 3, "-30 dBFS: above -54, -45, -36, not -27" },
        { levelFromDb (-26.0f), 4, "just above -27" },
        { levelFromDb (-17.0f), 5, "just above -18" },
        { levelFromDb (-10.0f), 5, "just below -9" },
        { levelFromDb (-8.0f), 6, "just above -9" },
        { 1.0f, 6, "full scale" },
        { 4.0f, 6, "above full scale" },
        { std::numeric_limits<float>::quiet_NaN(), 0, "not a number" },
        { std::numeric_limits<float>::infinity(), 6, "infinitely loud" },
        { -std::numeric_limits<float>::infinity(), 0, "negative infinity" },
    };

    for (const bool enabled : { true, false })
    {
        meter.setEnabled (enabled);
        // A disabled meter draws its lit dots in a separate disabled colour. Unlit dots keep the
        // off colour in both states.
        const auto litColour = enabled ? Palette::meterSegmentOnColour : Palette::meterSegmentOnDisabledColour;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.why) + (enabled ? "" : ", disabled"));
            // The static count is checked alongside the drawing, which takes its level from the
            // processor's sidechainLevel.
            EXPECT_EQ (Meter::countLitDots (c.level), c.lit);

            editor->getProcessor().sidechainLevel.store (c.level);
            const auto image = renderComponent (meter);

            for (int dot = 0; dot < Meter::numberOfDots; ++dot)
                EXPECT_TRUE (pixelIsNear (image, 4 + 8 * dot, 5, dot < c.lit ? litColour : Palette::meterSegmentOffColour, 0)) << "dot " << dot;

            // x 8 is the boundary between dot 0 and dot 1, which must stay transparent.
            EXPECT_TRUE (pixelIsNear (image, 8, 5, juce::Colours::transparentBlack, 0)) << "nothing between the dots";
        }
    }
}

TEST_F (CarrierTile, TheMeterShowsTheSidechainLevelThatTheProcessorMeasures)
{
    // The carrier and source are set before the editor exists, so the tile builds an
    // external-carrier display from the start.
    processor->carrierEnabled->setValueNotifyingHost (1.0f);
    setSource (*processor, sidechain);
    const auto editor = createEditor();
    const TestWindow window (*editor);
    ASSERT_TRUE (waitUntilDrawn (*editor));

    auto* display = dynamic_cast<ExternalCarrierDisplay*> (editor->getContent().getCarrierTile().getDisplay());
    ASSERT_NE (display, nullptr);
    auto& meter = display->getMeter();
    // The meter follows the carrier switch through messages, so the test waits for it to be
    // enabled.
    ASSERT_TRUE (runMessageLoopUntil ([&meter] { return meter.isEnabled(); })) << "enabled with the carrier";

    const auto dotOnScreen = [&meter] (int dot) {
        // Each dot takes width / numberOfDots pixels, and its centre is at (dot + 0.5) segments.
        // This point is converted to screen coordinates and read from a 1 x 1 screen capture.
        const auto segment = static_cast<float> (meter.getWidth()) / static_cast<float> (Meter::numberOfDots);
        const auto centre = meter.localPointToGlobal (juce::Point<float> ((static_cast<float> (dot) + 0.5f) * segment, static_cast<float> (meter.getHeight()) / 2.0f));
        return captureScreen ({ juce::roundToInt (centre.x - 0.5f), juce::roundToInt (centre.y - 0.5f), 1, 1 }).getPixelAt (0, 0);
    };

    const auto countLitOnScreen = [&] {
        int lit = 0;
        for (int dot = 0; dot < Meter::numberOfDots; ++dot)
            lit += colourDistance (dotOnScreen (dot), Palette::meterSegmentOnColour) <= 24 ? 1 : 0;
        return lit;
    };

    struct Case
    {
        float amplitudeDb;
        int lit;
    };

    // The meter repaints by itself, ten times a second.
    for (const auto& c : { Case { -30.0f, 3 }, Case { 0.0f, 6 }, Case { -70.0f, 0 } })
    {
        SCOPED_TRACE (c.amplitudeDb);
        // The processor's measured level is checked against the expected count first. Then the
        // test waits up to 2 s for the screen to show the same count.
        feedSidechain (*processor, levelFromDb (c.amplitudeDb));
        EXPECT_EQ (Meter::countLitDots (processor->sidechainLevel.load()), c.lit);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return countLitOnScreen() == c.lit; }, std::chrono::seconds (2))) << countLitOnScreen();
    }

    // Carrier off: the meter is disabled, its lit dots turn grey, and the whole display is drawn
    // at 0.8 opacity over the tile.
    feedSidechain (*processor, 1.0f);
    processor->carrierEnabled->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&meter] { return ! meter.isEnabled(); }));
    EXPECT_EQ (display->getAlpha(), 0.8f);

    // A dot in the disabled colour, drawn at 0.8 opacity over the tile background, is expected to
    // appear as the background blended 80% toward that colour.
    const auto greyDot = Palette::tileBackgroundColour.interpolatedWith (Palette::meterSegmentOnDisabledColour, 0.8f);
    const auto allDotsGrey = [&] {
        for (int dot = 0; dot < Meter::numberOfDots; ++dot)
            if (colourDistance (dotOnScreen (dot), greyDot) > 6)
                return false;
        return true;
    };

    EXPECT_TRUE (runMessageLoopUntil (allDotsGrey)) << dotOnScreen (0).toDisplayString (true);
    // Pairs with the prepareToPlay calls made in feedSidechain.
    processor->releaseResources();
}
