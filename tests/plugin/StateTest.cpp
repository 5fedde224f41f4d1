/*
 * Tests the parts of the plug-in's state path: callSyncOnMessageThread, BoundedValueTreeReader,
 * loadProcessorState and storeProcessorState through StateFixture, PresetModifiedMarker,
 * StateLoadScope, ProcessingSuspension, and the Processor's own get and setStateInformation.
 * onHostThread runs work on a second thread while the test thread pumps the message loop, so calls
 * that are passed to the message thread get served. StreamBuilder writes streams in the
 * framework's value-tree encoding by hand, malformed ones included, and TreeChangeRecorder notes
 * the thread of each tree change. Cases that stop the message loop run in death-test child
 * processes and report through exitWith, because a stopped loop cannot be restarted in the same
 * process.
 */
#include "BoundedValueTreeReader.h"
#include "ProcessingSuspension.h"
#include "Processor.h"
#include "ProcessorState.h"
#include "StateFixture.h"
#include "StateLoadScope.h"
#include "TestHarness.h"
#include "compat/CallSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{

const juce::Identifier editorId { "EDITOR" };
const juce::Identifier lastHeightId { "LastHeight" };
const juce::Identifier chunkVersionId { "chunkVersion" };
const juce::Identifier sampleRateTooLowId { "sampleRateTooLow" };
const juce::Identifier presetModifiedId { "presetModificationProperty" };

/// "chunkVersion" values of a loaded tree, and whether a running state of version 1 applies it
/// (the framework's value equality: the text "1" and the double 1.0 equal the integer 1).
struct ChunkVersionCase
{
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    juce::var chunkVersion;
    // Whether a running state of version 1 takes the tree.
    bool applied;
};

// Only the two cases with no version or another number are refused; text and double forms of 1
// still apply.
const ChunkVersionCase chunkVersionCases[] = {
    { "version 2", 2, false },
    { "no version", {}, false },
    { "the text 1", "1", true },
    { "the double 1.0", 1.0, true },
    { "the integer 1", 1, true },
};

/// Runs `work` on a new thread while this (the message) thread runs the message loop, and
/// returns what `work` returned; an exception thrown by `work` is rethrown here.
template <typename Result>
Result onHostThread (const std::function<Result()>& work)
{
    // An optional, so that Result needs no default constructor; when `work` throws, it stays
    // empty, but the rethrow below comes before it is read.
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done { false };

    std::thread worker ([&]
    {
        try
        {
            result = work();
        }
        catch (...)
        {
            error = std::current_exception();
        }

        // Set last, after `result` or `error` is written; the join below also orders those writes
        // before they are read.
        done = true;
    });

    // Pumping the loop here lets the worker's calls to the message thread run; without it, a
    // worker that waits on such a call would never finish. The join waits even when the loop times
    // out.
    EXPECT_TRUE (runMessageLoopUntil ([&done] { return done.load(); })) << "the host thread did not finish";
    worker.join();

    if (error != nullptr)
        std::rethrow_exception (error);

    return *result;
}

/// For the cases that stop the message loop, which cannot be restarted: each runs in a child
/// process of its own and reports through its exit code.
[[noreturn]] void exitWith (bool passed, const char* failure)
{
    // Only a failure prints, so a passing child stays silent.
    if (! passed)
        std::fprintf (stderr, "%s\n", failure);

    // std::_Exit runs no destructors, atexit handlers or stream flushes, so stderr is flushed and
    // the process's home is removed by hand first.
    std::fflush (stderr);
    removeProcessHome();
    // Exit code 0 is what each death test's ExitedWithCode(0) expects.
    std::_Exit (passed ? 0 : 1);
}

/// Waits up to `timeout` for `condition` without running the message loop.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    // Polls every millisecond on the calling thread and never runs the message loop, so it can be
    // used after the loop has stopped.
    while (! condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);

    // Checked once more, so a condition that turns true right at the deadline still counts.
    return condition();
}

/// Records on which threads a tree changed.
class TreeChangeRecorder : private juce::ValueTree::Listener
{
public:
    // Holds a reference to the caller's tree, which must outlive the recorder; the listener is
    // removed again in the destructor.
    explicit TreeChangeRecorder (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~TreeChangeRecorder() override { tree.removeListener (this); }

    [[nodiscard]] std::vector<std::thread::id> threads() const
    {
        // Listener callbacks can come on whatever thread changes the tree, so every read and write
        // goes through the mutex.
        const std::scoped_lock lock (mutex);
        return changeThreads;
    }

    [[nodiscard]] int writesOf (const juce::Identifier& property) const
    {
        const std::scoped_lock lock (mutex);
        // Child and redirect events are recorded with a null identifier, so they never count as
        // writes of a named property.
        return static_cast<int> (std::count (changedProperties.begin(), changedProperties.end(), property));
    }

private:
    void record (const juce::Identifier& property)
    {
        const std::scoped_lock lock (mutex);
        changeThreads.push_back (std::this_thread::get_id());
        changedProperties.push_back (property);
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { record (property); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record ({}); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record ({}); }
    void valueTreeRedirected (juce::ValueTree&) override { record ({}); }

    juce::ValueTree& tree;
    mutable std::mutex mutex;
    std::vector<std::thread::id> changeThreads;
    std::vector<juce::Identifier> changedProperties;
};

/// Builds byte streams in the framework's value-tree encoding, including wrong ones.
class StreamBuilder
{
public:
    StreamBuilder& text (const char* value)
    {
        // writeString writes the UTF-8 bytes followed by a zero terminator, which is how names,
        // types and text values are laid out.
        stream.writeString (juce::String::fromUTF8 (value));
        return *this;
    }

    StreamBuilder& count (int value)
    {
        // A length byte (with a sign bit for negatives) followed by that many little-endian bytes,
        // so any int, even a negative count, can be written.
        stream.writeCompressedInt (value);
        return *this;
    }

    StreamBuilder& bytes (std::initializer_list<int> values)
    {
        // Raw bytes, used for type tags and for payloads that the higher-level writers would not
        // produce.
        for (auto value : values)
            stream.writeByte (static_cast<char> (value));

        return *this;
    }

    /// A tree "T" with no properties and `numChildren` children still to follow.
    StreamBuilder& emptyTree (int numChildren = 0) { return text ("T").count (0).count (numChildren); }

    // A copy of what has been written so far; the builder can go on writing afterwards.
    [[nodiscard]] juce::MemoryBlock block() const { return stream.getMemoryBlock(); }

private:
    juce::MemoryOutputStream stream;
};

juce::MemoryBlock writeTree (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    // The framework's own writer, so the bounded reader can be compared with the framework on real
    // output.
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::ValueTree readBounded (const juce::MemoryBlock& block)
{
    return BoundedValueTreeReader::read (block.getData(), block.getSize());
}

/// `depth` trees nested one in another.
juce::MemoryBlock nestedTrees (int depth)
{
    StreamBuilder stream;

    // Depth 3 writes T(1 child) T(1 child) T(0 children); depth 1 writes one empty tree.
    for (int level = 1; level < depth; ++level)
        stream.emptyTree (1);

    stream.emptyTree();
    return stream.block();
}

} // namespace

//==============================================================================
TEST (CallSyncOnMessageThread, RunsAtOnceOnTheMessageThread)
{
    std::thread::id ranOn;

    // Called from the message thread, it runs the function inline and reports true.
    EXPECT_TRUE (callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); }));
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}

