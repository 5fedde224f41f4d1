// The bands tile: power and solo buttons, the shift knobs and their link (drag, double-click,
// hover), the capsule that shows the link, its colours and its layout. The tile runs in a real
// window with a processor, and the mouse goes through JUCE's own event paths.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "HandDrivenAnimationClock.h"
#include "MessageLoop.h"
#include "ParameterGestureCounter.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <FactoryPresets.h>
#include <Palette.h>
#include <StyleHelpers.h>
#include <editor/BandsControlTile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using Knob = halvex::RotarySliderQuoralV1;

// Used to place points on a knob's ring: an angle of 1.5 * pi, measured clockwise from twelve
// o'clock, is nine o'clock, the left side of the ring at the height of its centre.
constexpr float pi = juce::MathConstants<float>::pi;

/// Delivers what parameter and property changes have started: their announcements reach the
/// tile a message-loop pass or two later.
void settle()
{
    // It runs a fixed number of passes rather than waiting on a condition, so it returns whether
    // or not anything changed.
    for (int pass = 0; pass < 4; ++pass)
        dispatchPendingMessages();
}

// Each test builds a fresh tile on the fixture's processor. The tile is sized before any window
// holds it, and it is owned by the fixture, so it outlives the TestWindow that each test makes on
// it.
class BandsTile : public EditorFixture
{
protected:
    void SetUp() override
    {
        tile = std::make_unique<BandsControlTile> (*processor);
        tile->setSize (404, 180);
        settle(); // the link's first look at the link switch
    }

    /// A point on the middle of a knob's value ring (knob coordinates), at `angle` radians
    /// clockwise from twelve o'clock.
    static juce::Point<float> ringPoint (const Knob& knob, float angle)
    {
        // The ring comes from the knob's own size and options, so the point follows the layout
        // instead of resting on fixed pixels.
        const auto geometry = Knob::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions());
        // Half the ring rectangle's width is its radius, so the point lies on the ring's mid-line;
        // for example, 1.5 * pi gives the leftmost point.
        return geometry.ring.getCentre().getPointOnCircumference (geometry.ring.getWidth() / 2.0f, angle);
    }

    static juce::Point<float> centreOf (const juce::Component& component)
    {
        // Local bounds give the centre in the component's own coordinates, the frame that click
        // and moveMouse take here.
        return component.getLocalBounds().getCentre().toFloat();
    }

    static void setShift (juce::AudioParameterFloat& parameter, float semitones)
    {
        // Semitones are converted to the parameter's 0..1 range, and setValueNotifyingHost is used
        // so that listeners, the tile among them, hear of the change as they would of a host
        // change.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (semitones));
    }

    std::unique_ptr<BandsControlTile> tile;
};

} // namespace

// The parameter changes during the click itself, but the buttons' lit states change only after
// settle, so each step checks the index first and the toggles second.
TEST_F (BandsTile, SoloButtonsAreExclusiveAndTheLitOneEndsSoloing)
{
    const TestWindow window (*tile);
    auto& low = tile->getLowSoloButton();
    auto& high = tile->getHighSoloButton();
    ParameterGestureCounter gestures (*processor->soloBand);

    // One click and the state expected after it; by the steps' own pairs, soloBand 0 is no solo, 1
    // is low and 2 is high.
    struct Step
    {
        halvex::IconButton* clicked;
        int soloBand;
        bool lowLit, highLit;
        const char* why;
    };

    const std::vector<Step> steps {
        { &low, 1, true, false, "low soloed" },
        { &high, 2, false, true, "high soloed: the low button goes off through the parameter" },
        { &high, 0, false, false, "the lit button ends soloing" },
        { &high, 2, false, true, "high soloed again" },
        { &low, 1, true, false, "straight from high to low" },
        { &low, 0, false, false, "and off" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.why);
        click (*step.clicked, centreOf (*step.clicked));
        EXPECT_EQ (processor->soloBand->getIndex(), step.soloBand);
        settle();
        EXPECT_EQ (low.getToggleState(), step.lowLit);
        EXPECT_EQ (high.getToggleState(), step.highLit);
    }

    // Six clicks give six begin/end pairs, so no click, not even one that ends soloing, skips or
    // doubles its host gesture.
    EXPECT_EQ (gestures.begins, static_cast<int> (steps.size())) << "one host gesture per click";
    EXPECT_EQ (gestures.ends, static_cast<int> (steps.size()));

    // The host solos a band: the buttons follow, and a click on the lit one still ends it.
    *processor->soloBand = 1;
    // The host's assignment reaches the buttons only after settle; low lights even though its last
    // click switched soloing off.
    settle();
    EXPECT_TRUE (low.getToggleState());
    // The button toggles from the parameter's state rather than from its own last click, so the
    // click on the now-lit low button ends soloing.
    click (low, centreOf (low));
    EXPECT_EQ (processor->soloBand->getIndex(), 0);

    // Leaves the pointer outside the window before the window goes, so no hover is left on the
    // tile's components.
    moveMouseOutOfWindow (*tile);
}

