/*
 * Checks the plugin's parameter set through a ParameterHost fixture: the eleven parameters in host
 * order with their names, labels, types, ranges and defaults, the choice lists and the solo-mode
 * mapping, the value texts, the resolution-to-Hz mapping, the layout of the parameter state tree,
 * and a state property that follows replaceState. The second half attaches a NotificationRecorder
 * to a parameter and drives the parameter from other threads with values outside 0..1. It checks
 * that listeners then hear the value the parameter kept, once and on the message thread. A death
 * test repeats this after the message loop has stopped.
 */
#include "HostThread.h"
#include "ParameterHost.h"
#include "Parameters.h"
#include "TestHarness.h"
#include "ValueTreeProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Which JUCE parameter class a table row must be; the first test checks it with dynamic_cast.
enum class Kind
{
    floating,
    boolean,
    choice
};

// One expected parameter; rows of parameterTable are indexed by the host parameter index, so the
// order of the table is itself under test.
struct ParameterCase
{
    // Points at a ParameterIds constant; its getParamID() gives the text compared with the
    // parameter's ID and shown in trace messages.
    const juce::ParameterID* id;
    const char* name;
    Kind kind;
    float defaultValue; // plain: semitones, Hz, percent, the resolution position, 0/1, index
    const char* label;
};

// Host order: the processor's parameter index.
const ParameterCase parameterTable[] = {
    { &ParameterIds::lowBandShift, "Low Band Shift", Kind::floating, 0.0f, "st" },
    { &ParameterIds::lowBandOnOff, "Low Band On/Off", Kind::boolean, 1.0f, "" },
    { &ParameterIds::highBandShift, "High Band Shift", Kind::floating, 0.0f, "st" },
    { &ParameterIds::highBandOnOff, "High Band On/Off", Kind::boolean, 1.0f, "" },
    { &ParameterIds::resolution, "Resolution", Kind::floating, 19.99986f, "Hz" },
    { &ParameterIds::splitFreq, "Split Frequency", Kind::floating, 640.0f, "Hz" },
    { &ParameterIds::dryWet, "Dry/Wet", Kind::floating, 100.0f, "%" },
    { &ParameterIds::soloBand, "Solo Band", Kind::choice, 0.0f, "" },
    { &ParameterIds::bypass, "Bypass", Kind::boolean, 0.0f, "" },
    { &ParameterIds::carrierEnabled, "Carrier On/Off", Kind::boolean, 0.0f, "" },
    { &ParameterIds::carrierSource, "Carrier Source", Kind::choice, 0.0f, "" },
};

// Reads a parameter's current value in plain units: getValue() is normalised 0..1 and
// convertFrom0to1 maps it back through the parameter's range, e.g. dryWet at 1.0 gives 100 on its
// 0..100 range.
float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Each test gets a fresh ParameterHost, so values set in one test never reach another.
class ParametersTest : public ::testing::Test
{
protected:
    ParameterHost host;
};

} // namespace

TEST_F (ParametersTest, ElevenParametersInHostOrderWithNamesTypesAndDefaults)
{
    const auto& parameters = host.getParameters();
    // ASSERT leaves the test if the count differs, since indexing parameterTable by host index
    // below would otherwise read past its end.
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (parameterTable)));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameterTable[index];
        SCOPED_TRACE (expected.id->getParamID().toStdString());

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        // ASSERT leaves the test on nullptr, because every later check dereferences the pointer.
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id->getParamID());
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // Asks for up to 100 characters, enough that no name in the table is shortened.
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getLabel(), expected.label);
        EXPECT_EQ (ranged->getParameterIndex(), index);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        switch (expected.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
        }

        // Both the current value and the declared default must match, so a fresh host starts at
        // its defaults.
        EXPECT_NEAR (plainValue (*ranged), expected.defaultValue, 1.0e-4f);
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue, 1.0e-4f);
    }
}

