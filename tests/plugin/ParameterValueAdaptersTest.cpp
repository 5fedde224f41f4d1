/*
 * Tests `makeParameterValue`, which shows a parameter as a `juce::Value`, and `ValueAdapter`,
 * which wraps a Value with a conversion for reading and one for writing. Three recorders register
 * in their constructors and unregister in their destructors: `HostRecorder` logs what the
 * processor tells the host, `ValueProbe` keeps what Value listeners are told, and `ParameterProbe`
 * keeps parameter notifications. The tests check that a write is one host gesture applied at once,
 * while Value listeners hear of it only after the message loop runs. They also check that a burst
 * of changes gives one announcement and that a change made while nobody listens gives none.
 */
#include "ParameterHost.h"
#include "RangedAudioParameterValueAdapter.h"
#include "TestHarness.h"
#include "ValueAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

/// Records what the host hears from the processor: gestures and values, in order.
class HostRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    std::vector<std::string> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        // Two decimals, so turning a bool parameter on logs as "value <index> 1.00".
        events.push_back ("value " + std::to_string (index) + " " + juce::String (newValue, 2).toStdString());
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }

    juce::AudioProcessor& processor;
};

/// Counts the listener calls of a `juce::Value` and keeps the contents seen at each call.
class ValueProbe : private juce::Value::Listener
{
public:
    // A copied Value shares its source, so the probe hears writes made through the test's own
    // Value.
    explicit ValueProbe (juce::Value valueToWatch) : value (valueToWatch) { value.addListener (this); }
    ~ValueProbe() override { value.removeListener (this); }

    std::vector<juce::var> seen;

private:
    // Reads the value when the call is delivered, not when the change happened, so several changes
    // before one delivery show only the latest.
    void valueChanged (juce::Value& changed) override { seen.push_back (changed.getValue()); }

    juce::Value value;
};

/// Keeps the values a parameter notifies its listeners of.
class ParameterProbe : private juce::AudioProcessorParameter::Listener
{
public:
    // Listens to the parameter itself, so it sees changes whether or not any Value adapter is
    // attached.
    explicit ParameterProbe (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch) { parameter.addListener (this); }
    ~ParameterProbe() override { parameter.removeListener (this); }

    std::vector<float> values;

private:
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
};

class ParameterValueAdaptersTest : public ::testing::Test
{
protected:
    ParameterHost host;
    // Members are built in declaration order, so `host` and its parameters exist before these
    // references are bound.
    juce::AudioParameterBool& bypass = host.parameter<juce::AudioParameterBool> (ParameterIds::bypass);
    juce::AudioParameterChoice& soloBand = host.parameter<juce::AudioParameterChoice> (ParameterIds::soloBand);
};

/// The solo button of one band, as the editor shows it: on while "soloBand" is that band.
juce::Value makeSoloButtonValue (juce::AudioParameterChoice& soloBand, SoloMode band)
{
    // The Value takes ownership of the adapter. Reading gives true only for this band's index.
    // Writing on stores the band's index, and writing off stores index 0, whichever band was
    // soloed.
    return juce::Value (new ValueAdapter (
        makeParameterValue (soloBand),
        [band] (juce::var index) { return juce::var (toSoloMode (static_cast<int> (index)) == band); },
        [band] (juce::var isOn) { return juce::var (static_cast<bool> (isOn) ? toSoloBandIndex (band) : 0); }));
}

} // namespace

//==============================================================================
TEST_F (ParameterValueAdaptersTest, WriteIsOneHostGestureAndAnnouncedOnceLater)
{
    const auto bypassIndex = bypass.getParameterIndex();
    auto value = makeParameterValue (bypass);
    ValueProbe probe (value);
    HostRecorder recorder (host);

    // The write reaches the host at once as a begin, value, end triple, while the probe stays
    // empty until messages run.
    value = true;

    EXPECT_TRUE (bypass.get());
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin " + std::to_string (bypassIndex),
                                                            "value " + std::to_string (bypassIndex) + " 1.00",
                                                            "end " + std::to_string (bypassIndex) }));
    EXPECT_TRUE (probe.seen.empty());

    dispatchPendingMessages();
    ASSERT_EQ (probe.seen.size(), 1u);
    // The announcement carries a bool var, not the parameter's normalised float.
    EXPECT_TRUE (probe.seen.front().isBool());
    EXPECT_TRUE (static_cast<bool> (probe.seen.front()));
}

TEST_F (ParameterValueAdaptersTest, WrittenNumbersSnapToTheParameterValues)
{
    struct Case
    {
        juce::var written;
        bool expectedBypass;
    };

    // The bool parameter snaps at the midpoint: 0.7 reads back as on and 0.3 as off.
    const Case boolCases[] = { { 0.7, true }, { 0.3, false }, { 1, true }, { 0, false } };
    auto bypassValue = makeParameterValue (bypass);

    for (const auto& c : boolCases)
    {
        SCOPED_TRACE (c.written.toString().toStdString());
        bypassValue = c.written;
        EXPECT_EQ (bypass.get(), c.expectedBypass);
        EXPECT_EQ (static_cast<bool> (bypassValue.getValue()), c.expectedBypass);
    }

    struct ChoiceCase
    {
        juce::var written;
        int expectedIndex;
    };

    // Choice writes are clamped to the three indices 0 to 2 and rounded: 5 gives 2, -3 gives 0,
    // and 1.4 gives 1; each reads back as an int var.
    const ChoiceCase choiceCases[] = { { 5, 2 }, { 1, 1 }, { -3, 0 }, { 1.4, 1 }, { 2, 2 } };
    auto soloValue = makeParameterValue (soloBand);

    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (c.written.toString().toStdString());
        soloValue = c.written;
        EXPECT_EQ (soloBand.getIndex(), c.expectedIndex);
        EXPECT_TRUE (soloValue.getValue().isInt());
        EXPECT_EQ (static_cast<int> (soloValue.getValue()), c.expectedIndex);
    }
}

