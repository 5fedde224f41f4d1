// The split-frequency marker of the spectral view: snapping, the label's place, and dragging,
// double clicks and typed entry through real mouse and key events in the editor's window, each
// press one host gesture.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"
#include "editor/FrequencyAxis.h"
#include "editor/SpectralView.h"
#include "editor/SpectralViewSplitFrequencySlider.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Slider = SpectralView::SplitFrequencySlider;

/// What the host hears of a parameter: its gestures, and whether each value change came
/// inside one.
class GestureRecorder final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;

        if (! gestureOpen)
            ++changesOutsideAGesture;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends)++;
        gestureOpen = starting;
    }

    int begins = 0;
    int ends = 0;
    int changes = 0;
    int changesOutsideAGesture = 0;

private:
    juce::AudioProcessorParameter& parameter;
    bool gestureOpen = false;
};

class SplitFrequencySliderInEditor : public EditorFixture
{
protected:
    SplitFrequencySliderInEditor() : window (*editor), view (editor->getContent().getSpectralView()), slider (view.getSlider()) {}

    [[nodiscard]] float splitHz() const { return processor->splitFreq->get(); }

    /// Sets the split as the host would, and waits until the marker has followed.
    void setSplitFromTheHost (float hz)
    {
        processor->splitFreq->setValueNotifyingHost (processor->splitFreq->convertTo0to1 (hz));
        ASSERT_TRUE (runMessageLoopUntil ([this, hz] { return slider.formatFrequency() == SpectralView::formatFrequency (hz); }));
        dispatchPendingMessages();
    }

    /// A point on the marker's handle, where a press takes the marker.
    [[nodiscard]] juce::Point<float> onTheHandle() const
    {
        return { std::round (frequencyToX (splitHz(), 912.0f)), static_cast<float> (slider.getHeight() - 10) };
    }

    [[nodiscard]] static float xOf (float hz) { return std::round (frequencyToX (hz, 912.0f)); }
    [[nodiscard]] static float hzAt (float x) { return xToFrequency (x, 912.0f); }

    std::unique_ptr<Editor> editor = createEditor();
    TestWindow window;
    SpectralView& view;
    Slider& slider;
};

} // namespace

TEST (SplitFrequencySliderSnapping, ShiftRoundsToTwoDigitsAltToWholeOctaves)
{
    const juce::ModifierKeys none;
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
    const juce::ModifierKeys both (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);

    struct Case
    {
        float pointerHz;
        juce::ModifierKeys modifiers;
        float expectedHz;
    };

    // Shift: steps of 10 Hz below 1 kHz (never finer), 100 Hz to 10 kHz, 1 kHz above, halves
    // away from zero. Alt: octaves from 640 Hz, where the drag began. Shift wins.
    const std::vector<Case> cases {
        { 1234.0f, shift, 1200.0f }, { 87.0f, shift, 90.0f },    { 12345.0f, shift, 12000.0f }, { 15.0f, shift, 20.0f },
        { 25.0f, shift, 30.0f },     { 995.0f, shift, 1000.0f }, { 1250.0f, shift, 1300.0f },   { 1234.0f, none, 1234.0f },
        { 330.0f, alt, 320.0f },     { 1100.0f, alt, 1280.0f },  { 2000.0f, alt, 2560.0f },     { 900.0f, alt, 640.0f },
        { 1234.0f, both, 1200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.pointerHz) + " with modifiers " + std::to_string (c.modifiers.getRawFlags()));
        EXPECT_FLOAT_EQ (Slider::snappedFrequency (c.pointerHz, c.modifiers, 640.0f), c.expectedHz);
    }
}