TEST_F (ParametersTest, FloatRangesAreLinearAndContinuous)
{
    struct RangeCase
    {
        const juce::ParameterID* id;
        float start, end;
    };

    const RangeCase cases[] = {
        { &ParameterIds::lowBandShift, -36.0f, 36.0f },
        { &ParameterIds::highBandShift, -36.0f, 36.0f },
        { &ParameterIds::resolution, 1.0f, 100.0f },
        { &ParameterIds::splitFreq, 20.0f, 20000.0f },
        { &ParameterIds::dryWet, 0.0f, 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id->getParamID().toStdString());
        const auto& range = host.parameter<juce::AudioParameterFloat> (*c.id).getNormalisableRange();
        EXPECT_EQ (range.start, c.start);
        EXPECT_EQ (range.end, c.end);
        // Interval 0 means no snapping to steps, and skew 1 means plain values move in proportion
        // to normalised ones, e.g. 0.5 on -36..36 is 0.
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
    }
}

TEST_F (ParametersTest, ChoiceListsAndSoloModes)
{
    const auto& solo = host.parameter<juce::AudioParameterChoice> (ParameterIds::soloBand);
    // The choice order fixes the stored indices: "None" is 0, "Low Band Solo" 1 and "High Band
    // Solo" 2.
    EXPECT_EQ (solo.choices, (juce::StringArray { "None", "Low Band Solo", "High Band Solo" }));
    EXPECT_EQ (solo.choices[toSoloBandIndex (SoloMode::lowBand)], "Low Band Solo");
    EXPECT_EQ (solo.choices[toSoloBandIndex (SoloMode::highBand)], "High Band Solo");

    // Indices reach the editor from a host's automation and from saved states: only the two solo
    // choices are solo modes.
    const struct
    {
        int index;
        std::optional<SoloMode> mode;
    } modes[] = { { 0, std::nullopt }, { 1, SoloMode::lowBand }, { 2, SoloMode::highBand }, { 3, std::nullopt }, { -1, std::nullopt } };

    // The None index 0 and the out-of-range indices 3 and -1 give no mode; for the two real modes,
    // toSoloBandIndex must map back to the same index.
    for (const auto& c : modes)
    {
        EXPECT_EQ (toSoloMode (c.index), c.mode) << c.index;

        if (c.mode.has_value())
        {
            EXPECT_EQ (toSoloBandIndex (*c.mode), c.index);
        }
    }

    auto& carrier = host.parameter<juce::AudioParameterChoice> (ParameterIds::carrierSource);
    // Seven entries, of which only the first two are named; the five "n/a" slots still exist as
    // indices 2 to 6.
    EXPECT_EQ (carrier.choices, (juce::StringArray { "Noise", "Sidechain", "n/a", "n/a", "n/a", "n/a", "n/a" }));

    // Walks downward from the last index, so each step moves away from the current value. With
    // seven choices the range is 0..6, so index 6 is normalised 1.0 and index 3 is 0.5; getIndex
    // must read each one back.
    for (int index = 6; index >= 0; --index)
    {
        carrier.setValueNotifyingHost (carrier.convertTo0to1 (static_cast<float> (index)));
        EXPECT_EQ (carrier.getIndex(), index);
    }
}

