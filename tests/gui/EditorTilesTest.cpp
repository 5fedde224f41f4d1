// The control tiles in the whole editor, in a real window: every knob and button answers real
// mouse clicks and drags and reaches its parameter with one host gesture, and screenshots of
// the window in a few states for a person to compare with the design.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "MessageLoop.h"
#include "ParameterGestureCounter.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <StyleHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using TilesInTheEditor = EditorFixture;
using Knob = halvex::RotarySliderQuoralV1;

constexpr float pi = juce::MathConstants<float>::pi;

// Runs four passes of dispatchPendingMessages rather than one, so messages queued while a pass is
// being handled get a pass of their own; the count is fixed, not "until the queue is empty".
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        dispatchPendingMessages();
}

// The centre in the component's own coordinates, which is the frame the click helpers take their
// position in.
juce::Point<float> centreOf (const juce::Component& component)
{
    return component.getLocalBounds().getCentre().toFloat();
}

/// The left point of a knob's value ring, in the knob's coordinates: where a drag or a
/// double-click on the ring (not on the value text) starts.
juce::Point<float> ringLeft (const Knob& knob)
{
    // The geometry comes from the knob's current size and options, so the point follows the knob
    // when the layout changes. One pixel right of the ring's left edge keeps the point inside the
    // ring; a ring at x = 10 gives (11, its centre y).
    const auto ring = Knob::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions()).ring;
    return { ring.getX() + 1.0f, ring.getCentreY() };
}

// getValue is normalised to 0..1; mapping it back to the parameter's range lets each expectation
// below use plain units, such as 25 for resolution.
float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

float defaultValue (const juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is called through the AudioProcessorParameter reference and returns a
    // normalised value, which is then mapped to the plain range as in plainValue.
    const juce::AudioProcessorParameter& base = parameter;
    return parameter.convertFrom0to1 (base.getDefaultValue());
}

/// A double-click is two clicks as well as a reset; JUCE's slider brackets each in a gesture.
constexpr int anyNumberOfGestures = -1;

} // namespace