TEST (CallSyncOnMessageThread, FromAnotherThreadRunsOnTheMessageThreadAndReturnsWhenDone)
{
    const auto messageThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> functionFinished { false };
    auto returnedAfterFunction = false;

    const auto ran = onHostThread<bool> ([&]
    {
        const auto result = callSyncOnMessageThread ([&]
        {
            ranOn = std::this_thread::get_id();
            // The sleep widens the window, so a call that returned before the function ended would
            // see `functionFinished` still false.
            std::this_thread::sleep_for (20ms);
            functionFinished = true;
        });

        // Read on the worker right after the call returns, which checks that the caller waited for
        // the whole function.
        returnedAfterFunction = functionFinished.load();
        return result;
    });

    EXPECT_TRUE (ran);
    EXPECT_EQ (ranOn, messageThread);
    EXPECT_TRUE (returnedAfterFunction);
}

TEST (CallSyncOnMessageThread, AnExceptionOnTheMessageThreadReachesTheCaller)
{
    const auto call = []
    {
        // The exception crosses twice: from the message thread to the worker through
        // callSyncOnMessageThread, then from the worker to this thread through onHostThread.
        return onHostThread<bool> ([] { return callSyncOnMessageThread ([] { throw std::runtime_error ("failed on the message thread"); }); });
    };

    EXPECT_THROW (call(), std::runtime_error);
}

TEST (CallSyncOnMessageThread, RunsAtOnceInAThreadHoldingTheMessageManagerLock)
{
    std::thread::id caller;
    std::thread::id ranOn;

    const auto ran = onHostThread<bool> ([&]
    {
        // A thread that holds the MessageManagerLock is expected to have the function run inline
        // on itself rather than posted to the loop.
        const juce::MessageManagerLock lock;
        caller = std::this_thread::get_id();
        // The call is made only when the lock was gained; otherwise `ran` is false and the test
        // fails.
        return lock.lockWasGained() && callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); });
    });

    EXPECT_TRUE (ran);
    EXPECT_EQ (ranOn, caller);
}

namespace
{

[[noreturn]] void callAfterTheLoopHasStopped()
{
    // The loop stops before the call is made, so the call must refuse at once instead of posting a
    // message that would never be served.
    juce::MessageManager::getInstance()->stopDispatchLoop();

    std::atomic<int> result { -1 };
    auto ran = false;
    std::thread worker ([&] { result = callSyncOnMessageThread ([&ran] { ran = true; }) ? 1 : 0; });

    // A call that hung would not set `result` within two seconds, and `returned` would be false.
    const auto returned = waitFor ([&result] { return result.load() >= 0; }, 2s);
    worker.join();
    exitWith (returned && result == 0 && ! ran, "a call after the loop stopped did not fail at once");
}

[[noreturn]] void callWhileTheLoopStops()
{
    std::atomic<bool> calling { false };
    std::atomic<int> result { -1 };
    std::atomic<bool> ran { false };

    std::thread worker ([&]
    {
        calling = true;
        result = callSyncOnMessageThread ([&ran] { ran = true; }) ? 1 : 0;
    });

    // The worker has posted its message and waits; the loop is not running.
    waitFor ([&calling] { return calling.load(); }, 2s);
    // The flag only says the worker has started; the sleep gives it time to post its message and
    // begin waiting before the loop is stopped.
    std::this_thread::sleep_for (50ms);
    juce::MessageManager::getInstance()->stopDispatchLoop();

    // The waiting call must return false once the loop stops, without the function having run.
    const auto returned = waitFor ([&result] { return result.load() >= 0; }, 2s);
    worker.join();

    // The loop now delivers what is still queued, the abandoned call included, then quits.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    exitWith (returned && result == 0 && ! ran.load(), "a call waiting when the loop stopped did not give up, or ran later");
}

[[noreturn]] void callWithoutAMessageManager()
{
    // With no message manager there is no message thread to post to.
    juce::MessageManager::deleteInstance();

    std::thread::id caller;
    std::thread::id ranOn;
    auto ran = false;

    std::thread worker ([&]
    {
        caller = std::this_thread::get_id();
        ran = callSyncOnMessageThread ([&ranOn] { ranOn = std::this_thread::get_id(); });
    });
    worker.join();

    // The function must have run, and on the worker that called it.
    exitWith (ran && ranOn == caller, "without a message manager the call did not run on the caller");
}

} // namespace

TEST (CallSyncOnMessageThreadDeathTest, FailsWithoutWaitingOnceTheLoopHasStopped)
{
    // The threadsafe style re-runs the test binary for the child, so the child starts from a clean
    // process even though this one already has threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callAfterTheLoopHasStopped(), ::testing::ExitedWithCode (0), "");
}

TEST (CallSyncOnMessageThreadDeathTest, GivesUpWhenTheLoopStopsWhileWaitingAndNeverRunsLater)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callWhileTheLoopStops(), ::testing::ExitedWithCode (0), "");
}