TEST_F (BandsTile, PowerButtonsSwitchTheirBandAndDimItsKnobAndCaption)
{
    const TestWindow window (*tile);
    auto& power = tile->getLowPowerButton();

    // Checks one band: an on band shows its own colour on the knob arc and the dim colour on the
    // caption, and an off band shows the inactive arc and the off caption.
    const auto expectBand = [] (juce::Slider& knob, juce::Label& caption, juce::Colour bandColour, bool on) {
        EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId), on ? bandColour : Palette::knobArcInactiveColour);
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), on ? Palette::foregroundDimColour : Palette::foregroundOffColour);
    };

    // Low starts on, so this first click switches it off; the parameter changes at once, and the
    // colours change only after settle.
    click (power, centreOf (power));
    EXPECT_FALSE (processor->lowBandOnOff->get());
    settle();
    EXPECT_FALSE (power.getToggleState());
    expectBand (tile->getLowShiftSlider(), tile->getLowShiftLabel(), Palette::lowBandColour, false);
    expectBand (tile->getHighShiftSlider(), tile->getHighShiftLabel(), Palette::highBandColour, true);
    EXPECT_EQ (power.findColour (halvex::IconButton::offColourId), Palette::foregroundOffColour) << "an off power button is drawn in the off colour";
    EXPECT_EQ (tile->getLowSoloButton().findColour (halvex::IconButton::onColourId), Palette::lowBandColour) << "the solo button keeps its colours";

    // The host switches the other band off.
    processor->highBandOnOff->setValueNotifyingHost (0.0f);
    // A host change takes the same asynchronous path as a click, so the high band dims after
    // settle without any click.
    settle();
    EXPECT_FALSE (tile->getHighPowerButton().getToggleState());
    expectBand (tile->getHighShiftSlider(), tile->getHighShiftLabel(), Palette::highBandColour, false);

    // Low goes back on; high stays off, as the host left it.
    click (power, centreOf (power));
    EXPECT_TRUE (processor->lowBandOnOff->get());
    settle();
    expectBand (tile->getLowShiftSlider(), tile->getLowShiftLabel(), Palette::lowBandColour, true);

    moveMouseOutOfWindow (*tile);
}

TEST_F (BandsTile, AnInactiveTileGreysOutEveryColour)
{
    struct Probe
    {
        juce::Component* component;
        int colourId;
        juce::Colour active;
        juce::Colour inactive;
    };

    const std::vector<Probe> probes {
        { &tile->getLowPowerButton(), halvex::IconButton::onColourId, Palette::lowBandColour, juce::Colour (0xffb6b6b6) },
        { &tile->getLowSoloButton(), halvex::IconButton::offColourId, Palette::foregroundOffColour, juce::Colour (0xff505050) },
        { &tile->getLowShiftSlider(), juce::Slider::thumbColourId, Palette::lowBandColour, juce::Colour (0xffb6b6b6) },
        { &tile->getLowShiftLabel(), juce::Label::textColourId, Palette::foregroundDimColour, juce::Colour (0xff747474) },
        { &tile->getHighPowerButton(), halvex::IconButton::onColourId, Palette::highBandColour, juce::Colour (0xffb6b6b6) },
        { &tile->getHighShiftSlider(), juce::Slider::thumbColourId, Palette::highBandColour, juce::Colour (0xffb6b6b6) },
        { &tile->getLinkButton(), halvex::IconButton::onColourId, Palette::linkButtonOnColour, juce::Colour (0xff949494) },
        { &tile->getLinkButton(), halvex::IconButton::offColourId, Palette::linkButtonOffColour, juce::Colour (0xff696969) },
    };

    // The false pass comes first, so the true pass shows that greying is undone and not only
    // applied.
    for (const bool active : { false, true })
    {
        tile->setActive (active);
        // For each pass, colours are checked only after both calls, made in this order.
        tile->bypassStateChanged();

        for (const auto& probe : probes)
            EXPECT_EQ (probe.component->findColour (probe.colourId), active ? probe.active : probe.inactive)
                << probe.component->getName() << " id " << std::hex << probe.colourId << (active ? " active" : " inactive");
    }
}

