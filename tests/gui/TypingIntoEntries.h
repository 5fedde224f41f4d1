#pragma once

#include "MessageLoop.h"
#include "TestWindow.h"
#include "UserInput.h"
#include "editor/FrequencyAxis.h"
#include "editor/SpectralView.h"
#include "editor/SpectralViewSplitFrequencySlider.h"

#include <RotarySliderQuoralV1.h>

#include <gtest/gtest.h>

#include <cmath>

/// Double-clicks the knob's value text and types `text` into the entry that opens, in place of
/// the value's text. The entry stays open.
inline void typeIntoKnobEntry (halvex::RotarySliderQuoralV1& knob, TestWindow& window, const juce::String& text)
{
    auto* box = knob.getTextBox();
    ASSERT_NE (box, nullptr);
    const auto onText = box->getBounds().getCentre().toFloat();
    moveMouse (knob, onText);
    doubleClick (knob, onText);
    ASSERT_TRUE (runMessageLoopUntil ([&knob] { return knob.getTextBox() != nullptr && knob.getTextBox()->isBeingEdited(); }));

    auto* entry = knob.getTextBox()->getCurrentTextEditor();
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (window.giveKeyboardFocusTo (*entry));
    entry->selectAll();
    pressKey (*entry, juce::KeyPress (juce::KeyPress::deleteKey));

    for (const auto character : text)
        pressKey (*entry, juce::KeyPress (static_cast<int> (character), {}, character));
}

/// Over the split marker standing at `splitHz` (in a view at the design width), double-clicks
/// its label and types `text` into the entry that opens, in place of the frequency. The entry
/// stays open.
inline void typeIntoSplitLabel (SpectralView& view, float splitHz, const juce::String& text)
{
    auto& entry = view.getSlider().getTextEditor();
    moveMouse (view, { std::round (frequencyToX (splitHz, 912.0f)), static_cast<float> (view.getSlider().getHeight() - 10) });
    doubleClick (view, entry.getBounds().toFloat().getCentre());
    ASSERT_TRUE (entry.isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&entry] { return entry.hasKeyboardFocus (false); }));

    pressKey (view, juce::KeyPress (juce::KeyPress::deleteKey));

    for (const auto character : text)
        pressKey (view, juce::KeyPress (static_cast<int> (character), {}, character));
}