TEST (CallSyncOnMessageThreadDeathTest, RunsOnTheCallerWhenNoMessageManagerExists)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (callWithoutAMessageManager(), ::testing::ExitedWithCode (0), "");
}

//==============================================================================
TEST (BoundedValueTreeReader, ReadsEveryKindOfValueAsTheFrameworkDoes)
{
    juce::MemoryBlock binary;
    // The binary includes a zero byte and 0xff, bytes that text handling would treat specially.
    binary.append ("\x01\x00\xff", 3);

    juce::Array<juce::var> inner { 1, "two" };
    // A nested array and a 64-bit int above 32 bits, so arrays and the int64 kind are read
    // recursively.
    juce::Array<juce::var> array { juce::var (3.5), juce::var (inner), juce::var (juce::int64 (1) << 40) };

    juce::ValueTree child ("PARAM");
    child.setProperty ("id", "dryWet", nullptr).setProperty ("value", 55.5, nullptr);
    juce::ValueTree grandChild ("DEEP");
    grandChild.setProperty ("empty", "", nullptr);
    child.appendChild (grandChild, nullptr);

    juce::ValueTree tree ("Processor");
    // One property of each kind of value, void and undefined included.
    tree.setProperty ("int", -7, nullptr)
        .setProperty ("int64", juce::int64 (-1) << 50, nullptr)
        .setProperty ("true", true, nullptr)
        .setProperty ("false", false, nullptr)
        .setProperty ("double", -0.125, nullptr)
        .setProperty ("text", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"), nullptr)
        .setProperty ("binary", binary, nullptr)
        .setProperty ("array", array, nullptr)
        .setProperty ("void", juce::var(), nullptr)
        .setProperty ("undefined", juce::var::undefined(), nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("EDITOR"), nullptr);

    const auto bytes = writeTree (tree);
    const auto bounded = readBounded (bytes);

    ASSERT_TRUE (bounded.isValid());
    // Equivalent to what the framework's own reader makes of the same bytes.
    EXPECT_TRUE (bounded.isEquivalentTo (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())));
    EXPECT_TRUE (bounded.getChild (0).isEquivalentTo (child));
    EXPECT_EQ (bounded.getProperty ("text").toString(), tree.getProperty ("text").toString());
    // Binary data is compared byte for byte, the zero and 0xff included.
    EXPECT_EQ (*bounded.getProperty ("binary").getBinaryData(), binary);
}

TEST (BoundedValueTreeReader, ReadsARealStateAndIgnoresBytesAfterIt)
{
    StateFixture fixture;
    fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 700, nullptr), nullptr);

    auto bytes = fixture.save();
    const auto expected = fixture.snapshot();

    // A real saved state, with every parameter and property, reads back equivalent to the
    // snapshot.
    EXPECT_TRUE (readBounded (bytes).isEquivalentTo (expected));

    bytes.append ("trailing", 8);
    // Bytes after a complete tree are ignored rather than rejecting the stream.
    EXPECT_TRUE (readBounded (bytes).isEquivalentTo (expected));
}

TEST (BoundedValueTreeReader, DropsNonFiniteDoublesAndReadsUnknownKindsAsVoid)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    juce::ValueTree tree ("T");
    tree.setProperty ("nan", nan, nullptr)
        .setProperty ("infinity", -infinity, nullptr)
        .setProperty ("kept", 2.5, nullptr)
        .setProperty ("array", juce::Array<juce::var> { juce::var (1.0), juce::var (infinity), juce::var (2.0) }, nullptr);

    const auto read = readBounded (writeTree (tree));
    ASSERT_TRUE (read.isValid());
    EXPECT_FALSE (read.hasProperty ("nan"));
    EXPECT_FALSE (read.hasProperty ("infinity"));
    EXPECT_EQ (static_cast<double> (read.getProperty ("kept")), 2.5);
    ASSERT_NE (read.getProperty ("array").getArray(), nullptr);
    // A non-finite element is removed from the array, so the remaining ones close up: 1.0,
    // infinity, 2.0 reads as 1.0, 2.0.
    EXPECT_EQ (*read.getProperty ("array").getArray(), (juce::Array<juce::var> { 1.0, 2.0 }));

    // A value of kind 42 with three bytes of payload: void, and the stream stays in step.
    const auto unknownKind = StreamBuilder().text ("T").count (2).text ("odd").count (4).bytes ({ 42, 1, 2, 3 }).text ("next").count (1).bytes ({ 2 }).count (0).block();
    const auto withUnknown = readBounded (unknownKind);
    ASSERT_TRUE (withUnknown.isValid());
    EXPECT_TRUE (withUnknown.hasProperty ("odd"));
    EXPECT_TRUE (withUnknown.getProperty ("odd").isVoid());
    // "next" is read correctly only if the reader stepped over exactly the four bytes of "odd".
    EXPECT_TRUE (static_cast<bool> (withUnknown.getProperty ("next")));
}

TEST (BoundedValueTreeReader, NestingUpToTheDepthLimitIsRead)
{
    // The limit is inclusive: maxDepth levels are read, and one more rejects the whole stream.
    EXPECT_TRUE (readBounded (nestedTrees (BoundedValueTreeReader::maxDepth)).isValid());
    EXPECT_FALSE (readBounded (nestedTrees (BoundedValueTreeReader::maxDepth + 1)).isValid());
}

