/*
 * Tests saving and loading the plugin's state, first through storeProcessorState and
 * loadProcessorState on a StateFixture, then through getStateInformation and setStateInformation
 * on a full Processor. A load applies a tree only if its "chunkVersion" equals 1, keeps the
 * running "EDITOR" child object, copies a clamped height into it, keeps the running sample-rate
 * warning, leaves parameters the tree does not name unchanged, and drops values that read as NaN
 * or infinity. A save writes the values of the moment and leaves out the warning. Calls from a
 * host thread read and write the tree on the message thread. Once the message loop has stopped,
 * both calls fail and change nothing.
 */
#include "HostThread.h"
#include "Processor.h"
#include "ProcessorState.h"
#include "StateFixture.h"
#include "TestHarness.h"
#include "TreeChangeRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{

const juce::Identifier editorId { "EDITOR" };
const juce::Identifier lastHeightId { "LastHeight" };
const juce::Identifier chunkVersionId { "chunkVersion" };
// Set by the running instance; saves must leave it out, and loads must keep the running value.
const juce::Identifier sampleRateTooLowId { "sampleRateTooLow" };
const juce::Identifier presetModifiedId { "presetModificationProperty" };

/// "chunkVersion" values of a loaded tree, and whether a running state of version 1 applies it
/// (the framework's value equality: the text "1" and the double 1.0 equal the integer 1).
struct ChunkVersionCase
{
    const char* name;
    juce::var chunkVersion;
    bool applied;
};

// Only entries equal to the integer 1 are applied: the text "1" and the double 1.0 compare equal
// to it under juce::var, while 2 and a void var do not.
const ChunkVersionCase chunkVersionCases[] = {
    { "version 2", 2, false },
    { "no version", {}, false },
    { "the text 1", "1", true },
    { "the double 1.0", 1.0, true },
    { "the integer 1", 1, true },
};

} // namespace

TEST (ProcessorState, RoundTripIntoAFreshInstance)
{
    struct ParameterValue
    {
        const char* id;
        float value;
    };

    // Every value differs from its parameter's default (e.g. dryWet 55 against 100, lowBandOnOff 0
    // against 1), so a restore that skipped any parameter would show.
    const ParameterValue values[] = {
        { "lowBandShift", -12.5f }, { "lowBandOnOff", 0.0f }, { "highBandShift", 7.25f }, { "highBandOnOff", 0.0f },
        { "resolution", 42.0f }, { "splitFreq", 1234.0f }, { "dryWet", 55.0f }, { "soloBand", 2.0f },
        { "bypass", 1.0f }, { "carrierEnabled", 1.0f }, { "carrierSource", 1.0f },
    };

    StateFixture original;

    for (const auto& v : values)
        original.setParameter (v.id, v.value);

    original.tuningFrequency.set (450.0f);
    original.isBandLinkEnabled.set (false);
    original.isSideChainGateEnabled.set (false);
    original.presetIndex.set (5);
    original.presetModified.set (true);
    // An editor child is saved with the state, so its height must come back as well.
    original.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 700, nullptr), nullptr);

    const auto bytes = original.save();

    StateFixture restored;
    ASSERT_TRUE (restored.restore (bytes));

    for (const auto& v : values)
    {
        SCOPED_TRACE (v.id);
        EXPECT_NEAR (restored.parameterValue (v.id), v.value, 1.0e-3f);
    }

    EXPECT_EQ (restored.tuningFrequency.get(), 450.0f);
    EXPECT_FALSE (restored.isBandLinkEnabled.get());
    EXPECT_FALSE (restored.isSideChainGateEnabled.get());
    EXPECT_EQ (restored.presetIndex.get(), std::optional<unsigned long> (5));
    EXPECT_TRUE (restored.presetModified.get());
    EXPECT_EQ (static_cast<int> (restored.state().getChildWithName (editorId).getProperty (lastHeightId)), 700);
    EXPECT_EQ (restored.state().getProperty (chunkVersionId), juce::var (1));
    // Beyond the values checked one by one, the whole restored tree must be equivalent to the
    // saved one.
    EXPECT_TRUE (restored.snapshot().isEquivalentTo (original.snapshot()));
}