TEST_F (BandsTile, LayoutAndTooltips)
{
    // At 405 x 180 the knob circles are 92 px, 96 px apart, the link button between them.
    tile->setSize (405, 180);

    // geometry.knob is in the knob's own coordinates; adding the knob's position moves it into
    // tile coordinates.
    const auto knobSquareOf = [] (const Knob& knob) {
        return Knob::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions()).knob + knob.getPosition().toFloat();
    };

    const auto low = knobSquareOf (tile->getLowShiftSlider());
    const auto high = knobSquareOf (tile->getHighShiftSlider());
    EXPECT_TRUE (boundsNear (low.toNearestInt(), { 62, 40, 92, 92 })) << low.toString();
    EXPECT_TRUE (boundsNear (high.toNearestInt(), { 250, 40, 92, 92 })) << high.toString();
    // Low's right edge is 62 + 92 = 154 and high starts at 250, so the gap is 96.
    EXPECT_NEAR (high.getX() - low.getRight(), 96.0f, 1.0f);
    // The gap's midpoint is (154 + 250) / 2 = 202, and a 40 px button centred there starts at 182.
    EXPECT_TRUE (boundsNear (tile->getLinkButton().getBounds(), { 182, 76, 40, 28 }));

    // The header rows at the tile's outer corners; the solo buttons one pixel below centre.
    EXPECT_TRUE (boundsNear (tile->getLowPowerButton().getBounds(), { 16, 11, 14, 14 }));
    // The solo button is 14 px past the power button: 16 + 14 + 14 = 44.
    EXPECT_TRUE (boundsNear (tile->getLowSoloButton().getBounds(), { 44, 12, 13, 13 }));
    // The power button mirrors low's: a 16 px margin from the right edge gives x = 375.
    EXPECT_TRUE (boundsNear (tile->getHighPowerButton().getBounds(), { 405 - 16 - 14, 11, 14, 14 }));
    // The solo button mirrors low's spacing: 375 - 14 - 13 = 348.
    EXPECT_TRUE (boundsNear (tile->getHighSoloButton().getBounds(), { 405 - 16 - 14 - 14 - 13, 12, 13, 13 }));
    // The caption sits under the knob circle, with the same x and width as the low knob square.
    EXPECT_TRUE (boundsNear (tile->getLowShiftLabel().getBounds(), { 62, 152, 92, 13 }));

    EXPECT_EQ (tile->getLowShiftLabel().getText(), "Low Shift");
    EXPECT_EQ (tile->getHighShiftLabel().getText(), "High Shift");

    // Expected tooltips go through juce::translate too, so the comparison holds whatever
    // translation is loaded.
    for (auto* button : { &tile->getLowPowerButton(), &tile->getLowSoloButton(), &tile->getHighSoloButton(), &tile->getHighPowerButton() })
        EXPECT_EQ (button->getTooltip(), juce::translate ("tooltipBandPowerAndSolo"));

    EXPECT_EQ (tile->getLowShiftSlider().getTooltip(), juce::translate ("tooltipBandShift"));
    EXPECT_EQ (tile->getHighShiftSlider().getTooltip(), juce::translate ("tooltipBandShift"));
    EXPECT_EQ (tile->getLinkButton().getTooltip(), juce::translate ("tooltipBandLink"));
}