TEST (BoundedValueTreeReader, RejectsMalformedOrOversizedStreamsWhole)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const auto manyProperties = [] (int numProperties)
    {
        StreamBuilder stream;
        stream.text ("T").count (numProperties);

        for (int i = 0; i < numProperties; ++i)
            stream.text (("p" + std::to_string (i)).c_str()).count (0);

        return stream.count (0).block();
    };

    const auto manyChildren = [] (int numChildren)
    {
        StreamBuilder stream;
        stream.emptyTree (numChildren);

        for (int i = 0; i < numChildren; ++i)
            stream.emptyTree();

        return stream.block();
    };

    auto oversized = writeTree (juce::ValueTree ("T"));
    // Padding with zeros past the limit. Bytes after a tree alone are ignored, so the rejection
    // here comes from the size.
    oversized.ensureSize (BoundedValueTreeReader::maxInputBytes + 1, true);

    // Every case must be rejected as a whole, never read in part, and quickly.
    const Case cases[] = {
        { "nothing", {} },
        // 15 bytes that keep the framework's reader busy for minutes.
        { "two billion properties claimed", StreamBuilder().text ("Processor").count (0x7fffffff).block() },
        { "two billion children claimed", StreamBuilder().emptyTree (0x7fffffff).block() },
        { "two billion array elements claimed", StreamBuilder().text ("T").count (1).text ("a").count (6).bytes ({ 7, 4, 0xff, 0xff, 0xff, 0x7f }).count (0).block() },
        { "negative property count", StreamBuilder().text ("T").count (-1).count (0).block() },
        { "compressed int of five bytes", StreamBuilder().text ("T").bytes ({ 5, 0, 0, 0, 0, 0 }).count (0).block() },
        { "empty type", StreamBuilder().text ("").count (0).count (0).block() },
        { "type without terminator", StreamBuilder().bytes ({ 'P', 'r', 'o', 'c' }).block() },
        { "empty property name", StreamBuilder().text ("T").count (1).text ("").count (0).count (0).block() },
        { "invalid UTF-8 in a name", StreamBuilder().text ("T").count (1).bytes ({ 0xff, 0xfe, 0 }).count (0).count (0).block() },
        { "invalid UTF-8 in a text value", StreamBuilder().text ("T").count (1).text ("a").count (4).bytes ({ 5, 0xc3, 0x28, 0 }).count (0).block() },
        { "int of the wrong size", StreamBuilder().text ("T").count (1).text ("a").count (9).bytes ({ 1, 0, 0, 0, 0, 0, 0, 0, 0 }).count (0).block() },
        { "bool with a payload", StreamBuilder().text ("T").count (1).text ("a").count (2).bytes ({ 2, 0 }).count (0).block() },
        { "value larger than the input", StreamBuilder().text ("T").count (1).text ("a").count (1000).bytes ({ 5, 'a', 'b', 0 }).block() },
        { "negative value size", StreamBuilder().text ("T").count (1).text ("a").count (-3).count (0).block() },
        { "array with bytes after its elements", StreamBuilder().text ("T").count (1).text ("a").count (5).bytes ({ 7, 1, 1, 0, 0 }).count (0).block() },
        { "children missing", StreamBuilder().emptyTree (3).emptyTree().block() },
        { "nesting beyond the limit", nestedTrees (100000) },
        { "too many properties on one tree", manyProperties (BoundedValueTreeReader::maxPropertiesPerTree + 1) },
        { "too many items", manyChildren (BoundedValueTreeReader::maxItems) },
        { "input larger than the limit", oversized },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto start = std::chrono::steady_clock::now();
        // Whatever the reader manages to read before the fault, the result must be invalid.
        EXPECT_FALSE (readBounded (c.bytes).isValid());
        // Checked per case, so one named case that makes the reader slow shows up on its own.
        EXPECT_LT (std::chrono::steady_clock::now() - start, 1s) << "no input may keep the reader busy";
    }

    // The boundaries are inclusive: exactly maxPropertiesPerTree properties are still read.
    EXPECT_TRUE (readBounded (manyProperties (BoundedValueTreeReader::maxPropertiesPerTree)).isValid());
    // Together with the root, maxItems - 1 children make maxItems trees and are accepted, while
    // maxItems children above were rejected.
    EXPECT_TRUE (readBounded (manyChildren (BoundedValueTreeReader::maxItems - 1)).isValid());
}

TEST (BoundedValueTreeReader, EveryTruncationOfARealStateIsRejected)
{
    StateFixture fixture;
    fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 640, nullptr), nullptr);
    const auto bytes = fixture.save();

    // The framework's reader returns the part it could read; a restore would apply it.
    for (std::size_t length = 0; length < bytes.getSize(); ++length)
        ASSERT_FALSE (BoundedValueTreeReader::read (bytes.getData(), length).isValid()) << "cut after " << length << " bytes";
}

//==============================================================================
TEST (ProcessorState, RoundTripIntoAFreshInstance)
{
    struct ParameterValue
    {
        const char* id;
        float value;
    };

    // Plain values in each parameter's own units; none is the default, so a parameter that failed
    // to restore would show.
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
    original.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 700, nullptr), nullptr);

    const auto bytes = original.save();

    StateFixture restored;
    // restore reports true when the tree was read and its version matched.
    ASSERT_TRUE (restored.restore (bytes));

    for (const auto& v : values)
    {
        SCOPED_TRACE (v.id);
        // The tolerance absorbs the round trip through normalised values.
        EXPECT_NEAR (restored.parameterValue (v.id), v.value, 1.0e-3f);
    }

    EXPECT_EQ (restored.tuningFrequency.get(), 450.0f);
    EXPECT_FALSE (restored.isBandLinkEnabled.get());
    EXPECT_FALSE (restored.isSideChainGateEnabled.get());
    EXPECT_EQ (restored.presetIndex.get(), std::optional<unsigned long> (5));
    EXPECT_TRUE (restored.presetModified.get());
    EXPECT_EQ (static_cast<int> (restored.state().getChildWithName (editorId).getProperty (lastHeightId)), 700);
    // The restored state keeps version 1 as an integer.
    EXPECT_EQ (restored.state().getProperty (chunkVersionId), juce::var (1));
    // Nothing beyond the values checked above differs between the two states.
    EXPECT_TRUE (restored.snapshot().isEquivalentTo (original.snapshot()));
}

TEST (ProcessorState, SavingWritesTheValuesOfTheMomentAndNoSampleRateWarning)
{
    StateFixture fixture;
    // The flag is set in the running tree by hand, as the processor would set it.
    fixture.state().setProperty (sampleRateTooLowId, true, nullptr);

    // No message loop runs in between: the framework has not yet copied this into the tree.
    fixture.setParameter ("dryWet", 12.0f);
    // Saving must flush the parameter's current value into the tree itself, because no loop has
    // run to do it.
    const auto saved = readBounded (fixture.save());

    ASSERT_TRUE (saved.isValid());
    const auto dryWet = saved.getChildWithProperty ("id", "dryWet");
    EXPECT_NEAR (static_cast<double> (dryWet.getProperty ("value")), 12.0, 1.0e-4);
    // The warning describes only this instance, so the saved bytes leave it out.
    EXPECT_FALSE (saved.hasProperty (sampleRateTooLowId));
    EXPECT_TRUE (fixture.state().hasProperty (sampleRateTooLowId)) << "the running state keeps it";
}