TEST (ProcessorState, SavingWritesTheValuesOfTheMomentAndNoSampleRateWarning)
{
    StateFixture fixture;
    fixture.state().setProperty (sampleRateTooLowId, true, nullptr);

    // No message loop runs in between: the framework has not yet copied this into the tree.
    fixture.setParameter ("dryWet", 12.0f);
    // The saved bytes are read back into a tree; dryWet must already be 12 in it, even though the
    // tree has not been updated yet.
    const auto saved = readBounded (fixture.save());

    ASSERT_TRUE (saved.isValid());
    const auto dryWet = saved.getChildWithProperty ("id", "dryWet");
    EXPECT_NEAR (static_cast<double> (dryWet.getProperty ("value")), 12.0, 1.0e-4);
    EXPECT_FALSE (saved.hasProperty (sampleRateTooLowId));
    EXPECT_TRUE (fixture.state().hasProperty (sampleRateTooLowId)) << "the running state keeps it";
}

TEST (ProcessorState, TheSampleRateWarningOfTheRunningInstanceSurvivesALoad)
{
    StateFixture tooLow;
    tooLow.state().setProperty (sampleRateTooLowId, true, nullptr);

    auto document = tooLow.snapshot();
    document.setProperty (sampleRateTooLowId, false, nullptr);

    // The document says false, but the running instance keeps its own true.
    ASSERT_TRUE (loadProcessorState (tooLow.host.parameters, document));
    EXPECT_EQ (tooLow.state().getProperty (sampleRateTooLowId), juce::var (true));

    StateFixture unprepared;
    document.setProperty (sampleRateTooLowId, true, nullptr);
    // An instance that never set the warning does not take it from a document either, even when
    // the document says true.
    ASSERT_TRUE (loadProcessorState (unprepared.host.parameters, document));
    EXPECT_FALSE (unprepared.state().hasProperty (sampleRateTooLowId));
}

TEST (ProcessorState, OnlyATreeOfTheRunningChunkVersionIsApplied)
{
    for (const auto& c : chunkVersionCases)
    {
        SCOPED_TRACE (c.name);
        StateFixture fixture;
        const auto before = fixture.snapshot();

        // The document sets dryWet to 33 and carries the case's chunk version. A rejected tree
        // must leave dryWet at its default of 100 and the whole state equal to before.
        auto document = fixture.snapshot();
        document.getChildWithProperty ("id", "dryWet").setProperty ("value", 33.0, nullptr);
        document.setProperty (chunkVersionId, c.chunkVersion, nullptr);

        EXPECT_EQ (loadProcessorState (fixture.host.parameters, document), c.applied);
        EXPECT_NEAR (fixture.parameterValue ("dryWet"), c.applied ? 33.0f : 100.0f, 1.0e-3f);

        if (! c.applied)
        {
            EXPECT_TRUE (fixture.snapshot().isEquivalentTo (before));
        }
    }

    StateFixture fixture;
    const auto before = fixture.snapshot();
    // An empty, invalid tree is rejected in the same way.
    EXPECT_FALSE (loadProcessorState (fixture.host.parameters, {}));
    EXPECT_TRUE (fixture.snapshot().isEquivalentTo (before));
}