TEST_F (ParametersTest, FloatValueTexts)
{
    struct TextCase
    {
        const juce::ParameterID* id;
        float plain;
        const char* text;
    };

    // dryWet shows whole numbers, with 99.9 becoming "99" by cutting rather than rounding. The Hz
    // and semitone parameters show one decimal, e.g. -36 as "-36.0" and the resolution default as
    // "20.0".
    const TextCase cases[] = {
        { &ParameterIds::dryWet, 99.9f, "99" },
        { &ParameterIds::dryWet, 100.0f, "100" },
        { &ParameterIds::dryWet, 0.0f, "0" },
        { &ParameterIds::splitFreq, 640.0f, "640.0" },
        { &ParameterIds::lowBandShift, -36.0f, "-36.0" },
        { &ParameterIds::highBandShift, -12.0f, "-12.0" },
        { &ParameterIds::resolution, 19.99986f, "20.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id->getParamID().toStdString() + " at " + std::to_string (c.plain));
        const auto& parameter = host.parameter<juce::AudioParameterFloat> (*c.id);
        // getText is called through the base-class reference, the path a host takes. The maximum
        // length of 2 has no effect, e.g. "640.0" comes back whole.
        const juce::AudioProcessorParameter& asHostSeesIt = parameter;
        EXPECT_EQ (asHostSeesIt.getText (parameter.convertTo0to1 (c.plain), 2), c.text) << "the maximum length is ignored";
    }
}

TEST (FloatAttributesTest, WholeNumbersTruncateTowardZero)
{
    // The first argument sets the decimals shown. With 0 decimals the value is cut toward zero, so
    // -2.7 gives "-2", 2.7 gives "2" and -0.5 gives "0" with no minus sign; with 2 decimals one
    // third gives "0.33".
    const auto toText = makeFloatAttributes (0, "%").getStringFromValueFunction();

    EXPECT_EQ (toText (-2.7f, 0), "-2");
    EXPECT_EQ (toText (-0.5f, 0), "0");
    EXPECT_EQ (toText (2.7f, 0), "2");
    // Only non-emptiness is checked for NaN; the exact text is left open.
    EXPECT_FALSE (toText (std::numeric_limits<float>::quiet_NaN(), 0).isEmpty()) << "a NaN is shown, not cast";
    EXPECT_EQ (makeFloatAttributes (2, "st").getStringFromValueFunction() (1.0f / 3.0f, 0), "0.33");
}

TEST (ResolutionRangesTest, ResolutionMapsToHz)
{
    struct Case
    {
        float resolution;
        float hz;
        float tolerance;
    };

    // Each resolution position is taken to 0..1 through resolutionRange and back out through
    // resolutionFrequencyRange. The two ends land on 160 Hz and 1200 Hz, and the default position
    // 19.99986 lands within 2e-3 of 280 Hz, as 20 does.
    const Case cases[] = {
        { 1.0f, 160.0f, 1.0e-3f },
        { 19.99986f, 280.0f, 2.0e-3f },
        { 20.0f, 280.0f, 2.0e-3f },
        { 50.0f, 574.43f, 1.0e-2f },
        { 100.0f, 1200.0f, 1.0e-3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resolution);
        EXPECT_NEAR (resolutionFrequencyRange.convertFrom0to1 (resolutionRange.convertTo0to1 (c.resolution)), c.hz, c.tolerance);
    }

    // The skew is compared exactly, because any change to it moves every mapped value above.
    EXPECT_EQ (resolutionFrequencyRange.skew, 0.76439f);
}

TEST_F (ParametersTest, ParameterStateTreeHoldsOneParamChildPerParameter)
{
    // The tree type must be "Processor", and a null undo manager means parameter edits are not
    // recorded as undoable actions.
    const auto& state = host.parameters.state;
    EXPECT_TRUE (state.hasType ("Processor"));
    EXPECT_EQ (host.parameters.undoManager, nullptr);

    for (const auto& expected : parameterTable)
    {
        SCOPED_TRACE (expected.id->getParamID().toStdString());
        // Each parameter is looked up by its "id" property and must have a "PARAM" child of its
        // own.
        const auto child = state.getChildWithProperty ("id", expected.id->getParamID());
        ASSERT_TRUE (child.isValid());
        EXPECT_TRUE (child.hasType ("PARAM"));
    }
}

TEST_F (ParametersTest, StatePropertyFollowsAReplacedParameterState)
{
    // Binds a bool property, default true, to the live parameter state tree.
    ValueTreeProperty<bool> gate (host.parameters.state, "isSideChainGateEnabled", true);

    juce::ValueTree restored ("Processor");
    restored.setProperty ("isSideChainGateEnabled", false, nullptr);
    // replaceState swaps in a new tree; the bound property must read from the new tree, here
    // false.
    host.parameters.replaceState (restored);

    EXPECT_FALSE (gate.get());

    // A second replacement shows that the binding follows every replacement, not only the first.
    host.parameters.replaceState (juce::ValueTree ("Processor"));
    EXPECT_TRUE (gate.get()) << "a state without the property reads the default";
}

//==============================================================================
namespace
{

/// What a format wrapper hears of one parameter: every notification, with the value the
/// parameter held at that moment and whether it came on the message thread.
class NotificationRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    // One recorded listener call: the value passed in, the value getValue() returned at that
    // moment, and whether the call ran on the message thread.
    struct Notification
    {
        float value;
        float held;
        bool onMessageThread;
    };

    // Registers at construction and unregisters in the destructor, so the recorder must not
    // outlive the parameter it watches.
    explicit NotificationRecorder (juce::AudioProcessorParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~NotificationRecorder() override { parameter.removeListener (this); }

    // Copying is deleted: a copy would never be registered, yet its destructor would still
    // unregister.
    NotificationRecorder (const NotificationRecorder&) = delete;
    NotificationRecorder& operator= (const NotificationRecorder&) = delete;

    // Returns a copy of the message-thread calls, filtered under the lock, because listener calls
    // may still arrive from host threads while the test polls.
    [[nodiscard]] std::vector<Notification> onMessageThread() const
    {
        const std::scoped_lock lock (mutex);
        std::vector<Notification> result;

        for (const auto& notification : notifications)
            if (notification.onMessageThread)
                result.push_back (notification);

        return result;
    }

private:
    // Appends under the lock. getValue() is read here so tests can see whether the announced value
    // equals what the parameter held at that moment.
    void parameterValueChanged (int, float value) override
    {
        const std::scoped_lock lock (mutex);
        notifications.push_back ({ value, parameter.getValue(), juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }

    // Gesture notifications are ignored; only value changes matter to these tests.
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    // mutable so that the const onMessageThread can lock it.
    mutable std::mutex mutex;
    std::vector<Notification> notifications;
};

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

} // namespace

TEST_F (ParametersTest, AValueBeyondTheRangeFromAHostThreadIsFollowedByTheKeptValueOnTheMessageThread)
{
    // The framework tells listeners (the format wrappers, and through them the host) the value
    // the host sent. The parameter then tells them the value it kept, so that the host ends up
    // holding that one too.
    for (auto* parameter : host.getParameters())
    {
        // Each parameter receives NaN, both infinities and 1.5, all outside the normalised 0..1
        // range.
        for (const float sent : { notANumber, infinity, -infinity, 1.5f })
        {
            SCOPED_TRACE (parameter->getName (64) + " set to " + juce::String (sent));

            // Starts from a known value. goodValue is read back rather than assumed to be 0.4,
            // because a boolean or choice parameter may hold a snapped value.
            parameter->setValueNotifyingHost (0.4f);
            const float goodValue = parameter->getValue();
            // Delivers any announcement from the setup now, so it arrives before the recorder
            // below exists and is not counted.
            dispatchPendingMessages();

            const NotificationRecorder recorder (*parameter);
            // The bad value is sent from a thread other than the message thread.
            onHostThread<bool> ([&]
            {
                parameter->setValueNotifyingHost (sent);
                return true;
            });

            // A choice too keeps its value: the framework's rounding of the NaN to the first
            // choice ("Sidechain" to "Noise") is undone.
            const float kept = std::isnan (sent) ? goodValue : (sent > 0.0f ? 1.0f : 0.0f);

            // The expected kept value: NaN keeps goodValue, while 1.5 and +inf clamp to 1 and -inf
            // clamps to 0. The loop waits for the first message-thread announcement, then
            // dispatches the remaining pending messages so that a second announcement would still
            // be caught by the count of one.
            ASSERT_TRUE (runMessageLoopUntil ([&recorder] { return ! recorder.onMessageThread().empty(); })) << "nothing was announced";
            dispatchPendingMessages();

            const auto announcements = recorder.onMessageThread();
            // Exactly one message-thread call is allowed, and it must carry the kept value both as
            // its argument and as the value held.
            ASSERT_EQ (announcements.size(), 1u);
            EXPECT_EQ (announcements[0].value, kept);
            EXPECT_EQ (announcements[0].held, kept) << "the announcement is the value held, no change";
        }
    }
}

TEST_F (ParametersTest, ValuesWithinTheRangeAnnounceNothingAndABurstBeyondItAnnouncesOnce)
{
    auto& dryWet = host.parameter<juce::AudioParameterFloat> (ParameterIds::dryWet);
    auto& asHostSeesIt = static_cast<juce::AudioProcessorParameter&> (dryWet);
    // The recorder is attached before either burst, so it hears both.
    const NotificationRecorder recorder (dryWet);

    // A hundred in-range values alternating between 0.25 and 0.75, sent from another thread; the
    // host already has these, so no message-thread call is expected.
    std::thread automation ([&asHostSeesIt]
    {
        for (int block = 0; block < 100; ++block)
            asHostSeesIt.setValueNotifyingHost (block % 2 == 0 ? 0.25f : 0.75f);
    });
    automation.join();
    dispatchPendingMessages();
    EXPECT_TRUE (recorder.onMessageThread().empty()) << "values within the range are the host's own";

    // Broken automation: every block NaN or an infinity, before the message thread gets to run.
    std::thread brokenAutomation ([&asHostSeesIt]
    {
        // block % 3 cycles through NaN, +inf and -inf. The thread is joined before any dispatch,
        // so all hundred are sent before the message thread runs and must yield a single
        // announcement.
        for (int block = 0; block < 100; ++block)
            asHostSeesIt.setValueNotifyingHost (block % 3 == 0 ? notANumber : (block % 3 == 1 ? infinity : -infinity));
    });
    brokenAutomation.join();
    dispatchPendingMessages();

    const auto announcements = recorder.onMessageThread();
    ASSERT_EQ (announcements.size(), 1u);
    EXPECT_EQ (announcements[0].value, 0.0f) << "the last value sent was -inf";
}

namespace
{

// Runs in the death test's child process. It stops the message loop, sends NaN to dryWet from
// another thread, checks that dryWet still holds its default of 100, and destroys the whole host
// on that thread.
[[noreturn]] void nonFiniteValuesAfterTheLoopHasStopped()
{
    auto parameters = std::make_unique<ParameterHost>();
    // After this, the parameter's message-thread announcement cannot be delivered, which is the
    // case under test.
    juce::MessageManager::getInstance()->stopDispatchLoop();

    std::thread hostThread ([&parameters]
    {
        auto& dryWet = parameters->parameter<juce::AudioParameterFloat> (ParameterIds::dryWet);
        static_cast<juce::AudioProcessorParameter&> (dryWet).setValueNotifyingHost (notANumber);
        // get() returns plain units, so 100 is dryWet's default from the table.
        const bool kept = dryWet.get() == 100.0f;

        // The announcement could not be posted; the parameter dies on this thread.
        parameters.reset();
        // The result is reported through the process exit, which the death test requires to be
        // code 0.
        exitWith (kept, "the value was not kept");
    });
    hostThread.join();
    exitWith (false, "unreachable");
}

} // namespace

TEST (FiniteParameterDeathTest, KeepsItsValueAndDiesCleanlyWhenTheMessageLoopHasStopped)
{
    // The threadsafe style re-runs the test binary for the child process, so threads left by other
    // tests do not affect it.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (nonFiniteValuesAfterTheLoopHasStopped(), ::testing::ExitedWithCode (0), "");
}