TEST (ProcessorState, TheSampleRateWarningOfTheRunningInstanceSurvivesALoad)
{
    StateFixture tooLow;
    tooLow.state().setProperty (sampleRateTooLowId, true, nullptr);

    auto document = tooLow.snapshot();
    document.setProperty (sampleRateTooLowId, false, nullptr);

    // A loaded false must not clear the running instance's true.
    ASSERT_TRUE (loadProcessorState (tooLow.host.parameters, document));
    EXPECT_EQ (tooLow.state().getProperty (sampleRateTooLowId), juce::var (true));

    StateFixture unprepared;
    document.setProperty (sampleRateTooLowId, true, nullptr);
    ASSERT_TRUE (loadProcessorState (unprepared.host.parameters, document));
    // Nor does a loaded true appear in an instance that never set the flag.
    EXPECT_FALSE (unprepared.state().hasProperty (sampleRateTooLowId));
}

TEST (ProcessorState, OnlyATreeOfTheRunningChunkVersionIsApplied)
{
    for (const auto& c : chunkVersionCases)
    {
        SCOPED_TRACE (c.name);
        // A fresh fixture for each case, so an applied case cannot affect the next.
        StateFixture fixture;
        const auto before = fixture.snapshot();

        auto document = fixture.snapshot();
        document.getChildWithProperty ("id", "dryWet").setProperty ("value", 33.0, nullptr);
        document.setProperty (chunkVersionId, c.chunkVersion, nullptr);

        EXPECT_EQ (loadProcessorState (fixture.host.parameters, document), c.applied);
        // 100 is dryWet's default; for a refused tree the parameter must keep it.
        EXPECT_NEAR (fixture.parameterValue ("dryWet"), c.applied ? 33.0f : 100.0f, 1.0e-3f);

        if (! c.applied)
        {
            // A refused tree leaves the whole state unchanged, properties and children included.
            EXPECT_TRUE (fixture.snapshot().isEquivalentTo (before));
        }
    }

    StateFixture fixture;
    const auto before = fixture.snapshot();
    // An invalid tree is refused too, leaving the state as it was.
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

    // 450.9 is truncated to 450; the text "800" is read as a number; 1e9 and -7 are clamped to the
    // restored range; NaN, "inf" and a missing height leave the running 600.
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
        // "kept" is a property that the loaded tree never has, so its survival shows the running
        // child was updated in place and not replaced.
        editor.setProperty (lastHeightId, 600, nullptr).setProperty ("kept", "yes", nullptr);
        running.state().appendChild (editor, nullptr);

        auto document = running.snapshot();
        // The document's own editor child is removed first, so each case controls exactly what the
        // loaded tree carries.
        document.removeChild (document.getChildWithName (editorId), nullptr);

        if (c.loadedHeight.has_value())
        {
            juce::ValueTree loadedEditor (editorId);

            if (! c.loadedHeight->isVoid())
                loadedEditor.setProperty (lastHeightId, *c.loadedHeight, nullptr);

            document.appendChild (loadedEditor, nullptr);
        }

        // Serialised before the load, so the comparison below catches any change to the caller's
        // tree.
        const auto documentBefore = writeTree (document);
        ASSERT_TRUE (loadProcessorState (running.host.parameters, document));

        // ValueTree's == compares object identity, so this passes only if the running child is the
        // same object.
        EXPECT_EQ (running.state().getChildWithName (editorId), editor) << "the same object, which an open editor holds";
        EXPECT_EQ (static_cast<int> (editor.getProperty (lastHeightId)), c.expectedHeight);
        EXPECT_EQ (editor.getProperty ("kept").toString(), "yes");

        auto editorChildren = 0;

        for (const auto& child : running.state())
            editorChildren += child.hasType (editorId) ? 1 : 0;

        // The loaded editor child must not be added beside the running one.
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
    const TreeChangeRecorder editorChanges (editor);

    auto document = running.snapshot();
    document.getChildWithName (editorId).setProperty (lastHeightId, 450, nullptr);
    ASSERT_TRUE (loadProcessorState (running.host.parameters, document));
    // Exactly one write of the height reaches the running editor's listeners, so an open editor
    // hears the new size once.
    EXPECT_EQ (editorChanges.writesOf (lastHeightId), 1);

    StateFixture withoutEditor;
    document.getChildWithName (editorId).setProperty (lastHeightId, 99999, nullptr);
    // With no running editor child, the loaded one is added, and 99999 is clamped to the maximum.
    ASSERT_TRUE (loadProcessorState (withoutEditor.host.parameters, document));
    EXPECT_EQ (static_cast<int> (withoutEditor.state().getChildWithName (editorId).getProperty (lastHeightId)), maxRestoredEditorHeight);
}

TEST (ProcessorState, AParameterThatTheTreeDoesNotNameKeepsItsValue)
{
    StateFixture source;
    source.setParameter ("resolution", 70.0f);
    auto document = source.snapshot();
    // The document no longer names splitFreq, while resolution is still in it.
    document.removeChild (document.getChildWithProperty ("id", "splitFreq"), nullptr);

    StateFixture fixture;
    fixture.setParameter ("splitFreq", 5000.0f);
    ASSERT_TRUE (loadProcessorState (fixture.host.parameters, document));

    EXPECT_NEAR (fixture.parameterValue ("resolution"), 70.0f, 1.0e-3f);
    // A parameter missing from the tree keeps its running value instead of falling back to its
    // default.
    EXPECT_NEAR (fixture.parameterValue ("splitFreq"), 5000.0f, 1.0e-2f);
    // The running state also keeps its own "PARAM" child for the missing parameter.
    EXPECT_TRUE (fixture.state().getChildWithProperty ("id", "splitFreq").isValid());
}

