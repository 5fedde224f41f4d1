// A picture of the rotary knob in its states, for a person to compare with the design: at rest,
// fading its value text in, with the text shown, in a tile's inactive colours, as band knobs
// either side of their centre origin, with a highlight range, and while a value is typed.
// The text fades are driven the way a user drives them (the pointer over the knobs, in a real
// window, on a hand-driven clock). Written under <build>/tests/gui/png; the assertions only
// check that the states were reached.

#include "ComponentImage.h"
#include "HandDrivenAnimationClock.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <RotarySliderQuoralV1.h>
#include <SharedFonts.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{

using Knob = halvex::RotarySliderQuoralV1;

constexpr int cellWidth = 150;
constexpr int cellHeight = 150;
constexpr int columns = 6;
constexpr int padHeight = 24;

enum class Text
{
    hidden,
    halfway,
    shown,
    edited
};

struct KnobState
{
    const char* caption;
    bool band;
    double value;
    juce::Colour arc;
    Text text;
    std::optional<juce::Range<double>> highlight = std::nullopt;
};

juce::String formatShift (double value)
{
    return (value >= 0.0 ? "+" : "-") + juce::String (std::abs (value), 1);
}

juce::String formatWhole (double value)
{
    return juce::String (juce::roundToInt (value));
}

class Gallery : public juce::Component
{
public:
    explicit Gallery (const std::vector<KnobState>& statesIn)
        : states (statesIn)
    {
        const int rows = (static_cast<int> (states.size()) + columns - 1) / columns;
        setSize (columns * cellWidth, rows * cellHeight + padHeight);
        addAndMakeVisible (hoverPad);
        hoverPad.setBounds (0, rows * cellHeight, getWidth(), padHeight);

        for (std::size_t index = 0; index < states.size(); ++index)
        {
            const auto& state = states[index];
            const std::optional<double> origin = state.band ? std::optional<double> (0.0) : std::nullopt;
            auto knob = std::make_unique<Knob> (Knob::Options { origin, juce::DropShadow (juce::Colour (0x33000000), 24, { 0, 4 }), 4.0f, 2.0f });

            knob->setRange (state.band ? juce::Range<double> (-36.0, 36.0) : juce::Range<double> (1.0, 100.0), 0.0);
            knob->setValue (state.value, juce::dontSendNotification);
            knob->setColour (juce::Slider::thumbColourId, state.arc);
            knob->textBoxFont = getSharedFonts().knobValueFont;
            knob->lookAndFeelChanged();
            knob->textFromValueFunction = state.band ? formatShift : formatWhole;
            knob->updateText();

            if (state.highlight.has_value())
                knob->setHighlightRange (*state.highlight);

            if (state.text == Text::shown || state.text == Text::edited)
                knob->addHoverComponent (hoverPad);

            const auto cell = cellBounds (static_cast<int> (index));
            addAndMakeVisible (*knob);
            knob->setBounds (cell.getX() + 8, cell.getY() + 6, 133, 110);
            knobs.push_back (std::move (knob));
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::tileBackgroundColour);
        g.setFont (getSharedFonts().display400Size13Font);

        for (std::size_t index = 0; index < states.size(); ++index)
        {
            const auto cell = cellBounds (static_cast<int> (index));
            g.setColour (Palette::foregroundDimColour);
            g.drawText (states[index].caption, cell.withTop (cell.getY() + 120).withHeight (20), juce::Justification::centred);
            g.setColour (Palette::panelBackgroundColour);
            g.drawRect (cell);
        }

        g.setColour (Palette::foregroundOffColour);
        g.drawText ("hover pad: the pointer here shows the text of the knobs that watch it", hoverPad.getBounds(),
                    juce::Justification::centred);
    }

    [[nodiscard]] juce::Rectangle<int> cellBounds (int index) const
    {
        return { (index % columns) * cellWidth, (index / columns) * cellHeight, cellWidth, cellHeight };
    }

    const std::vector<KnobState>& states;
    juce::Component hoverPad;
    std::vector<std::unique_ptr<Knob>> knobs;
};

} // namespace

TEST (KnobGallery, ShowsTheKnobInItsStates)
{
    const std::vector<KnobState> states {
        { "rest", false, 20.0, Palette::knobArcColour, Text::hidden },
        { "hover, 200 ms in", false, 20.0, Palette::knobArcColour, Text::halfway },
        { "value text shown", false, 20.0, Palette::knobArcColour, Text::shown },
        { "inactive, shown", false, 20.0, Palette::knobArcInactiveColour, Text::shown },
        { "inactive, rest", false, 20.0, Palette::knobArcInactiveColour, Text::hidden },
        { "dry/wet 100", false, 100.0, Palette::knobArcColour, Text::shown },
        { "low band -12.5", true, -12.5, Palette::lowBandColour, Text::shown },
        { "band 0: tick only", true, 0.0, Palette::lowBandColour, Text::shown },
        { "high band +24", true, 24.0, Palette::highBandColour, Text::shown },
        { "band switched off", true, 7.0, Palette::knobArcInactiveColour, Text::shown },
        { "range -36..-6", true, -20.0, Palette::lowBandColour, Text::shown, juce::Range<double> (-36.0, -6.0) },
        { "typing a value", false, 42.0, Palette::knobArcColour, Text::edited },
    };

    Gallery gallery (states);
    TestWindow window (gallery, Palette::tileBackgroundColour);
    HandDrivenAnimationClock clock;
    const auto start = clock.nowMs();

    const auto indexOf = [&states] (Text text)
    {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i].text == text)
                return i;

        return states.size();
    };

    // Every knob that watches the pad fades in together; they then sit in the pause before
    // their fade-out while the pointer fades one more knob in halfway.
    moveMouse (gallery.hoverPad, { 20.0f, 10.0f });
    clock.settle (gallery);
    clock.advanceTo (start + 400.0, gallery);

    auto& halfway = *gallery.knobs[indexOf (Text::halfway)];
    moveMouse (halfway, { 66.0f, 55.0f });
    clock.settle (gallery);
    clock.advanceTo (start + 600.0, gallery);

    // The editor last: while a value is typed the label is modal, and JUCE sends no other
    // component a mouse enter.
    auto& edited = *gallery.knobs[indexOf (Text::edited)];
    auto* editedBox = edited.getTextBox();
    doubleClick (edited, editedBox->getBounds().getCentre().toFloat());
    ASSERT_TRUE (runMessageLoopUntil ([editedBox] { return editedBox->isBeingEdited(); }));

    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const float alpha = gallery.knobs[i]->getTextBox()->getAlpha();

        switch (states[i].text)
        {
            case Text::hidden: EXPECT_EQ (alpha, 0.0f) << states[i].caption; break;
            case Text::halfway: EXPECT_TRUE (alpha > 0.2f && alpha < 0.9f) << states[i].caption; break;
            case Text::shown:
            case Text::edited: EXPECT_EQ (alpha, 1.0f) << states[i].caption; break;
        }
    }

    const auto image = renderComponent (gallery);
    EXPECT_TRUE (writePng (image, "knob-states").existsAsFile());
    EXPECT_TRUE (writePng (renderComponent (gallery, std::nullopt, 3.0f), "knob-states-x3").existsAsFile());

    moveMouseOutOfWindow (gallery);
}