TEST_F (TilesInTheEditor, MouseClicksAndDragsReachTheParametersWithOneHostGestureEach)
{
    // The knobs and buttons must be laid out in a shown window, and its first messages handled,
    // before any pointer event can land on them.
    const auto editor = createEditor();
    const TestWindow window (*editor);
    settle();

    auto& content = editor->getContent();
    auto& bands = content.getBandsTile();
    auto& carrier = content.getCarrierTile();

    // A negative pixel count drags down. Starting on the ring's left point makes the drag act on
    // the ring, not the value text.
    const auto dragUp = [] (Knob& knob, float pixels) {
        const auto from = ringLeft (knob);
        drag (knob, from, from.translated (0.0f, -pixels));
    };

    struct Action
    {
        const char* what;
        std::function<void()> perform;
        juce::RangedAudioParameter* parameter;
        // Takes the plain value read after the action and settling.
        std::function<bool (float)> isExpected;
        // The exact number of begun host gestures, or anyNumberOfGestures to skip that check. The
        // carrier arrow expects 0: its value must change with no begin counted.
        int gestures;
    };

    // The actions run in this order, and several expect a value left by an earlier one. The
    // double-click must bring resolution back to its default after the drag raised it. Solo is
    // clicked high then low, expecting 2 then 1. Bypass is clicked twice, expecting 1 then 0.
    const std::vector<Action> actions {
        { "drag the resolution knob up", [&] { dragUp (content.getResolutionTile().getSlider(), 30.0f); },
          processor->resolution, [] (float v) { return v > 25.0f; }, 1 },
        { "double-click its ring", [&] { doubleClick (content.getResolutionTile().getSlider(), ringLeft (content.getResolutionTile().getSlider())); },
          processor->resolution, [this] (float v) { return std::abs (v - defaultValue (*processor->resolution)) < 1.0e-4f; }, anyNumberOfGestures },
        { "drag the dry/wet knob down", [&] { dragUp (content.getMixTile().getSlider(), -30.0f); },
          processor->dryWet, [] (float v) { return v < 95.0f; }, 1 },
        { "drag the low shift knob up", [&] { dragUp (bands.getLowShiftSlider(), 30.0f); },
          processor->lowBandShift, [] (float v) { return v > 3.0f; }, 1 },
        { "drag the high shift knob down", [&] { dragUp (bands.getHighShiftSlider(), -60.0f); },
          processor->highBandShift, [] (float v) { return v < -3.0f; }, 1 },
        { "click the low power button", [&] { click (bands.getLowPowerButton(), centreOf (bands.getLowPowerButton())); },
          processor->lowBandOnOff, [] (float v) { return v == 0.0f; }, 1 },
        { "click the high power button", [&] { click (bands.getHighPowerButton(), centreOf (bands.getHighPowerButton())); },
          processor->highBandOnOff, [] (float v) { return v == 0.0f; }, 1 },
        { "click the high solo button", [&] { click (bands.getHighSoloButton(), centreOf (bands.getHighSoloButton())); },
          processor->soloBand, [] (float v) { return v == 2.0f; }, 1 },
        { "click the low solo button", [&] { click (bands.getLowSoloButton(), centreOf (bands.getLowSoloButton())); },
          processor->soloBand, [] (float v) { return v == 1.0f; }, 1 },
        { "click the carrier power button", [&] { click (carrier.getPowerButton(), centreOf (carrier.getPowerButton())); },
          processor->carrierEnabled, [] (float v) { return v == 1.0f; }, 1 },
        { "click the carrier's right arrow", [&] { click (carrier.getSelector().getNextButton(), centreOf (carrier.getSelector().getNextButton())); },
          processor->carrierSource, [] (float v) { return v == 1.0f; }, 0 },
        { "click the bypass button", [&] { click (content.getMixTile().getBypassButton(), centreOf (content.getMixTile().getBypassButton())); },
          processor->bypass, [] (float v) { return v == 1.0f; }, 1 },
        { "click the bypass button again", [&] { click (content.getMixTile().getBypassButton(), centreOf (content.getMixTile().getBypassButton())); },
          processor->bypass, [] (float v) { return v == 0.0f; }, 1 },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.what);
        // A new counter for each action, so its begins, ends and value changes count only that
        // action.
        ParameterGestureCounter host (*action.parameter);
        action.perform();
        // Settled before reading, so changes delivered through the message queue are counted and
        // visible.
        settle();

        EXPECT_TRUE (action.isExpected (plainValue (*action.parameter))) << plainValue (*action.parameter);
        EXPECT_GT (host.valueChanges, 0);
        // Checked even when the count is free: the begins of a double-click must still each have
        // an end.
        EXPECT_EQ (host.begins, host.ends) << "every gesture ends";

        if (action.gestures != anyNumberOfGestures)
        {
            EXPECT_EQ (host.begins, action.gestures);
        }
    }

    // The link switch is a state property, not a parameter.
    ASSERT_TRUE (processor->isBandLinkEnabled.get());
    // The check below reads the property right after the click, with no settling.
    click (bands.getLinkButton(), centreOf (bands.getLinkButton()));
    EXPECT_FALSE (processor->isBandLinkEnabled.get());

    // Leaves the pointer outside the window before the window and editor are destroyed.
    moveMouseOutOfWindow (*editor);
}

