// Values that are not numbers, typed into the editor's value entries or set by a host: typed text
// that does not start with a number leaves a value where it was, in the knobs and in the split's
// label alike; the attachments that bind the editor to its parameters pass on finite values only,
// either way; and in the window, while audio plays, each parameter keeps its value, the display
// keeps drawing, the knobs keep their rings and arcs, the window answers clicks, and it closes at
// once.
// (Where such a value gets through, the message thread or the renderer's thread may loop for
// good: the test then hangs rather than fails, and the test runner's time-out reports it.)

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "LiveAudio.h"
#include "MessageLoop.h"
#include "ParameterGestureCounter.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "TypingIntoEntries.h"
#include "UserInput.h"
#include "editor/FiniteParameterAttachment.h"
#include "editor/FiniteSliderParameterAttachment.h"
#include "editor/FrequencyAxis.h"
#include "editor/SpectralView.h"
#include "editor/SpectralViewSplitFrequencySlider.h"
#include "editor/TypedNumber.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// The fault this guards against never ends (a pass of the renderer that runs 2^64 times); a
// sanitized build, several times slower, may take more than a second to stop a sound pass on a
// busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::seconds closingTimeLimit { 5 };
#else
constexpr std::chrono::seconds closingTimeLimit { 1 };
#endif

using Knob = halvex::RotarySliderQuoralV1;

enum class Target
{
    splitFrequency,
    dryWet,
    lowBandShift,
    highBandShift,
    resolution
};

enum class Way
{
    typed,
    hostOnTheMessageThread,
    hostOnAnotherThread ///< as a host's audio thread
};

/// What a user might type for "not a number" or an infinity: each is refused.
const std::vector<juce::String> nonNumbers { "nan", "NaN", "-nan", "nano", "inf", "-inf" };

constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        dispatchPendingMessages();
}

using FiniteAttachments = EditorFixture;
using TypedTextInTheWindow = EditorFixture;

/// Double-clicks the knob's value text, types `text` and confirms it with Return or Tab.
void typeIntoKnob (Knob& knob, TestWindow& window, const juce::String& text, bool confirmWithTab)
{
    ASSERT_NO_FATAL_FAILURE (typeIntoKnobEntry (knob, window, text));
    pressKey (*knob.getTextBox()->getCurrentTextEditor(), juce::KeyPress (confirmWithTab ? juce::KeyPress::tabKey : juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([&knob] { return knob.getTextBox() != nullptr && ! knob.getTextBox()->isBeingEdited(); }));
}

/// Over the marker standing at `splitHz`, double-clicks its label, types `text` and confirms
/// it with Return.
void typeIntoSplitMarker (SpectralView& view, float splitHz, const juce::String& text)
{
    ASSERT_NO_FATAL_FAILURE (typeIntoSplitLabel (view, splitHz, text));

    // The text editor hands Return on asynchronously.
    auto& entry = view.getSlider().getTextEditor();
    pressKey (view, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([&entry] { return ! entry.isVisible(); }));
}

class NonFiniteValueInTheEditor : public EditorFixture,
                                  public ::testing::WithParamInterface<std::tuple<Target, Way>>
{
protected:
    NonFiniteValueInTheEditor()
    {
        // Arcs long enough to count, in both directions from the shift knobs' origin.
        processor->lowBandShift->setValueNotifyingHost (processor->lowBandShift->convertTo0to1 (12.0f));
        processor->highBandShift->setValueNotifyingHost (processor->highBandShift->convertTo0to1 (-12.0f));
    }

    [[nodiscard]] juce::RangedAudioParameter& parameterOf (Target target) const
    {
        switch (target)
        {
            case Target::splitFrequency: return *processor->splitFreq;
            case Target::dryWet: return *processor->dryWet;
            case Target::lowBandShift: return *processor->lowBandShift;
            case Target::highBandShift: return *processor->highBandShift;
            case Target::resolution: break;
        }

        return *processor->resolution;
    }

    /// The knob of `target`, or none for the split frequency.
    [[nodiscard]] static Knob* knobOf (Editor& editor, Target target)
    {
        auto& content = editor.getContent();

        switch (target)
        {
            case Target::splitFrequency: return nullptr;
            case Target::dryWet: return &content.getMixTile().getSlider();
            case Target::lowBandShift: return &content.getBandsTile().getLowShiftSlider();
            case Target::highBandShift: return &content.getBandsTile().getHighShiftSlider();
            case Target::resolution: break;
        }

        return &content.getResolutionTile().getSlider();
    }

    [[nodiscard]] static juce::Colour arcColourOf (Target target)
    {
        switch (target)
        {
            case Target::lowBandShift: return Palette::lowBandColour;
            case Target::highBandShift: return Palette::highBandColour;
            case Target::splitFrequency:
            case Target::dryWet:
            case Target::resolution: break;
        }

        return Palette::knobArcColour;
    }

    /// Pixels of the knob's arc colour on screen round its ring (the knob's own component also
    /// covers its shadow, which reaches the band's buttons).
    [[nodiscard]] static int arcPixelsOf (const Knob& knob, juce::Colour arcColour)
    {
        const auto ring = Knob::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions()).ring.expanded (8.0f);
        const auto onScreen = ring.toNearestInt() + knob.getScreenPosition();
        return countPixelsNear (captureScreen (onScreen), onScreen.withZeroOrigin(), arcColour, 12);
    }
};