TEST_F (BandsTile, ADragOnOneKnobMovesTheOtherWhileLinkedWithOneHostGestureEach)
{
    // Each pass resets both shifts and the link, and makes its own window, so the unlinked pass
    // does not depend on the linked one.
    for (const bool linked : { true, false })
    {
        SCOPED_TRACE (linked ? "linked" : "not linked");
        setShift (*processor->lowBandShift, 0.0f);
        setShift (*processor->highBandShift, 12.0f);
        processor->isBandLinkEnabled.set (linked);
        settle(); // the link takes the difference when it is switched on

        const TestWindow window (*tile);
        auto& knob = tile->getLowShiftSlider();
        // The counters are made after the set-up, so they count only the drag's gestures.
        ParameterGestureCounter lowGestures (*processor->lowBandShift);
        ParameterGestureCounter highGestures (*processor->highBandShift);

        // The drag starts on the left of the ring and moves 40 px straight up.
        const auto from = ringPoint (knob, 1.5f * pi);
        drag (knob, from, from.translated (0.0f, -40.0f));
        settle();

        const float low = processor->lowBandShift->get();
        EXPECT_GT (low, 5.0f) << "dragging up turns the knob up";
        EXPECT_EQ (lowGestures.begins, 1);
        EXPECT_EQ (lowGestures.ends, 1);

        if (linked)
        {
            // A kept difference of 12 means, for example, that low at 6 puts high at 18.
            EXPECT_NEAR (processor->highBandShift->get() - low, 12.0f, 0.01f) << "the difference is kept";
            EXPECT_EQ (highGestures.begins, 1) << "the follower's own gesture, matching the leader's";
            EXPECT_EQ (highGestures.ends, 1);
        }
        else
        {
            // Exact equality holds because, unlinked, nothing writes to high at all.
            EXPECT_EQ (processor->highBandShift->get(), 12.0f);
            EXPECT_EQ (highGestures.begins, 0);
        }

        // In both cases the high knob's displayed value matches its parameter after settle.
        EXPECT_NEAR (tile->getHighShiftSlider().getValue(), processor->highBandShift->get(), 0.001) << "the other knob shows it";
        moveMouseOutOfWindow (*tile);
    }
}

TEST_F (BandsTile, ADoubleClickOnAKnobsRingResetsBothKnobsWhileLinked)
{
    for (const bool linked : { true, false })
    {
        SCOPED_TRACE (linked ? "linked" : "not linked");
        processor->isBandLinkEnabled.set (linked);
        setShift (*processor->lowBandShift, 10.0f);
        setShift (*processor->highBandShift, 5.0f);
        settle();

        const TestWindow window (*tile);
        auto& knob = tile->getLowShiftSlider();
        doubleClick (knob, ringPoint (knob, 1.5f * pi));

        // Checked with no settle: the double-click resets the clicked knob's parameter
        // synchronously.
        EXPECT_EQ (processor->lowBandShift->get(), 0.0f) << "the clicked knob returns to its default";

        if (linked)
        {
            // The follower reaches its default later, so the loop runs until it does instead of
            // for a fixed number of passes.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->highBandShift->get() == 0.0f; })) << "and so does the other";

            // The link starts afresh from the two equal values: the next drag keeps them equal.
            const auto from = ringPoint (knob, 1.5f * pi);
            drag (knob, from, from.translated (0.0f, -30.0f));
            settle();
            EXPECT_GT (processor->lowBandShift->get(), 3.0f);
            EXPECT_NEAR (processor->highBandShift->get(), processor->lowBandShift->get(), 0.01f);
        }
        else
        {
            // Settling first means that a late write from the link would show here.
            settle();
            EXPECT_EQ (processor->highBandShift->get(), 5.0f) << "the other knob keeps its value";
        }

        moveMouseOutOfWindow (*tile);
    }
}