TEST (SplitFrequencySliderLabel, BesideTheHandleOnTheSideWithRoomAndInsideTheEdges)
{
    // A slider 912 x 318: the label is centred on the handle's height (308), 10 pixels from the
    // marker, on its left once the marker is right of the middle, and 10 pixels inside the sides.
    struct Case
    {
        float markerX;
        juce::Rectangle<int> expected;
    };

    const std::vector<Case> cases {
        { 200.0f, { 210, 299, 50, 18 } }, { 456.0f, { 466, 299, 50, 18 } }, { 457.0f, { 397, 299, 50, 18 } },
        { 800.0f, { 740, 299, 50, 18 } }, { 2.0f, { 12, 299, 50, 18 } },    { 905.0f, { 845, 299, 50, 18 } },
        { 895.0f, { 835, 299, 50, 18 } }, { -40.0f, { 10, 299, 50, 18 } }, { 960.0f, { 852, 299, 50, 18 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.markerX);
        EXPECT_EQ (Slider::labelBox (c.markerX, 912, 318, 40.0f, 18.0f), c.expected);
    }
}

TEST_F (SplitFrequencySliderInEditor, ADragIsOneGestureAndFollowsThePointer)
{
    GestureRecorder host (*processor->splitFreq);
    drag (view, onTheHandle(), { xOf (2000.0f), 150.0f });

    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_GT (host.changes, 1) << "moved along with the pointer";
    EXPECT_EQ (host.changesOutsideAGesture, 0);
    EXPECT_NEAR (splitHz(), hzAt (xOf (2000.0f)), 0.05f);

    // Beside the marker (not on it, nor between it and its label) the view beneath gets the
    // press: nothing moves.
    drag (view, { xOf (100.0f), 150.0f }, { xOf (200.0f), 150.0f });
    EXPECT_EQ (host.begins, 1);
    EXPECT_NEAR (splitHz(), hzAt (xOf (2000.0f)), 0.05f);

    // Back over the marker: its label, left of it in the right half, shows the frequency.
    moveMouse (view, onTheHandle());
    const auto label = slider.getTextEditor().getBounds() + view.getScreenPosition();
    EXPECT_LT (label.getRight(), view.getScreenPosition().x + juce::roundToInt (frequencyToX (splitHz(), 912.0f)));
    juce::Image shot;
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        shot = captureScreen (label.expanded (2));
        return regionContains (shot, shot.getBounds(), Palette::splitSliderColour.withBrightness (0.2f), 2)
               && regionContains (shot, shot.getBounds(), Palette::splitSliderColour, 8);
    }));
    writePng (captureScreen (editor->getScreenBounds()), "split-marker-hovered");
}