const char* nameOf (Target target)
{
    static const char* const names[] = { "splitFreq", "dryWet", "lowBandShift", "highBandShift", "resolution" };
    return names[static_cast<int> (target)];
}

const char* nameOf (Way way)
{
    static const char* const names[] = { "Typed", "FromTheHostOnTheMessageThread", "FromTheHostOnAnotherThread" };
    return names[static_cast<int> (way)];
}

std::string testNameOf (const ::testing::TestParamInfo<std::tuple<Target, Way>>& info)
{
    return std::string (nameOf (std::get<0> (info.param))) + nameOf (std::get<1> (info.param));
}

// GoogleTest prints the parameters into each test's description.
[[maybe_unused]] void PrintTo (Target target, std::ostream* stream)
{
    *stream << nameOf (target);
}

[[maybe_unused]] void PrintTo (Way way, std::ostream* stream)
{
    *stream << nameOf (way);
}

} // namespace

TEST (TypedNumber, IsTheNumberTheTextStartsWithAndNothingWithoutOne)
{
    struct Case
    {
        const char* text;
        std::optional<double> number;
    };

    const std::vector<Case> cases {
        // No number after the white space and the sign, whatever comes later.
        { "abc", std::nullopt }, { "o.5", std::nullopt }, { "", std::nullopt }, { "  ", std::nullopt },
        { "-", std::nullopt }, { "+x", std::nullopt }, { ".", std::nullopt }, { "-.", std::nullopt },
        { "- 3", std::nullopt }, { "+-3", std::nullopt }, { "e3", std::nullopt }, { "k50", std::nullopt },
        // A number that is not finite.
        { "nan", std::nullopt }, { "-nan", std::nullopt }, { "nano", std::nullopt }, { "inf", std::nullopt },
        { "-inf", std::nullopt }, { "1e999", std::nullopt },
        // The leading number; a unit or anything else after it is not read.
        { "1.5k", 1.5 }, { "50", 50.0 }, { " -3", -3.0 }, { ".5", 0.5 }, { "-.5", -0.5 }, { "+7", 7.0 },
        { "0", 0.0 }, { "5.", 5.0 }, { "440 Hz", 440.0 }, { "1e3", 1000.0 }, { "\t12abc", 12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        const auto number = readTypedNumber (c.text);
        ASSERT_EQ (number.has_value(), c.number.has_value()) << (number.has_value() ? std::to_string (*number) : "nothing");

        if (number.has_value())
        {
            EXPECT_DOUBLE_EQ (*number, *c.number);
        }
    }
}

TEST_F (FiniteAttachments, TheCallbackHearsTheValueTheParameterKeptAndTheHostHearsNoNonFiniteValue)
{
    auto& parameter = *processor->dryWet;
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (40.0f));

    std::vector<float> heard;
    FiniteParameterAttachment attachment (parameter, [&heard] (float value) { heard.push_back (value); });
    attachment.sendInitialUpdate();
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_NEAR (heard.front(), 40.0f, 1.0e-4f);

    // From a host, on the message thread and on another: the parameter keeps a finite value (an
    // infinity is as far as the range goes), and that is what the callback hears.
    for (const bool onAnotherThread : { false, true })
    {
        for (const auto sent : { notANumber, -notANumber, infinity, -infinity, notANumber })
        {
            SCOPED_TRACE (std::to_string (sent) + (onAnotherThread ? " on another thread" : " on the message thread"));
            heard.clear();

            if (onAnotherThread)
                std::thread ([&parameter, value = sent] { parameter.setValueNotifyingHost (value); }).join();
            else
                parameter.setValueNotifyingHost (sent);

            ASSERT_TRUE (runMessageLoopUntil ([&heard] { return ! heard.empty(); }));
            dispatchPendingMessages();

            for (const auto value : heard)
                EXPECT_EQ (value, plainValue (parameter));

            EXPECT_EQ (attachment.getValue(), plainValue (parameter));
        }
    }

    // From the control: no value that is not finite reaches the host, not even clamped.
    ParameterGestureCounter host (parameter);

    for (const auto sent : { notANumber, infinity, -infinity })
    {
        attachment.setValueAsCompleteGesture (sent);
        attachment.beginGesture();
        attachment.setValueAsPartOfGesture (sent);
        attachment.endGesture();
    }

    EXPECT_EQ (host.valueChanges, 0);

    struct TypedCase
    {
        const char* text;
        std::optional<float> value;
    };

    // Through the parameter's own text conversion, clamped to its range; text that does not
    // start with a number stands for no value.
    const std::vector<TypedCase> typedCases {
        { "nan", std::nullopt }, { "NaN", std::nullopt }, { "-nan", std::nullopt }, { "nano", std::nullopt },
        { "inf", std::nullopt }, { "-inf", std::nullopt }, { "1e999", std::nullopt }, { "42", 42.0f },
        { "42 %", 42.0f },       { "250", 100.0f },       { "", std::nullopt },     { "abc", std::nullopt },
        { "-5", 0.0f },
    };

    for (const auto& c : typedCases)
    {
        SCOPED_TRACE (c.text);
        const auto value = attachment.valueForTypedText (c.text);
        ASSERT_EQ (value.has_value(), c.value.has_value());

        if (value.has_value())
        {
            EXPECT_NEAR (*value, *c.value, 1.0e-4f);
        }
    }
}