TEST (ProcessorState, NumbersThatReadAsNaNOrInfinityNeverReachTheParameters)
{
    StateFixture fixture;
    fixture.setParameter ("dryWet", 40.0f);

    auto document = fixture.snapshot();
    document.getChildWithProperty ("id", "dryWet").setProperty ("value", "nan", nullptr);
    document.getChildWithProperty ("id", "splitFreq").setProperty ("value", "-inf", nullptr);
    // Text that converts to a non-finite number, on both a parameter and a state property.
    document.setProperty ("tuningFrequency", "inf", nullptr);

    ASSERT_TRUE (loadProcessorState (fixture.host.parameters, document));

    // A value that is dropped reads as the parameter's default, as for a "PARAM" without value.
    EXPECT_NEAR (fixture.parameterValue ("dryWet"), 100.0f, 1.0e-3f);
    // 100 and 640 are the defaults of dryWet and splitFreq, so the dropped values did not reach
    // the parameters.
    EXPECT_NEAR (fixture.parameterValue ("splitFreq"), 640.0f, 1.0e-2f);
    // The non-finite tuning frequency is dropped as well, leaving the 440 default.
    EXPECT_EQ (fixture.tuningFrequency.get(), 440.0f);
}

TEST (ProcessorState, FromAHostThreadTheTreeIsWrittenAndReadOnTheMessageThread)
{
    StateFixture fixture;
    const auto messageThread = std::this_thread::get_id();
    // Records every tree change from here on, whichever thread makes it.
    const TreeChangeRecorder changes (fixture.state());

    fixture.setParameter ("highBandShift", -3.0f);
    const auto savedHere = fixture.save();

    fixture.setParameter ("highBandShift", 9.0f);
    const auto savedThere = onHostThread<juce::MemoryBlock> ([&fixture] { return fixture.save(); });
    // The host-thread save sees the later value 9, so it differs from the save taken at -3.
    EXPECT_NE (savedThere, savedHere);

    // The restore from the host thread brings back the state saved at -3.
    const auto applied = onHostThread<bool> ([&fixture, &savedHere] { return fixture.restore (savedHere); });

    EXPECT_TRUE (applied);
    EXPECT_NEAR (fixture.parameterValue ("highBandShift"), -3.0f, 1.0e-3f);

    const auto threads = changes.threads();
    // Not empty, so the loop below checks real changes rather than passing on nothing.
    ASSERT_FALSE (threads.empty());

    for (const auto& thread : threads)
        EXPECT_EQ (thread, messageThread);
}