TEST (ProcessorState, TheRunningEditorChildStaysAndTakesTheLoadedHeight)
{
    struct Case
    {
        const char* name;
        std::optional<juce::var> loadedHeight; // none: the loaded tree has no "EDITOR" child
        int expectedHeight;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // The running child starts at 600, and an absent or unreadable height keeps 600. For example,
    // 450.9 is cut to 450, the text "800" reads as 800, and out-of-range numbers clamp to
    // maxRestoredEditorHeight or minRestoredEditorHeight.
    const Case cases[] = {
        { "a smaller height", juce::var (450), 450 },
        { "no editor child", std::nullopt, 600 },
        { "an editor child without a height", juce::var(), 600 },
        { "a fraction, cut like the editor cuts it", juce::var (450.9), 450 },
        { "a height as text", juce::var ("800"), 800 },
        { "an absurd height", juce::var (1.0e9), maxRestoredEditorHeight },
        { "a negative height", juce::var (-7), minRestoredEditorHeight },
        { "a NaN height", juce::var (nan), 600 },
        { "an infinite height as text", juce::var ("inf"), 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateFixture running;
        auto editor = juce::ValueTree (editorId);
        editor.setProperty (lastHeightId, 600, nullptr).setProperty ("kept", "yes", nullptr);
        // The running editor child also carries a "kept" property, which a load must not remove.
        running.state().appendChild (editor, nullptr);

        auto document = running.snapshot();
        // The document starts without an editor child, so each case adds exactly the child it
        // describes.
        document.removeChild (document.getChildWithName (editorId), nullptr);

        if (c.loadedHeight.has_value())
        {
            juce::ValueTree loadedEditor (editorId);

            // A void var stands for a child with no height property at all.
            if (! c.loadedHeight->isVoid())
                loadedEditor.setProperty (lastHeightId, *c.loadedHeight, nullptr);

            document.appendChild (loadedEditor, nullptr);
        }

        // The document's bytes before the load, used to show afterwards that the load left the
        // caller's tree unchanged.
        const auto documentBefore = writeTree (document);
        ASSERT_TRUE (loadProcessorState (running.host.parameters, document));

        // Compared by identity: the running child object stays rather than being replaced by the
        // loaded one.
        EXPECT_EQ (running.state().getChildWithName (editorId), editor) << "the same object, which an open editor holds";
        EXPECT_EQ (static_cast<int> (editor.getProperty (lastHeightId)), c.expectedHeight);
        EXPECT_EQ (editor.getProperty ("kept").toString(), "yes");

        auto editorChildren = 0;

        // Counts the editor children, which must total one, so the loaded child is not appended
        // beside the running one.
        for (const auto& child : running.state())
            editorChildren += child.hasType (editorId) ? 1 : 0;

        EXPECT_EQ (editorChildren, 1);
        EXPECT_EQ (writeTree (document), documentBefore) << "the caller's tree is not changed";
    }
}

TEST (ProcessorState, AnEditorHeightHeardByTheEditorAndALoadedChildWithoutARunningOneIsClamped)
{
    StateFixture running;
    auto editor = juce::ValueTree (editorId);
    editor.setProperty (lastHeightId, 600, nullptr);
    running.state().appendChild (editor, nullptr);
    // Counts writes to the editor child, which an open editor listening to it would hear.
    const TreeChangeRecorder editorChanges (editor);

    auto document = running.snapshot();
    document.getChildWithName (editorId).setProperty (lastHeightId, 450, nullptr);
    ASSERT_TRUE (loadProcessorState (running.host.parameters, document));
    // Exactly one write, carrying the new height 450.
    EXPECT_EQ (editorChanges.writesOf (lastHeightId), 1);

    StateFixture withoutEditor;
    // An instance without a running editor child takes the loaded child, but 99999 is still
    // clamped to the maximum.
    document.getChildWithName (editorId).setProperty (lastHeightId, 99999, nullptr);
    ASSERT_TRUE (loadProcessorState (withoutEditor.host.parameters, document));
    EXPECT_EQ (static_cast<int> (withoutEditor.state().getChildWithName (editorId).getProperty (lastHeightId)), maxRestoredEditorHeight);
}

TEST (ProcessorState, AParameterThatTheTreeDoesNotNameKeepsItsValue)
{
    StateFixture source;
    source.setParameter ("resolution", 70.0f);
    auto document = source.snapshot();
    // The document lacks a splitFreq child entirely.
    document.removeChild (document.getChildWithProperty ("id", "splitFreq"), nullptr);

    StateFixture fixture;
    fixture.setParameter ("splitFreq", 5000.0f);
    ASSERT_TRUE (loadProcessorState (fixture.host.parameters, document));

    EXPECT_NEAR (fixture.parameterValue ("resolution"), 70.0f, 1.0e-3f);
    // splitFreq keeps the 5000 it had before the load, and its "PARAM" child still exists in the
    // running tree.
    EXPECT_NEAR (fixture.parameterValue ("splitFreq"), 5000.0f, 1.0e-2f);
    EXPECT_TRUE (fixture.state().getChildWithProperty ("id", "splitFreq").isValid());
}

TEST (ProcessorState, NumbersThatReadAsNaNOrInfinityNeverReachTheParameters)
{
    StateFixture fixture;
    fixture.setParameter ("dryWet", 40.0f);

    auto document = fixture.snapshot();
    document.getChildWithProperty ("id", "dryWet").setProperty ("value", "nan", nullptr);
    document.getChildWithProperty ("id", "splitFreq").setProperty ("value", "-inf", nullptr);
    // Numbers given as text that parse to NaN or infinity, for two parameters and one state
    // property.
    document.setProperty ("tuningFrequency", "inf", nullptr);

    ASSERT_TRUE (loadProcessorState (fixture.host.parameters, document));

    // A value that is dropped reads as the parameter's default, as for a "PARAM" without value.
    EXPECT_NEAR (fixture.parameterValue ("dryWet"), 100.0f, 1.0e-3f);
    EXPECT_NEAR (fixture.parameterValue ("splitFreq"), 640.0f, 1.0e-2f);
    // The tuning frequency reads 440 rather than infinity.
    EXPECT_EQ (fixture.tuningFrequency.get(), 440.0f);
}

TEST (ProcessorState, FromAHostThreadTheTreeIsWrittenAndReadOnTheMessageThread)
{
    StateFixture fixture;
    // The test thread runs the message loop, so its ID is the message thread's ID.
    const auto messageThread = std::this_thread::get_id();
    const TreeChangeRecorder changes (fixture.state());

    fixture.setParameter ("highBandShift", -3.0f);
    const auto savedHere = fixture.save();

    fixture.setParameter ("highBandShift", 9.0f);
    // A save from a host thread must see the current value of 9, so its bytes differ from the
    // earlier save at -3.
    const auto savedThere = onHostThread<juce::MemoryBlock> ([&fixture] { return fixture.save(); });
    EXPECT_NE (savedThere, savedHere);

    // A load from a host thread applies the -3 document.
    const auto applied = onHostThread<bool> ([&fixture, &savedHere] { return fixture.restore (savedHere); });

    EXPECT_TRUE (applied);
    EXPECT_NEAR (fixture.parameterValue ("highBandShift"), -3.0f, 1.0e-3f);

    // Every write to the tree during these calls came from the message thread.
    const auto threads = changes.threads();
    ASSERT_FALSE (threads.empty());

    for (const auto& thread : threads)
        EXPECT_EQ (thread, messageThread);
}

namespace
{

// Runs in the death test's child process. After the loop is stopped, a save and a load from a host
// thread must both return false, the save must empty the block it was given, and the state must
// stay as it was. The document sets dryWet to 1, so a load that went through anyway would show.
[[noreturn]] void stateCallsAfterTheLoopHasStopped()
{
    StateFixture fixture;
    const auto document = [&fixture]
    {
        auto tree = fixture.snapshot();
        tree.getChildWithProperty ("id", "dryWet").setProperty ("value", 1.0, nullptr);
        return tree;
    }();
    const auto before = fixture.snapshot();

    juce::MessageManager::getInstance()->stopDispatchLoop();

    // The block starts with content, so a failing save is seen to clear it rather than hand back
    // stale bytes.
    juce::MemoryBlock block ("stale bytes of an earlier save", 30);
    auto stored = true;
    auto loaded = true;

    std::thread host ([&]
    {
        stored = storeProcessorState (fixture.host.parameters, block);
        loaded = loadProcessorState (fixture.host.parameters, document);
    });
    host.join();

    // The combined result is reported through the process exit; the death test expects code 0.
    exitWith (! stored && block.isEmpty() && ! loaded && fixture.snapshot().isEquivalentTo (before),
              "a state call after the loop stopped reported success, kept stale bytes or changed the state");
}

} // namespace

TEST (ProcessorStateDeathTest, AfterTheLoopStoppedASaveHandsBackNothingAndALoadChangesNothing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (stateCallsAfterTheLoopHasStopped(), ::testing::ExitedWithCode (0), "");
}

//==============================================================================
namespace
{

/// A processor as the host creates it, with a settings folder of its own.
class ProcessorStateTest : public ::testing::Test
{
protected:
    // Wraps getStateInformation, the call a host makes to save.
    static juce::MemoryBlock saveState (Processor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Hands the block to setStateInformation as a host would, with its size cast to int.
    static void restoreState (Processor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Takes the tree by value, so setting the version leaves the caller's tree unchanged, and
    // returns the tree's bytes.
    static juce::MemoryBlock withChunkVersion (juce::ValueTree tree, const juce::var& chunkVersion)
    {
        tree.setProperty (chunkVersionId, chunkVersion, nullptr);
        return writeTree (tree);
    }

    // Reads a plain value by parameter ID; the ID must exist, because the returned pointer is
    // dereferenced.
    static float plainValue (Processor& processor, const juce::String& id)
    {
        auto& parameter = *processor.parameters.getParameter (id);
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // Sets a plain value through the normalised path a host uses.
    static void setPlainValue (Processor& processor, const juce::String& id, float value)
    {
        auto& parameter = *processor.parameters.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // Declared before processor, so the temporary home exists when the processor is built and is
    // removed only after the processor is destroyed.
    ScopedTemporaryHome home;
    Processor processor;
};

} // namespace

TEST_F (ProcessorStateTest, EveryParameterAndStatePropertyComeBackInAFreshInstance)
{
    // One value per parameter, including the last carrier choice, 6.
    const std::pair<const char*, float> values[] = {
        { "lowBandShift", -16.0f }, { "lowBandOnOff", 0.0f }, { "highBandShift", 30.5f }, { "highBandOnOff", 0.0f },
        { "resolution", 3.0f }, { "splitFreq", 4558.0f }, { "dryWet", 75.0f }, { "soloBand", 1.0f },
        { "bypass", 1.0f }, { "carrierEnabled", 1.0f }, { "carrierSource", 6.0f },
    };

    for (const auto& [id, value] : values)
        setPlainValue (processor, id, value);

    processor.tuningFrequency.set (455.0f);
    processor.isBandLinkEnabled.set (false);
    processor.isSideChainGateEnabled.set (false);
    processor.presetIndexProperty.set (9);
    processor.presetModificationProperty.set (true);
    processor.parameters.state.appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 700, nullptr), nullptr);

    const auto bytes = saveState (processor);

    Processor fresh;
    restoreState (fresh, bytes);

    for (const auto& [id, value] : values)
    {
        SCOPED_TRACE (id);
        EXPECT_NEAR (plainValue (fresh, id), value, 1.0e-3f);
    }

    EXPECT_EQ (fresh.tuningFrequency.get(), 455.0f);
    EXPECT_FALSE (fresh.isBandLinkEnabled.get());
    EXPECT_FALSE (fresh.isSideChainGateEnabled.get());
    EXPECT_EQ (fresh.presetIndexProperty.get(), std::optional<unsigned long> (9));
    EXPECT_TRUE (fresh.presetModificationProperty.get());
    EXPECT_EQ (static_cast<int> (fresh.parameters.state.getChildWithName (editorId).getProperty (lastHeightId)), 700);
    EXPECT_EQ (fresh.parameters.state.getProperty (chunkVersionId), juce::var (1));
    // productVersion is compared against the saving instance rather than a fixed text.
    EXPECT_EQ (fresh.parameters.state.getProperty ("productVersion"), processor.parameters.state.getProperty ("productVersion"));
    // The restore must not leave processing suspended.
    EXPECT_FALSE (fresh.isSuspended());
}

TEST_F (ProcessorStateTest, AStateOfAnotherChunkVersionIsIgnoredAndTheEditorChildStays)
{
    auto editor = juce::ValueTree (editorId);
    editor.setProperty (lastHeightId, 600, nullptr);
    // The running editor child is appended once, before the loop, and must be the same object
    // after every case.
    processor.parameters.state.appendChild (editor, nullptr);

    for (const auto& c : chunkVersionCases)
    {
        SCOPED_TRACE (c.name);
        const auto before = processor.parameters.copyState();

        Processor other;
        // The other instance carries splitFreq 2500 and an editor height of 450, which only an
        // applied load brings over.
        setPlainValue (other, "splitFreq", 2500.0f);
        other.parameters.state.appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 450, nullptr), nullptr);

        restoreState (processor, withChunkVersion (other.parameters.copyState(), c.chunkVersion));

        EXPECT_EQ (processor.parameters.state.getChildWithName (editorId), editor);

        if (c.applied)
        {
            EXPECT_NEAR (plainValue (processor, "splitFreq"), 2500.0f, 1.0e-2f);
            EXPECT_EQ (static_cast<int> (editor.getProperty (lastHeightId)), 450);
        }
        else
        {
            EXPECT_TRUE (processor.parameters.copyState().isEquivalentTo (before));
        }
    }
}

TEST_F (ProcessorStateTest, TheSampleRateWarningIsNeitherSavedNorRestoredAndKeepsFollowingTheHost)
{
    // At 8000 Hz the warning turns true; it reaches the tree through the message loop, so the test
    // waits for it.
    processor.prepareToPlay (8000.0, 512);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor.parameters.state.getProperty (sampleRateTooLowId) == juce::var (true); }));

    EXPECT_FALSE (readBounded (saveState (processor)).hasProperty (sampleRateTooLowId));

    // A document saved by an instance that ran at a good rate.
    Processor other;
    other.prepareToPlay (44100.0, 512);
    // other runs at 44100 Hz and its state gains the property, which the copied document then sets
    // to false.
    ASSERT_TRUE (runMessageLoopUntil ([&other] { return other.parameters.state.hasProperty (sampleRateTooLowId); }));
    auto document = other.parameters.copyState();
    document.setProperty (sampleRateTooLowId, false, nullptr);
    restoreState (processor, writeTree (document));

    EXPECT_EQ (processor.parameters.state.getProperty (sampleRateTooLowId), juce::var (true)) << "this instance still runs too low";

    // Keeps a Value bound to the property, to watch it change after the host prepares again at
    // 44100 Hz.
    const juce::Value warning = processor.parameters.state.getPropertyAsValue (sampleRateTooLowId, nullptr);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (runMessageLoopUntil ([&warning] { return warning.getValue() == juce::var (false); }));
}