TEST_F (BandsTile, HoveringOneLinkedKnobShowsBothValuesUntilTheLinkIsSwitchedOff)
{
    const TestWindow window (*tile);
    // The animation clock is advanced by hand, so the fades end at known times.
    HandDrivenAnimationClock clock;
    auto& low = tile->getLowShiftSlider();
    auto& high = tile->getHighShiftSlider();
    // The text box's alpha stands for whether a knob's value shows: 1 is fully shown and 0 is
    // hidden.
    const auto alphaOf = [] (Knob& knob) { return knob.getTextBox()->getAlpha(); };

    // Hovers the low knob, then advances 400 ms, long enough for the fade-in to reach full alpha.
    const auto hoverLowAndWait = [&] {
        moveMouse (low, centreOf (low));
        clock.settle (*tile);
        clock.advanceTo (clock.nowMs() + 400.0, *tile);
    };

    // Leaves and runs out both the pause and the fade, and asserts that both values are hidden, so
    // the next step starts from zero alpha.
    const auto leaveAndWait = [&] {
        moveMouseOutOfWindow (*tile);
        clock.settle (*tile);
        const auto left = clock.nowMs();
        clock.advanceTo (left + 1000.0, *tile); // the pause before the fade
        clock.advanceTo (left + 1400.0, *tile); // and the fade
        ASSERT_EQ (alphaOf (low), 0.0f);
        ASSERT_EQ (alphaOf (high), 0.0f);
    };

    hoverLowAndWait();
    EXPECT_EQ (alphaOf (low), 1.0f);
    EXPECT_EQ (alphaOf (high), 1.0f) << "linked: both values show";
    leaveAndWait();

    // The "Default" preset switches the link off and back on; the tile hears one change to on
    // while it is on already.
    factoryPresets[0].apply (processor->parameters);
    settle();
    // The preset leaves the link on; the hover below shows that the tile still treats it as
    // linked.
    ASSERT_TRUE (processor->isBandLinkEnabled.get());

    hoverLowAndWait();
    EXPECT_EQ (alphaOf (high), 1.0f) << "still linked after the preset";
    leaveAndWait();

    // Unlinked: the other knob's value stays hidden.
    click (tile->getLinkButton(), centreOf (tile->getLinkButton()));
    ASSERT_FALSE (processor->isBandLinkEnabled.get());
    settle();
    leaveAndWait();

    hoverLowAndWait();
    EXPECT_EQ (alphaOf (low), 1.0f);
    EXPECT_EQ (alphaOf (high), 0.0f) << "unlinked: only the hovered knob shows its value";
    leaveAndWait();

    // Linked again from the host's state: both again.
    processor->isBandLinkEnabled.set (true);
    // Only the link switch changes here; the hover shows that the tile hears it from the
    // processor's state.
    settle();
    hoverLowAndWait();
    EXPECT_EQ (alphaOf (high), 1.0f);
    moveMouseOutOfWindow (*tile);
}

TEST_F (BandsTile, TheCapsuleShowsWhileLinkedAndFaintlyWhileThePointerIsOverTheLinkButton)
{
    const TestWindow window (*tile);
    auto& linkButton = tile->getLinkButton();

    // The capsule's top edge is the straight line between the two rings' tops; measure how much
    // it lightens the tile in a short column across it, above the link button.
    const auto& knob = tile->getLowShiftSlider();
    const auto geometry = Knob::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions());
    // The ring's top in knob coordinates plus the knob's y gives the capsule's top edge in tile
    // coordinates.
    const int lineY = juce::roundToInt (geometry.ring.getY() + static_cast<float> (knob.getY()));
    // The link button's centre column lies between the knobs, where the capsule's straight edge
    // runs.
    const int column = linkButton.getBounds().getCentreX();

    // Sums how far each of the seven pixels on lineY - 3 to lineY + 3 exceeds the background's red
    // channel; the sum is zero where the column matches the background.
    const auto lineStrength = [&] {
        const auto image = renderComponent (*tile);
        int sum = 0;

        for (int y = lineY - 3; y <= lineY + 3; ++y)
            sum += image.getPixelAt (column, y).getRed() - Palette::tileBackgroundColour.getRed();

        return sum;
    };

    ASSERT_TRUE (processor->isBandLinkEnabled.get());
    const int linked = lineStrength();
    EXPECT_GT (linked, 10) << "linked: the capsule shows";

    click (linkButton, centreOf (linkButton));
    settle();
    ASSERT_FALSE (processor->isBandLinkEnabled.get());
    EXPECT_GT (lineStrength(), 0) << "unlinked, the pointer over the link button: still shown";
    // Half alpha halves the lightening: for example, linked = 60 expects about 30, plus or minus
    // 10.
    EXPECT_NEAR (lineStrength(), linked / 2, linked / 6) << "at half the alpha";

    // Moves the pointer to the tile's bottom-left corner, away from the link button.
    moveMouse (*tile, { 5.0f, 170.0f });
    EXPECT_EQ (lineStrength(), 0) << "unlinked, the pointer elsewhere: gone";

    moveMouse (linkButton, centreOf (linkButton));
    EXPECT_NEAR (lineStrength(), linked / 2, linked / 6);

    moveMouseOutOfWindow (*tile);
    EXPECT_EQ (lineStrength(), 0);
}