namespace
{

[[noreturn]] void stateCallsAfterTheLoopHasStopped()
{
    StateFixture fixture;
    // Built before the loop stops, while snapshots can still be taken.
    const auto document = [&fixture]
    {
        auto tree = fixture.snapshot();
        tree.getChildWithProperty ("id", "dryWet").setProperty ("value", 1.0, nullptr);
        return tree;
    }();
    const auto before = fixture.snapshot();

    juce::MessageManager::getInstance()->stopDispatchLoop();

    // Stale bytes, so that a failed save is seen to empty the block rather than leave old content
    // for the host to use.
    juce::MemoryBlock block ("stale bytes of an earlier save", 30);
    auto stored = true;
    auto loaded = true;

    // Run on another thread, since from the message thread both calls would run inline and not
    // depend on the loop.
    std::thread host ([&]
    {
        stored = storeProcessorState (fixture.host.parameters, block);
        loaded = loadProcessorState (fixture.host.parameters, document);
    });
    host.join();

    // Both calls must report failure, the block must be empty, and the state must be as before.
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
TEST (PresetModifiedMarker, WithoutAPresetParameterChangesNeverMark)
{
    StateFixture fixture;
    fixture.setParameter ("dryWet", 20.0f);
    // One change on the message thread and one on another thread; neither may mark while no preset
    // is chosen.
    onHostThread<bool> ([&fixture] { fixture.setParameter ("splitFreq", 900.0f); return true; });
    // Delivers any write that might have been posted, so a late mark would show here.
    dispatchPendingMessages();

    EXPECT_FALSE (fixture.marker.isMarked());
    EXPECT_FALSE (fixture.presetModified.get());
    // Not even a false is written into the tree.
    EXPECT_FALSE (fixture.state().hasProperty (presetModifiedId));
}

TEST (PresetModifiedMarker, TheFirstChangeOnTheMessageThreadMarksAtOnceAndLaterOnesWriteNothing)
{
    StateFixture fixture;
    fixture.presetIndex.set (3);
    fixture.presetModified.set (false);
    const TreeChangeRecorder changes (fixture.state());

    fixture.setParameter ("dryWet", 20.0f);
    // On the message thread, the first change writes the mark straight away.
    EXPECT_TRUE (fixture.presetModified.get());
    EXPECT_EQ (fixture.state().getProperty (presetModifiedId), juce::var (true));

    fixture.setParameter ("dryWet", 30.0f);
    fixture.setParameter ("lowBandShift", 5.0f);
    // One write in all, from the first change; the two later changes write nothing.
    EXPECT_EQ (changes.writesOf (presetModifiedId), 1);
}

TEST (PresetModifiedMarker, AChangeOnAnotherThreadMarksAtOnceAndWritesTheTreeOnTheMessageThread)
{
    StateFixture fixture;
    fixture.presetIndex.set (2);
    fixture.presetModified.set (false);
    const TreeChangeRecorder changes (fixture.state());

    std::thread automation ([&fixture] { fixture.setParameter ("splitFreq", 2000.0f); });
    automation.join();

    // The marker's own flag is set on the automation thread at once.
    EXPECT_TRUE (fixture.marker.isMarked()) << "marked as soon as the change is made";
    EXPECT_FALSE (fixture.presetModified.get()) << "the tree is written on the message thread";
    // No tree change happened while the automation thread ran.
    EXPECT_TRUE (changes.threads().empty()) << "nothing touched the tree on the automation thread";

    EXPECT_TRUE (runMessageLoopUntil ([&fixture] { return fixture.presetModified.get(); }));
    EXPECT_EQ (fixture.state().getProperty (presetModifiedId), juce::var (true));
    // The mark is written once, when the loop runs, and only on this thread.
    EXPECT_EQ (changes.writesOf (presetModifiedId), 1);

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
    // Delivers any mark that parameter changes during the restore might have posted; the restore
    // itself must not count as a modification.
    dispatchPendingMessages();

    EXPECT_EQ (restored.presetIndex.get(), std::optional<unsigned long> (4));
    EXPECT_FALSE (restored.presetModified.get());
    EXPECT_FALSE (restored.marker.isMarked());

    restored.setParameter ("dryWet", 10.0f);
    // After the restore the marker still works, and a real change marks the preset.
    EXPECT_TRUE (restored.presetModified.get()) << "a real change afterwards still marks";
}

TEST (PresetModifiedMarker, APendingMarkIsDroppedWhenItsDocumentIsReplacedBeforeItIsWritten)
{
    struct Case
    {
        const char* name;
        std::function<void (StateFixture&)> replaceDocument;
    };

    const Case cases[] = {
        { "a state with the same preset, unmodified, is loaded",
          [] (StateFixture& fixture)
          {
              auto document = fixture.snapshot();
              // Same preset index 1, unmodified, so dropping the mark here is due to the document
              // being replaced, not to a change of preset.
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

        // The change on another thread leaves a mark that is set but not yet written into the
        // tree.
        std::thread automation ([&fixture] { fixture.setParameter ("splitFreq", 3000.0f); });
        automation.join();
        ASSERT_TRUE (fixture.marker.isMarked());

        c.replaceDocument (fixture);
        // Delivering the pending write must now do nothing, since the document it belonged to is
        // gone.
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
        // A scope marks only the parameter state it was made for.
        EXPECT_TRUE (StateLoadScope::isLoading (first.parameters));
        EXPECT_FALSE (StateLoadScope::isLoading (second.parameters));

        {
            const StateLoadScope inner (second.parameters);
            EXPECT_TRUE (StateLoadScope::isLoading (first.parameters));
            // Scopes on two different states can be open at the same time.
            EXPECT_TRUE (StateLoadScope::isLoading (second.parameters));
        }

        // Closing the inner scope ends only its own mark; the outer one stays.
        EXPECT_FALSE (StateLoadScope::isLoading (second.parameters));

        auto seenElsewhere = true;
        std::thread other ([&] { seenElsewhere = StateLoadScope::isLoading (first.parameters); });
        other.join();
        // The mark is seen only on the thread that made the scope.
        EXPECT_FALSE (seenElsewhere);
    }

    // The mark ends with the outer scope.
    EXPECT_FALSE (StateLoadScope::isLoading (first.parameters));
}

//==============================================================================
TEST (ProcessingSuspension, PutsBackWhatTheHostHadSet)
{
    for (const auto hostSuspended : { false, true })
    {
        SCOPED_TRACE (hostSuspended);
        ParameterHost processor;
        // The host's own suspension flag, set before the suspension object exists.
        processor.suspendProcessing (hostSuspended);
        ProcessingSuspension suspension (processor);

        {
            const ProcessingSuspension::Scope scope (suspension);
            EXPECT_TRUE (processor.isSuspended());
        }

        // When the scope ends, the host's earlier setting comes back, whether it was suspended or
        // not.
        EXPECT_EQ (processor.isSuspended(), hostSuspended);

        try
        {
            const ProcessingSuspension::Scope scope (suspension);
            throw std::runtime_error ("state operation failed");
        }
        catch (const std::runtime_error&)
        {
        }

        // The setting is also restored when a scope ends through an exception.
        EXPECT_EQ (processor.isSuspended(), hostSuspended);
    }
}

TEST (ProcessingSuspension, OverlappingOperationsLeaveProcessingRunning)
{
    ParameterHost processor;
    ProcessingSuspension suspension (processor);

    // The first operation ends before the second: the second must not restore the first's
    // suspension.
    auto first = std::make_unique<ProcessingSuspension::Scope> (suspension);
    auto second = std::make_unique<ProcessingSuspension::Scope> (suspension);
    first.reset();
    // While any scope is open, processing stays suspended.
    EXPECT_TRUE (processor.isSuspended()) << "the second operation still runs";
    second.reset();
    // When the last scope ends, processing runs again.
    EXPECT_FALSE (processor.isSuspended());

    std::vector<std::thread> hosts;

    // Four threads, each opening 500 overlapping scopes, check that the count of open scopes stays
    // right under contention.
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back ([&suspension]
        {
            for (int call = 0; call < 500; ++call)
            {
                const ProcessingSuspension::Scope scope (suspension);
                std::this_thread::yield();
            }
        });

    for (auto& host : hosts)
        host.join();

    // After all of them end, processing runs again.
    EXPECT_FALSE (processor.isSuspended());
}

TEST (ProcessingSuspension, StateCallsOnTheMessageThreadAndAHostThreadAtOnceNeitherDeadlockNorStaySuspended)
{
    StateFixture fixture;
    ProcessingSuspension suspension (fixture.host);
    // Saved before the host thread starts, so every restore on the message thread applies the same
    // state.
    const auto document = fixture.save();
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        for (int call = 0; call < 50; ++call)
        {
            // Each host save holds a scope while the message thread, which also serves the saves,
            // holds its own scopes.
            const ProcessingSuspension::Scope scope (suspension);
            const auto saved = fixture.save();
            EXPECT_FALSE (saved.isEmpty());
        }

        hostDone = true;
    });

    // Meanwhile the message thread makes state calls of its own, and serves the host's.
    const auto finished = runMessageLoopUntil ([&]
    {
        // This predicate runs on the message thread on each pass of the loop, so a restore under a
        // scope overlaps the host's saves.
        const ProcessingSuspension::Scope scope (suspension);
        EXPECT_TRUE (fixture.restore (document));
        return hostDone.load();
    }, 20s);

    host.join();
    EXPECT_TRUE (finished);
    // With all scopes ended, processing runs again.
    EXPECT_FALSE (fixture.host.isSuspended());
}

//==============================================================================
namespace
{

/// A processor as the host creates it, with a settings folder of its own.
class ProcessorStateTest : public ::testing::Test
{
protected:
    static juce::MemoryBlock saveState (Processor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static void restoreState (Processor& processor, const juce::MemoryBlock& block)
    {
        // setStateInformation takes an int size; saved states here are small.
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Takes the tree by value, so the caller's copy keeps its own version.
    static juce::MemoryBlock withChunkVersion (juce::ValueTree tree, const juce::var& chunkVersion)
    {
        tree.setProperty (chunkVersionId, chunkVersion, nullptr);
        return writeTree (tree);
    }

    static float plainValue (Processor& processor, const juce::String& id)
    {
        auto& parameter = *processor.parameters.getParameter (id);
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    static void setPlainValue (Processor& processor, const juce::String& id, float value)
    {
        auto& parameter = *processor.parameters.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // Declared before `processor`, so it is constructed first and destroyed last.
    ScopedTemporaryHome home;
    Processor processor;
};

} // namespace

TEST_F (ProcessorStateTest, EveryParameterAndStatePropertyComeBackInAFreshInstance)
{
    // Plain values in each parameter's units, none of them the default.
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

    // A second Processor, created after the save, so nothing it holds comes from the one that
    // saved.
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
    // The product version comes back unchanged.
    EXPECT_EQ (fresh.parameters.state.getProperty ("productVersion"), processor.parameters.state.getProperty ("productVersion"));
    // A completed restore leaves processing running.
    EXPECT_FALSE (fresh.isSuspended());
}

TEST_F (ProcessorStateTest, AStateOfAnotherChunkVersionIsIgnoredAndTheEditorChildStays)
{
    auto editor = juce::ValueTree (editorId);
    editor.setProperty (lastHeightId, 600, nullptr);
    processor.parameters.state.appendChild (editor, nullptr);

    for (const auto& c : chunkVersionCases)
    {
        SCOPED_TRACE (c.name);
        const auto before = processor.parameters.copyState();

        // A new source instance for each case, with its own splitFreq and an editor child at
        // height 450.
        Processor other;
        setPlainValue (other, "splitFreq", 2500.0f);
        other.parameters.state.appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 450, nullptr), nullptr);

        restoreState (processor, withChunkVersion (other.parameters.copyState(), c.chunkVersion));

        // In every case, applied or not, the running editor child stays the same object.
        EXPECT_EQ (processor.parameters.state.getChildWithName (editorId), editor);

        if (c.applied)
        {
            EXPECT_NEAR (plainValue (processor, "splitFreq"), 2500.0f, 1.0e-2f);
            // An applied state gives the running editor child the loaded height.
            EXPECT_EQ (static_cast<int> (editor.getProperty (lastHeightId)), 450);
        }
        else
        {
            // A refused state leaves the whole running state unchanged.
            EXPECT_TRUE (processor.parameters.copyState().isEquivalentTo (before));
        }
    }
}

TEST_F (ProcessorStateTest, TheSampleRateWarningIsNeitherSavedNorRestoredAndKeepsFollowingTheHost)
{
    // 8000 Hz is low enough to raise the warning; the flag is written through the message loop, so
    // the test waits for it.
    processor.prepareToPlay (8000.0, 512);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor.parameters.state.getProperty (sampleRateTooLowId) == juce::var (true); }));

    // The saved bytes leave the warning out.
    EXPECT_FALSE (readBounded (saveState (processor)).hasProperty (sampleRateTooLowId));

    // A document saved by an instance that ran at a good rate.
    Processor other;
    other.prepareToPlay (44100.0, 512);
    // Waits until the property exists, so the document really carries the flag.
    ASSERT_TRUE (runMessageLoopUntil ([&other] { return other.parameters.state.hasProperty (sampleRateTooLowId); }));
    auto document = other.parameters.copyState();
    // Set to false by hand, so the document says the opposite of this instance.
    document.setProperty (sampleRateTooLowId, false, nullptr);
    restoreState (processor, writeTree (document));

    // Loading that false does not clear the running instance's warning.
    EXPECT_EQ (processor.parameters.state.getProperty (sampleRateTooLowId), juce::var (true)) << "this instance still runs too low";

    // A Value bound to the property, so the check below follows the live tree.
    const juce::Value warning = processor.parameters.state.getPropertyAsValue (sampleRateTooLowId, nullptr);
    // At a good rate the warning clears through the message loop; this shows the restore did not
    // detach the flag from the host's rate.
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

    restoreState (processor, saveState (saved));
    // Delivers anything the restore posted; none of it may mark the preset.
    dispatchPendingMessages();

    EXPECT_EQ (processor.presetIndexProperty.get(), std::optional<unsigned long> (1));
    EXPECT_FALSE (processor.presetModificationProperty.get());

    // Host automation, as a VST3 host delivers it on its audio thread.
    std::thread automation ([this] { setPlainValue (processor, "dryWet", 50.0f); });
    automation.join();
    // The mark is written to the tree only when the loop runs.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return processor.presetModificationProperty.get(); }));
    // The mark ends up in the tree as true.
    EXPECT_EQ (processor.parameters.state.getProperty (presetModifiedId), juce::var (true));
}

TEST_F (ProcessorStateTest, StateCallsFromSeveralThreadsAtOnceLeaveProcessingRunning)
{
    const auto document = saveState (processor);
    std::atomic<int> hostsDone { 0 };
    std::vector<std::thread> hosts;

    for (int i = 0; i < 3; ++i)
    {
        hosts.emplace_back ([this, i, &document, &hostsDone]
        {
            for (int call = 0; call < 30; ++call)
            {
                // Thread i saves on calls where (call + i) is even and restores on the others, so
                // the three threads interleave saves and restores.
                if ((call + i) % 2 == 0)
                    EXPECT_FALSE (saveState (processor).isEmpty());
                else
                    restoreState (processor, document);
            }

            ++hostsDone;
        });
    }

    const auto finished = runMessageLoopUntil ([&]
    {
        // This predicate runs on the message thread on each pass of the loop, so the message
        // thread restores while it serves the hosts' calls.
        restoreState (processor, document);
        return hostsDone.load() == 3;
    }, 30s);

    for (auto& host : hosts)
        host.join();

    // Failing to finish within 30 seconds would point to a deadlock.
    EXPECT_TRUE (finished);
    // With every call finished, processing runs again.
    EXPECT_FALSE (processor.isSuspended());
}