TEST_F (TilesInTheEditor, ScreenshotsOfTheWholeWindowInFourStates)
{
    struct State
    {
        const char* name;
        // Runs on the new processor before its editor is created, so the editor opens already
        // showing the state.
        std::function<void (Processor&)> setUp;
        /// Holds once the state shows on screen; checks what a person would look for.
        std::function<::testing::AssertionResult (const juce::Image&, Editor&)> shows;
    };

    // The component's size placed at its top-left in editor coordinates, found by mapping its
    // origin. These match the pixel coordinates of a shot of the editor's screen bounds.
    const auto inTile = [] (Editor& editor, juce::Component& component) {
        return component.getBoundsInParent().withPosition (editor.getLocalPoint (&component, juce::Point<int>()));
    };

    // Fixed pixel areas of the screenshot, not taken from the components, so they must move with
    // any layout change.
    const auto carrierTileArea = juce::Rectangle<int> (16, 404, 234, 180);
    const auto bandsTileArea = juce::Rectangle<int> (252, 404, 404, 180);

    const std::vector<State> states {
        { "default", [] (Processor&) {},
          [&] (const juce::Image& shot, Editor& editor) {
              auto& bands = editor.getContent().getBandsTile();
              // Each check returns at its first failure, with the element that failed appended to
              // the message.
              if (auto r = regionContains (shot, inTile (editor, bands.getLowPowerButton()), Palette::lowBandColour, 30); ! r) return r << " (low power)";
              if (auto r = regionContains (shot, inTile (editor, bands.getHighPowerButton()), Palette::highBandColour, 30); ! r) return r << " (high power)";
              if (auto r = regionContains (shot, inTile (editor, editor.getContent().getMixTile().getBypassButton()), Palette::foregroundOffColour, 20); ! r) return r << " (bypass button, grey)";
              return regionContains (shot, inTile (editor, editor.getContent().getCarrierTile().getTitleLabel()), Palette::foregroundMutedColour, 30) << " (carrier title, off)";
          } },
        { "bypassed", [] (Processor& p) { p.bypass->setValueNotifyingHost (1.0f); },
          [&] (const juce::Image& shot, Editor& editor) {
              if (auto r = regionContains (shot, inTile (editor, editor.getContent().getMixTile().getBypassButton()), Palette::bypassColour, 30); ! r) return r << " (bypass button, red)";
              // Any single pixel within 40 of the low band colour in the bands area fails this
              // state.
              if (countPixelsNear (shot, bandsTileArea, Palette::lowBandColour, 40) > 0) return ::testing::AssertionFailure() << "band colours while bypassed";
              return regionContains (shot, inTile (editor, editor.getContent().getBandsTile().getLowPowerButton()), juce::Colour (0xffb6b6b6), 30) << " (greyed power button)";
          } },
        { "carrier-sidechain", [] (Processor& p) {
              p.carrierEnabled->setValueNotifyingHost (1.0f);
              // setValueNotifyingHost takes a normalised value, so source 1 in plain units is
              // converted first.
              p.carrierSource->setValueNotifyingHost (p.carrierSource->convertTo0to1 (1.0f));
              // 10^(-30/20) ≈ 0.0316, the linear level of -30 dB, stored so the carrier meter has
              // dots to light.
              p.sidechainLevel.store (std::pow (10.0f, -30.0f / 20.0f));
          },
          [&] (const juce::Image& shot, Editor& editor) {
              auto& tile = editor.getContent().getCarrierTile();
              if (auto r = regionContains (shot, inTile (editor, tile.getPowerButton()), Palette::carrierColour, 30); ! r) return r << " (power on)";
              if (auto r = regionContains (shot, inTile (editor, tile.getSelector().getNameLabel()), Palette::foregroundColour, 30); ! r) return r << " (name)";
              // At least three pixels within 12 of the lit-segment colour must appear in the
              // carrier area.
              if (countPixelsNear (shot, carrierTileArea, Palette::meterSegmentOnColour, 12) < 3) return ::testing::AssertionFailure() << "no lit meter dots";
              return ::testing::AssertionSuccess();
          } },
        { "low-band-soloed", [] (Processor& p) { *p.soloBand = 1; },
          [&] (const juce::Image& shot, Editor& editor) {
              auto& bands = editor.getContent().getBandsTile();
              if (auto r = regionContains (shot, inTile (editor, bands.getLowSoloButton()), Palette::lowBandColour, 40); ! r) return r << " (low solo lit)";
              // The high solo button must show no pixel near the high band colour at all.
              if (countPixelsNear (shot, inTile (editor, bands.getHighSoloButton()), Palette::highBandColour, 40) > 0) return ::testing::AssertionFailure() << "high solo lit";
              return ::testing::AssertionSuccess();
          } },
    };

    for (const auto& state : states)
    {
        SCOPED_TRACE (state.name);
        // A new processor for each state, so the setup of an earlier state does not carry into the
        // next editor, which createEditor builds from this processor.
        processor = std::make_unique<Processor>();
        state.setUp (*processor);

        const auto editor = createEditor();
        const TestWindow window (*editor);
        ASSERT_TRUE (waitUntilDrawn (*editor));

        juce::Image shot;
        // Captures again on each loop turn until the check holds or the loop gives up. shot keeps
        // the last capture either way, so the saved image shows the frame that was checked.
        const bool shown = runMessageLoopUntil ([&] {
            shot = captureScreen (editor->getScreenBounds());
            return static_cast<bool> (state.shows (shot, *editor));
        });

        // Written whether or not the state showed, so a person can compare a failing frame too.
        writePng (shot, juce::String ("editor-tiles-") + state.name);

        // The tile row, twice as large, pixels kept sharp.
        const auto row = shot.getClippedImage ({ 0, 398, 912, 202 });
        // Each side is doubled, so a 912 x 202 row becomes 1824 x 404.
        writePng (row.rescaled (row.getWidth() * 2, row.getHeight() * 2, juce::Graphics::lowResamplingQuality),
                  juce::String ("editor-tiles-") + state.name + "-row-x2");
        // The check is run again only to get its message: the loop kept just the bool.
        EXPECT_TRUE (shown) << state.shows (shot, *editor).message();
    }
}