TEST_F (FiniteAttachments, ASliderTakesNoValueThatIsNotFiniteFromTheHostItsTextOrItsOwner)
{
    auto& parameter = *processor->resolution;
    juce::Slider slider;
    const FiniteSliderParameterAttachment attachment (parameter, slider);

    // Bound as the framework's slider attachment binds it.
    EXPECT_EQ (slider.getMinimum(), 1.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_NEAR (slider.getValue(), plainValue (parameter), 1.0e-4);
    const juce::AudioProcessorParameter& base = parameter;
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), parameter.convertFrom0to1 (base.getDefaultValue()), 1.0e-4);
    EXPECT_EQ (slider.getTextFromValue (42.0), "42.0");

    const auto before = slider.getValue();
    parameter.setValueNotifyingHost (notANumber);
    std::thread ([&parameter] { parameter.setValueNotifyingHost (notANumber); }).join();
    settle();
    EXPECT_EQ (slider.getValue(), before);

    ParameterGestureCounter host (parameter);
    slider.setValue (static_cast<double> (notANumber), juce::sendNotificationSync);
    EXPECT_EQ (slider.getValue(), before) << "ignored";
    EXPECT_EQ (slider.getValueFromText ("-nan"), before) << "read as no change";
    EXPECT_EQ (slider.getValueFromText ("inf"), before);
    EXPECT_NEAR (slider.getValueFromText ("42"), 42.0, 1.0e-4);
    EXPECT_EQ (host.valueChanges, 0);

    slider.setValue (42.0, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (parameter), 42.0f, 1.0e-4f) << "finite values still go through";
}