TEST_F (ProcessorStateTest, RestoringAProjectWithAnUnmodifiedPresetKeepsItUnmodifiedUntilAChange)
{
    Processor saved;
    setPlainValue (saved, "lowBandShift", -12.0f);
    setPlainValue (saved, "highBandShift", -5.0f);
    saved.presetIndexProperty.set (1);
    saved.presetModificationProperty.set (false);

    // The saved instance has preset 1, marked unmodified.
    restoreState (processor, saveState (saved));
    dispatchPendingMessages();

    EXPECT_EQ (processor.presetIndexProperty.get(), std::optional<unsigned long> (1));
    EXPECT_FALSE (processor.presetModificationProperty.get());

    // Host automation, as a VST3 host delivers it on its audio thread.
    std::thread automation ([this] { setPlainValue (processor, "dryWet", 50.0f); });
    automation.join();
    // The modified flag is written on the message thread, so the loop runs until it appears.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return processor.presetModificationProperty.get(); }));
    EXPECT_EQ (processor.parameters.state.getProperty (presetModifiedId), juce::var (true));
}

TEST_F (ProcessorStateTest, StateCallsFromSeveralThreadsAtOnceLeaveProcessingRunning)
{
    const auto document = saveState (processor);
    std::atomic<int> hostsDone { 0 };
    std::vector<std::thread> hosts;

    for (int i = 0; i < 3; ++i)
    {
        // Each of the three threads alternates saves and restores by (call + i) % 2: thread 0
        // starts with a save and thread 1 with a restore, so saves and restores overlap across
        // threads.
        hosts.emplace_back ([this, i, &document, &hostsDone]
        {
            for (int call = 0; call < 30; ++call)
            {
                if ((call + i) % 2 == 0)
                    EXPECT_FALSE (saveState (processor).isEmpty());
                else
                    restoreState (processor, document);
            }

            ++hostsDone;
        });
    }

    // The message thread keeps restoring while serving the host threads, until all three finish or
    // 30 seconds pass.
    const auto finished = runMessageLoopUntil ([&]
    {
        restoreState (processor, document);
        return hostsDone.load() == 3;
    }, 30s);

    for (auto& host : hosts)
        host.join();

    EXPECT_TRUE (finished);
    // After all the overlapping calls, processing must be running again.
    EXPECT_FALSE (processor.isSuspended());
}