TEST_F (ParameterValueAdaptersTest, HostAutomationBurstGivesOneAnnouncementOnTheMessageThread)
{
    auto value = makeParameterValue (soloBand);
    ValueProbe probe (value);

    // Four changes from a second thread, as host automation would make them; the join ensures all
    // four are done before messages run.
    std::thread automation ([this] {
        for (const auto index : { 1, 2, 0, 2 })
            soloBand.setValueNotifyingHost (soloBand.convertTo0to1 (static_cast<float> (index)));
    });
    automation.join();

    dispatchPendingMessages();
    ASSERT_EQ (probe.seen.size(), 1u);
    EXPECT_EQ (static_cast<int> (probe.seen.front()), 2) << "the listener reads the latest value";
}

TEST_F (ParameterValueAdaptersTest, ChangesPostNothingWhileNoValueListens)
{
    auto value = makeParameterValue (bypass);

    // Changed while no listener is attached to the Value, so the adapter has nothing to post.
    bypass.setValueNotifyingHost (1.0f);

    ValueProbe probe (value);
    dispatchPendingMessages();
    EXPECT_TRUE (probe.seen.empty()) << "a change made while nobody listened must not arrive later";
}

TEST_F (ParameterValueAdaptersTest, LastValueGoneDetachesTheAdapterFromItsParameter)
{
    // Registered before the adapter, so the parameter notifies it after the adapter.
    ParameterProbe parameterProbe (bypass);

    {
        auto value = makeParameterValue (bypass);
        ValueProbe probe (value);

        bypass.setValueNotifyingHost (1.0f);
        dispatchPendingMessages();
        // One delivery for the change made while the probe listened.
        ASSERT_EQ (probe.seen.size(), 1u) << "the adapter listens while a Value holds it";
    }

    // Were the adapter still registered, these would reach a destroyed listener (which the
    // AddressSanitizer build reports) before the probe.
    bypass.setValueNotifyingHost (0.0f);
    bypass.setValueNotifyingHost (1.0f);
    dispatchPendingMessages();

    // The first 1 is the change inside the block; the 0 and the 1 after it are the two changes
    // made after the Value was gone.
    EXPECT_EQ (parameterProbe.values, (std::vector<float> { 1.0f, 0.0f, 1.0f }));
}

//==============================================================================
TEST_F (ParameterValueAdaptersTest, SoloButtonsShowOneBandEach)
{
    auto lowButton = makeSoloButtonValue (soloBand, SoloMode::lowBand);
    auto highButton = makeSoloButtonValue (soloBand, SoloMode::highBand);
    ValueProbe highProbe (highButton);

    // The low band's index is 1, so switching its button on sets the choice to 1.
    lowButton = true;
    EXPECT_EQ (soloBand.getIndex(), 1);
    EXPECT_TRUE (static_cast<bool> (lowButton.getValue()));
    EXPECT_FALSE (static_cast<bool> (highButton.getValue()));

    lowButton = false;
    EXPECT_EQ (soloBand.getIndex(), 0);

    lowButton = true;
    // Switching the high button on replaces the low band's index with 2, so the low button reads
    // off without being written.
    highButton = true;
    EXPECT_EQ (soloBand.getIndex(), 2);
    EXPECT_FALSE (static_cast<bool> (lowButton.getValue()));
    EXPECT_TRUE (static_cast<bool> (highButton.getValue()));

    // Two passes, so that work posted by the first pass also runs.
    dispatchPendingMessages();
    dispatchPendingMessages();
    EXPECT_FALSE (highProbe.seen.empty()) << "the other band's button hears of parameter changes";
    EXPECT_TRUE (static_cast<bool> (highProbe.seen.back()));
}

TEST (ValueAdapterTest, EmptyConversionsPassValuesAndEveryWriteIsAnnounced)
{
    juce::Value source (3);
    // With null conversions, values pass unchanged in both directions.
    juce::Value adapted (new ValueAdapter (source, nullptr, nullptr));
    ValueProbe probe (adapted);

    EXPECT_EQ (static_cast<int> (adapted.getValue()), 3);

    adapted = 8;
    EXPECT_EQ (static_cast<int> (source.getValue()), 8);
    dispatchPendingMessages();
    dispatchPendingMessages();
    ASSERT_EQ (probe.seen.size(), 1u);

    // Unlike the parameter adapters' snapping, an equal write still triggers a second
    // announcement.
    adapted = 8;
    dispatchPendingMessages();
    EXPECT_EQ (probe.seen.size(), 2u) << "writing the same value is announced too";

    // A write made straight to the source is announced through the adapter too, with the source's
    // new value.
    source = 9;
    dispatchPendingMessages();
    dispatchPendingMessages();
    EXPECT_EQ (probe.seen.size(), 3u);
    EXPECT_EQ (static_cast<int> (probe.seen.back()), 9);
}

TEST (ValueAdapterTest, InvertingAdapterShowsAndWritesTheNegation)
{
    juce::Value bypassState (false);
    // Negation both ways: a false source shows as true, and writing false stores true.
    juce::Value button (new ValueAdapter (bypassState, std::logical_not<void>(), std::logical_not<void>()));

    EXPECT_TRUE (static_cast<bool> (button.getValue()));

    button = false;
    EXPECT_TRUE (static_cast<bool> (bypassState.getValue()));
    EXPECT_FALSE (static_cast<bool> (button.getValue()));
}