TEST_F (TypedTextInTheWindow, TextWithoutANumberLeavesDryWetAndTheSplitWhereTheyWereAndANumberSetsThem)
{
    auto editor = createEditor();
    TestWindow window (*editor);
    auto& dryWetKnob = editor->getContent().getMixTile().getSlider();
    auto& view = editor->getContent().getSpectralView();
    auto& splitFreq = *processor->splitFreq;
    auto& dryWet = *processor->dryWet;

    // Where the host left them before each text, and where each text leaves them.
    constexpr float dryWetBefore = 70.0f;
    constexpr float splitHzBefore = 1000.0f;

    struct Case
    {
        const char* text;
        float dryWet;
        float splitHz;
    };

    const std::vector<Case> cases {
        { "abc", dryWetBefore, splitHzBefore }, { "o.5", dryWetBefore, splitHzBefore }, { "", dryWetBefore, splitHzBefore },
        { "  ", dryWetBefore, splitHzBefore },  { "-", dryWetBefore, splitHzBefore },   { "+x", dryWetBefore, splitHzBefore },
        { "1.5k", 1.5f, 20.0f },                { "50", 50.0f, 50.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        dryWet.setValueNotifyingHost (dryWet.convertTo0to1 (dryWetBefore));
        splitFreq.setValueNotifyingHost (splitFreq.convertTo0to1 (splitHzBefore));
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            return dryWetKnob.getValue() == static_cast<double> (dryWetBefore)
                   && view.getSlider().formatFrequency() == SpectralView::formatFrequency (splitHzBefore);
        }));
        dispatchPendingMessages();

        const auto changesDryWet = ! juce::approximatelyEqual (c.dryWet, dryWetBefore);
        const auto changesSplit = ! juce::approximatelyEqual (c.splitHz, splitHzBefore);

        {
            ParameterGestureCounter host (dryWet);
            ASSERT_NO_FATAL_FAILURE (typeIntoKnob (dryWetKnob, window, c.text, false));
            EXPECT_NEAR (plainValue (dryWet), c.dryWet, 1.0e-4f) << "Dry/Wet";
            EXPECT_EQ (host.valueChanges > 0, changesDryWet) << "Dry/Wet";
            ASSERT_NE (dryWetKnob.getTextBox(), nullptr);
            EXPECT_EQ (dryWetKnob.getTextBox()->getText(), dryWetKnob.getTextFromValue (dryWetKnob.getValue())) << "the value's text again";
        }

        {
            ParameterGestureCounter host (splitFreq);
            ASSERT_NO_FATAL_FAILURE (typeIntoSplitMarker (view, splitHzBefore, c.text));
            EXPECT_NEAR (plainValue (splitFreq), c.splitHz, 1.0e-3f) << "split";
            EXPECT_EQ (host.valueChanges > 0, changesSplit) << "split";
            EXPECT_EQ (host.ends, host.begins);
        }

        if (c.text == juce::String ("abc"))
        {
            // Once the window has drawn what the text did: the pointer is still over the split's
            // label, which shows the split, and the Dry/Wet knob's text is still fading out.
            runMessageLoopFor (std::chrono::milliseconds (300));
            writePng (captureScreen (editor->getScreenBounds()), "editor-after-abc-typed");
        }
    }
}