TEST_F (SplitFrequencySliderInEditor, ShiftDragSnapsToRoundFrequencies)
{
    struct Case
    {
        float pointerHz;
        float expectedHz;
    };

    for (const auto& c : { Case { 1234.0f, 1200.0f }, Case { 87.0f, 90.0f }, Case { 12345.0f, 12000.0f }, Case { 432.0f, 430.0f } })
    {
        SCOPED_TRACE (c.pointerHz);
        const auto from = onTheHandle();
        const ScopedHeldModifierKeys shift (view, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        GestureRecorder host (*processor->splitFreq);

        // The pointer lands on the nearest pixel; the step hides that.
        drag (view, from, { xOf (c.pointerHz), 150.0f });
        EXPECT_FLOAT_EQ (splitHz(), c.expectedHz);
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
    }
}

TEST_F (SplitFrequencySliderInEditor, AltDragMovesInOctavesFromTheFirstDragEventAndAgainAfterAModifierChange)
{
    const auto handle = onTheHandle();
    const auto y = handle.y;
    const ScopedHeldModifierKeys alt (view, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    GestureRecorder host (*processor->splitFreq);

    pressMouse (view, handle);
    const auto startX = handle.x + 1.0f;
    moveMouseWithButtonDown (view, { startX, y });
    const auto startHz = hzAt (startX);
    EXPECT_NEAR (splitHz(), startHz, startHz * 1e-4f) << "no octave yet";

    auto pointerX = startX;

    for (const auto octaves : { -1, 2, 1, -3 })
    {
        SCOPED_TRACE (octaves);
        // A little past the octave: the pointer's frequency is rounded to the nearest one.
        pointerX = xOf (startHz * std::exp2 (static_cast<float> (octaves) + 0.3f));
        moveMouseWithButtonDown (view, { pointerX, y });
        const auto expected = startHz * std::exp2 (static_cast<float> (octaves));
        EXPECT_NEAR (splitHz(), expected, expected * 1e-4f);
    }

    // Alt let go and pressed again: the octaves count from where the pointer is at the next
    // drag event, which sets the frequency under it; the one after moves in octaves again.
    holdModifierKeys (view, {});
    holdModifierKeys (view, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    const auto restartX = xOf (3000.0f);
    const auto restartHz = hzAt (restartX);
    moveMouseWithButtonDown (view, { restartX, y });
    EXPECT_NEAR (splitHz(), restartHz, restartHz * 1e-4f);

    const auto endX = xOf (restartHz * std::exp2 (1.2f));
    moveMouseWithButtonDown (view, { endX, y });
    EXPECT_NEAR (splitHz(), restartHz * 2.0f, restartHz * 2e-4f);

    releaseMouse (view, { endX, y });
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (SplitFrequencySliderInEditor, DoubleClickOnTheMarkerResetsTo640WithinItsGesture)
{
    setSplitFromTheHost (3000.0f);
    GestureRecorder host (*processor->splitFreq);

    doubleClick (view, onTheHandle());
    EXPECT_FLOAT_EQ (splitHz(), 640.0f);
    EXPECT_EQ (host.begins, 2) << "each press is a gesture";
    EXPECT_EQ (host.ends, 2);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.changesOutsideAGesture, 0);
    EXPECT_FALSE (slider.getTextEditor().isVisible());

    // Already at the default: nothing is sent.
    doubleClick (view, onTheHandle());
    EXPECT_EQ (host.changes, 1);
}

TEST_F (SplitFrequencySliderInEditor, DoubleClickOnTheLabelOpensTypedEntry)
{
    auto& entry = slider.getTextEditor();

    struct Case
    {
        const char* typed;
        float expectedHz;
        int gestures;
    };

    // The leading number in Hz, clamped to 20 Hz to 20 kHz, as a gesture of its own; a unit after
    // it is not read, and text without a number changes nothing.
    const std::vector<Case> cases {
        { "1500", 1500.0f, 1 }, { "1.5k", 20.0f, 1 }, { "", 640.0f, 0 }, { "99999", 20000.0f, 1 }, { "440 Hz", 440.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        setSplitFromTheHost (640.0f);
        const auto label = entry.getBounds().toFloat().getCentre();
        moveMouse (view, onTheHandle());
        doubleClick (view, label);

        ASSERT_TRUE (entry.isVisible());
        ASSERT_TRUE (runMessageLoopUntil ([&entry] { return entry.hasKeyboardFocus (false); }));
        EXPECT_EQ (entry.getText(), "640") << "the current value in whole Hz";
        EXPECT_EQ (entry.getHighlightedText(), "640") << "selected, so typing replaces it";

        GestureRecorder host (*processor->splitFreq);
        pressKey (view, juce::KeyPress (juce::KeyPress::deleteKey));

        for (const auto character : juce::String (c.typed))
            pressKey (view, juce::KeyPress (static_cast<int> (character), {}, character));

        // The text editor hands Return on asynchronously.
        pressKey (view, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (runMessageLoopUntil ([&entry] { return ! entry.isVisible(); }));
        EXPECT_FLOAT_EQ (splitHz(), c.expectedHz);
        EXPECT_EQ (host.begins, c.gestures);
        EXPECT_EQ (host.ends, host.begins);
        EXPECT_EQ (host.changesOutsideAGesture, 0);
    }

    // Escape closes the entry without a change.
    moveMouse (view, onTheHandle());
    doubleClick (view, entry.getBounds().toFloat().getCentre());
    ASSERT_TRUE (entry.isVisible());
    pressKey (view, juce::KeyPress ('9', {}, '9'));
    pressKey (view, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runMessageLoopUntil ([&entry] { return ! entry.isVisible(); }));
    EXPECT_FLOAT_EQ (splitHz(), 440.0f);
}
