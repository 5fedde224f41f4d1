/*
 * Checks when a parameter change flags the current preset as modified, using a StateFixture whose
 * marker, presetIndex and presetModified the tests drive. With no preset index nothing is flagged.
 * With one, the first change flags the preset, the tree property is written once and only on the
 * message thread, and a flag still pending from another thread is dropped if the document is
 * replaced first. Restoring a saved unmodified preset must not flag it. The last test checks that
 * StateLoadScope marks only its own parameter state, and only on the thread that created it.
 */
#include "HostThread.h"
#include "StateFixture.h"
#include "StateLoadScope.h"
#include "TestHarness.h"
#include "TreeChangeRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace
{

// The property name under which the modified flag is stored in the state tree.
const juce::Identifier presetModifiedId { "presetModificationProperty" };

} // namespace

TEST (PresetModifiedMarker, WithoutAPresetParameterChangesNeverMark)
{
    StateFixture fixture;
    fixture.setParameter ("dryWet", 20.0f);
    onHostThread<bool> ([&fixture] { fixture.setParameter ("splitFreq", 900.0f); return true; });
    dispatchPendingMessages();

    EXPECT_FALSE (fixture.marker.isMarked());
    EXPECT_FALSE (fixture.presetModified.get());
    // Not even a false value is written; the property must be absent.
    EXPECT_FALSE (fixture.state().hasProperty (presetModifiedId));
}

TEST (PresetModifiedMarker, TheFirstChangeOnTheMessageThreadMarksAtOnceAndLaterOnesWriteNothing)
{
    StateFixture fixture;
    fixture.presetIndex.set (3);
    fixture.presetModified.set (false);
    // Counts writes to the state tree from here on, so the setup writes above are excluded.
    const TreeChangeRecorder changes (fixture.state());

    fixture.setParameter ("dryWet", 20.0f);
    EXPECT_TRUE (fixture.presetModified.get());
    EXPECT_EQ (fixture.state().getProperty (presetModifiedId), juce::var (true));

    fixture.setParameter ("dryWet", 30.0f);
    fixture.setParameter ("lowBandShift", 5.0f);
    // The two further changes after the mark leave the count at one write.
    EXPECT_EQ (changes.writesOf (presetModifiedId), 1);
}

TEST (PresetModifiedMarker, AChangeOnAnotherThreadMarksAtOnceAndWritesTheTreeOnTheMessageThread)
{
    StateFixture fixture;
    fixture.presetIndex.set (2);
    fixture.presetModified.set (false);
    const TreeChangeRecorder changes (fixture.state());

    // The change is made and the thread joined before any message is dispatched, so the tree write
    // can only still be pending.
    std::thread automation ([&fixture] { fixture.setParameter ("splitFreq", 2000.0f); });
    automation.join();

    EXPECT_TRUE (fixture.marker.isMarked()) << "marked as soon as the change is made";
    EXPECT_FALSE (fixture.presetModified.get()) << "the tree is written on the message thread";
    EXPECT_TRUE (changes.threads().empty()) << "nothing touched the tree on the automation thread";

    // Running the loop delivers the pending write.
    EXPECT_TRUE (runMessageLoopUntil ([&fixture] { return fixture.presetModified.get(); }));
    EXPECT_EQ (fixture.state().getProperty (presetModifiedId), juce::var (true));
    EXPECT_EQ (changes.writesOf (presetModifiedId), 1);

    // Every recorded write happened on the test's own thread, which is the one running the message
    // loop here.
    for (const auto& thread : changes.threads())
        EXPECT_EQ (thread, std::this_thread::get_id());
}

TEST (PresetModifiedMarker, RestoringAProjectWithAnUnmodifiedPresetKeepsItUnmodified)
{
    StateFixture saved;
    saved.setParameter ("lowBandShift", -12.0f);
    saved.setParameter ("splitFreq", 1000.0f);
    saved.presetIndex.set (4);
    saved.presetModified.set (false);
    const auto bytes = saved.save();

    StateFixture restored;
    ASSERT_TRUE (restored.restore (bytes));
    // Lets any messages queued by the restore run, so a mark they posted would show up below.
    dispatchPendingMessages();

    EXPECT_EQ (restored.presetIndex.get(), std::optional<unsigned long> (4));
    EXPECT_FALSE (restored.presetModified.get());
    EXPECT_FALSE (restored.marker.isMarked());

    // The restore leaves the marker ready, so the next change still marks.
    restored.setParameter ("dryWet", 10.0f);
    EXPECT_TRUE (restored.presetModified.get()) << "a real change afterwards still marks";
}

TEST (PresetModifiedMarker, APendingMarkIsDroppedWhenItsDocumentIsReplacedBeforeItIsWritten)
{
    struct Case
    {
        const char* name;
        std::function<void (StateFixture&)> replaceDocument;
    };

    // The two ways to replace the document: loading a tree with the same preset index 1 and the
    // flag false, or choosing preset 0 directly.
    const Case cases[] = {
        { "a state with the same preset, unmodified, is loaded",
          [] (StateFixture& fixture)
          {
              auto document = fixture.snapshot();
              document.setProperty ("presetIndexProperty", 1, nullptr).setProperty (presetModifiedId, false, nullptr);
              ASSERT_TRUE (loadProcessorState (fixture.host.parameters, document));
          } },
        { "another preset is chosen",
          [] (StateFixture& fixture)
          {
              fixture.presetIndex.set (0);
              fixture.presetModified.set (false);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateFixture fixture;
        fixture.presetIndex.set (1);
        fixture.presetModified.set (false);

        // A mark is made on another thread and left pending; replacing the document before
        // dispatch must cancel it rather than flag the new document.
        std::thread automation ([&fixture] { fixture.setParameter ("splitFreq", 3000.0f); });
        automation.join();
        ASSERT_TRUE (fixture.marker.isMarked());

        c.replaceDocument (fixture);
        dispatchPendingMessages();

        EXPECT_FALSE (fixture.presetModified.get());
        EXPECT_FALSE (fixture.marker.isMarked());
    }
}

TEST (StateLoadScope, MarksOneParameterStateOnTheCreatingThreadOnly)
{
    ParameterHost first;
    ParameterHost second;

    {
        const StateLoadScope outer (first.parameters);
        EXPECT_TRUE (StateLoadScope::isLoading (first.parameters));
        EXPECT_FALSE (StateLoadScope::isLoading (second.parameters));

        {
            // Scopes nest across parameter states: the inner scope marks second without clearing
            // first, and ending it clears only second.
            const StateLoadScope inner (second.parameters);
            EXPECT_TRUE (StateLoadScope::isLoading (first.parameters));
            EXPECT_TRUE (StateLoadScope::isLoading (second.parameters));
        }

        EXPECT_FALSE (StateLoadScope::isLoading (second.parameters));

        auto seenElsewhere = true;
        // Seen from another thread, first is not loading even while outer is alive, so the mark
        // belongs to the creating thread.
        std::thread other ([&] { seenElsewhere = StateLoadScope::isLoading (first.parameters); });
        other.join();
        EXPECT_FALSE (seenElsewhere);
    }

    EXPECT_FALSE (StateLoadScope::isLoading (first.parameters));
}