TEST_P (NonFiniteValueInTheEditor, LeavesTheValueAloneWhileTheWindowDrawsAnswersAndCloses)
{
    const auto [target, way] = GetParam();
    auto& parameter = parameterOf (target);
    const LiveAudio audio (*processor);

    auto editor = createEditor();
    auto window = std::make_unique<TestWindow> (*editor);
    ASSERT_TRUE (waitUntilSpectraShow (*editor));
    settle();

    auto& view = editor->getContent().getSpectralView();
    auto* knob = knobOf (*editor, target);
    const auto valueBefore = plainValue (parameter);
    const auto splitX = juce::roundToInt (frequencyToX (processor->splitFreq->get(), 912.0f));
    const auto handleOnScreen = view.getScreenPosition() + juce::Point<int> (splitX, view.getSlider().getHeight() - 10);
    const auto arcPixelsBefore = knob != nullptr ? arcPixelsOf (*knob, arcColourOf (target)) : 0;

    if (knob != nullptr)
    {
        ASSERT_GT (arcPixelsBefore, 20) << "the arc is there to be counted";
    }

    if (way == Way::typed)
    {
        for (std::size_t i = 0; i < nonNumbers.size(); ++i)
        {
            const auto& text = nonNumbers[i];
            SCOPED_TRACE (text.toStdString());
            ParameterGestureCounter host (parameter);

            if (knob != nullptr)
            {
                ASSERT_NO_FATAL_FAILURE (typeIntoKnob (*knob, *window, text, i % 2 == 1));
                ASSERT_NE (knob->getTextBox(), nullptr);
                EXPECT_EQ (knob->getTextBox()->getText(), knob->getTextFromValue (knob->getValue())) << "the value's text again";
                EXPECT_EQ (host.begins, host.ends) << "the clicks' gestures all end";
            }
            else
            {
                ASSERT_NO_FATAL_FAILURE (typeIntoSplitMarker (view, valueBefore, text));
            }

            EXPECT_EQ (host.valueChanges, 0);
            EXPECT_EQ (plainValue (parameter), valueBefore);
        }
    }
    else
    {
        if (way == Way::hostOnAnotherThread)
        {
            std::thread host ([&parameter] { parameter.setValueNotifyingHost (notANumber); });
            host.join();
        }
        else
        {
            parameter.setValueNotifyingHost (notANumber);
        }

        // Long enough for every asynchronous update the NaN set off.
        EXPECT_FALSE (runMessageLoopUntil ([] { return false; }, std::chrono::milliseconds (300)));
        EXPECT_EQ (plainValue (parameter), valueBefore);
    }

    moveMouseOutOfWindow (*editor);

    if (knob != nullptr)
    {
        EXPECT_EQ (knob->getValue(), static_cast<double> (valueBefore)) << "the knob stands where it stood";
        const auto arcColour = arcColourOf (target);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (arcPixelsOf (*knob, arcColour) - arcPixelsBefore) <= arcPixelsBefore / 10; }))
            << "the ring and the arc as before: " << arcPixelsOf (*knob, arcColour) << " pixels against " << arcPixelsBefore;
    }
    else
    {
        EXPECT_EQ (view.getSlider().formatFrequency(), SpectralView::formatFrequency (valueBefore));
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            return colourDistance (captureScreen ({ handleOnScreen.x, handleOnScreen.y, 1, 1 }).getPixelAt (0, 0), Palette::splitSliderColour) <= 3;
        })) << "the marker's handle where it stood";
    }

    // The display keeps drawing.
    const auto imagesSoFar = view.getNumImagesReceived();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return view.getNumImagesReceived() >= imagesSoFar + 5; }))
        << view.getNumImagesReceived() - imagesSoFar << " images since";

    if (way == Way::hostOnAnotherThread)
        writePng (captureScreen (editor->getScreenBounds()), juce::String ("editor-after-nan-") + parameter.getParameterID());

    // Ordinary typed values still go through.
    if (way == Way::typed)
    {
        if (knob != nullptr)
        {
            // A value no knob stands at yet.
            ASSERT_NO_FATAL_FAILURE (typeIntoKnob (*knob, *window, "7", false));
            EXPECT_FLOAT_EQ (plainValue (parameter), 7.0f);
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE (typeIntoSplitMarker (view, valueBefore, "1500"));
            EXPECT_FLOAT_EQ (plainValue (parameter), 1500.0f);
        }
    }

    // The window answers clicks.
    auto& lowPower = editor->getContent().getBandsTile().getLowPowerButton();
    ASSERT_TRUE (processor->lowBandOnOff->get());
    click (lowPower, lowPower.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! processor->lowBandOnOff->get(); })) << "the low band switched off";

    // It closes at once: the window lets go of the editor, then the editor goes.
    const auto closing = std::chrono::steady_clock::now();
    window.reset();
    editor.reset();
    const auto closingTime = std::chrono::steady_clock::now() - closing;
    EXPECT_LT (closingTime, closingTimeLimit) << std::chrono::duration_cast<std::chrono::milliseconds> (closingTime).count() << " ms";
}

INSTANTIATE_TEST_SUITE_P (EveryFloatParameter,
                          NonFiniteValueInTheEditor,
                          ::testing::Combine (::testing::Values (Target::splitFrequency, Target::dryWet, Target::lowBandShift, Target::highBandShift,
                                                                 Target::resolution),
                                              ::testing::Values (Way::typed, Way::hostOnTheMessageThread, Way::hostOnAnotherThread)),
                          testNameOf);
