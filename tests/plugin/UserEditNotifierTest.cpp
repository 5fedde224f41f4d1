/*
 * Checks when the Processor tells the host that its state changed. A gesture that really changes a
 * value, or a direct userEditFinished call, gives exactly one notice. Gestures without a change,
 * host automation, NaN values and loaded states give none. Each case runs an action, lets the
 * chained messages arrive, and compares a StateChangeCounter, made only after the startup messages
 * are gone, with the expected count. Separate tests cover a band-linked drag and the LV2 path,
 * where the notice goes out with the next audio block.
 */
#include "AnotherProjectState.h"
#include "AudioParameterFloatLink.h"
#include "HostThread.h"
#include "Processor.h"
#include "StateChangeCounter.h"
#include "TestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace
{

/// What the window's controls do to a parameter: a gesture around the values.
void editInGesture (juce::AudioProcessorParameter& parameter, std::initializer_list<float> values)
{
    parameter.beginChangeGesture();

    for (const float value : values)
        parameter.setValueNotifyingHost (value);

    parameter.endChangeGesture();
}

/// Lets every message that can follow an edit arrive (the band link moves its follower a message
/// later, and the notice itself is posted).
void letMessagesArrive()
{
    // Four rounds, because one message can post another: the leader's move posts the follower's
    // move, which in turn may post the notice.
    for (int round = 0; round < 4; ++round)
        dispatchPendingMessages();
}

struct EditCase
{
    const char* name;
    std::function<void (Processor&)> act;
    // How many state-change notices the host should receive because of act.
    int notices;
};

// Lets googletest print the case's name instead of its raw bytes in test names and failure
// messages.
void PrintTo (const EditCase& editCase, std::ostream* stream)
{
    *stream << editCase.name;
}

class UserEditNotifierTest : public ::testing::TestWithParam<EditCase>
{
protected:
    // Declared before processor, so it is constructed before the Processor and destroyed after it.
    ScopedTemporaryHome home;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

const float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST_P (UserEditNotifierTest, TheHostHearsOfEachEditOnceAndOfNothingElse)
{
    auto& processorUnderTest = *processor;
    // Messages from construction are delivered first, so the counter made next counts only what
    // act causes.
    letMessagesArrive();
    const StateChangeCounter counter (processorUnderTest);

    GetParam().act (processorUnderTest);
    letMessagesArrive();

    EXPECT_EQ (counter.count(), GetParam().notices);
}

INSTANTIATE_TEST_SUITE_P (
    EditsAndNonEdits, UserEditNotifierTest,
    ::testing::Values (
        EditCase { "a knob dragged through many values", [] (Processor& p) { editInGesture (*p.dryWet, { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f }); }, 1 },
        EditCase { "a button clicked", [] (Processor& p) { editInGesture (*p.bypass, { 1.0f }); }, 1 },
        EditCase { "two edits before the notice goes out",
                   [] (Processor& p)
                   {
                       editInGesture (*p.lowBandOnOff, { 0.0f });
                       // A second edit reported before the first notice has gone out; the two must
                       // merge into one notice.
                       p.userEdits.userEditFinished();
                   },
                   1 },
        EditCase { "a knob pressed and let go without a move", [] (Processor& p) { editInGesture (*p.dryWet, { static_cast<juce::AudioProcessorParameter&> (*p.dryWet).getValue() }); }, 0 },
        EditCase { "an edit that is no parameter (the link, a preset, the window's height)", [] (Processor& p) { p.userEdits.userEditFinished(); }, 1 },
        EditCase { "host automation on the message thread", [] (Processor& p) { p.dryWet->setValueNotifyingHost (0.3f); }, 0 },
        EditCase { "host automation on a host thread",
                   [] (Processor& p)
                   {
                       onHostThread<bool> ([&p]
                       {
                           p.splitFreq->setValueNotifyingHost (0.7f);
                           p.soloBand->setValueNotifyingHost (1.0f);
                           return true;
                       });
                   },
                   0 },
        EditCase { "a host's NaN and the value kept announced back",
                   [] (Processor& p)
                   {
                       static_cast<juce::AudioProcessorParameter&> (*p.carrierSource).setValueNotifyingHost (notANumber);
                       static_cast<juce::AudioProcessorParameter&> (*p.dryWet).setValueNotifyingHost (notANumber);
                   },
                   0 },
        EditCase { "a state the host loads",
                   [] (Processor& p)
                   {
                       // A saved state loaded the way a host would load it; loading must not count
                       // as a user edit.
                       const auto saved = anotherProjectState (700);
                       p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                   },
                   0 }));

// The band link ends its follower's gesture a message after the leader's: still one edit.
TEST (UserEditNotifier, ALinkedDragIsOneEdit)
{
    const ScopedTemporaryHome home;
    Processor processor;
    // Enabled before the link is made, so the high band follows the low band during the drag.
    processor.isBandLinkEnabled.set (true);
    AudioParameterFloatLink link (*processor.lowBandShift, *processor.highBandShift, processor.isBandLinkEnabled.getPropertyAsValue(),
                                  processor.presetIndexProperty.getPropertyAsValue());
    letMessagesArrive();
    const StateChangeCounter counter (processor);

    processor.lowBandShift->beginChangeGesture();

    for (const float value : { 0.55f, 0.6f, 0.65f })
    {
        processor.lowBandShift->setValueNotifyingHost (value);
        // Dispatching after each move lets the follower move inside the leader's gesture, as it
        // would in a real drag.
        dispatchPendingMessages();
    }

    processor.lowBandShift->endChangeGesture();
    letMessagesArrive();

    // If the follower never moved, a count of one would prove nothing about the two gestures
    // merging.
    EXPECT_NE (processor.highBandShift->get(), 0.0f) << "the follower did not move";
    EXPECT_EQ (counter.count(), 1);
}

// Under LV2 the wrapper sends the notice at the end of the block it was made in; the audio
// callback makes it, once, and only after an edit.
TEST (UserEditNotifier, UnderLv2TheNextBlockTellsTheHostOnce)
{
    const ScopedTemporaryHome home;
    // The wrapper type applies to the next processor constructed, so it is set just before and
    // reset just after, which keeps later processors in this binary from being LV2.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto runBlock = [&]
    {
        // Clearing feeds silence each time; only the block calls matter here.
        buffer.clear();
        processor.processBlock (buffer, midi);
    };

    // The first block and the message rounds settle whatever startup leaves pending before
    // counting starts.
    runBlock();
    letMessagesArrive();
    const StateChangeCounter counter (processor);

    editInGesture (*processor.bypass, { 1.0f });
    letMessagesArrive();
    EXPECT_EQ (counter.count(), 0) << "not from the message thread";

    runBlock();
    // Checked straight after the block, with no message rounds in between, so the block itself
    // must have sent the notice.
    EXPECT_EQ (counter.count(), 1);

    for (int block = 0; block < 5; ++block)
        runBlock();

    EXPECT_EQ (counter.count(), 1) << "one notice per edit";
}
