/*
 * Tests ValueTreeProperty and AtomicOptionalIndex. ValueTreeProperty is a typed, cached view of
 * one ValueTree property, with a default for missing or void entries, a transform applied on set,
 * and juce::Value handles that announce changes asynchronously. The tests cover conversion from
 * whatever var the tree holds, what set writes, following a tree replaced by assignment, and
 * notification counts and order. They also cover Values that outlive their property, an empty
 * transform, and an invalid tree. The last checks that AtomicOptionalIndex round-trips indices and
 * that a reader thread never sees an out-of-range preset index.
 */
#include "AtomicOptionalIndex.h"
#include "TestHarness.h"
#include "TreeListenerProbe.h"
#include "ValueTreeProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using BoolProperty = ValueTreeProperty<bool>;
using FloatProperty = ValueTreeProperty<float>;
using IndexProperty = ValueTreeProperty<std::optional<unsigned long>>;
using Index = std::optional<unsigned long>;

const juce::Identifier gateId { "isSideChainGateEnabled" };
const juce::Identifier linkId { "isBandLinkEnabled" };
const juce::Identifier presetIndexId { "presetIndexProperty" };
const juce::Identifier tuningId { "tuningFrequency" };

// Clamps to the range 420 to 460: 500 gives 460, 300 gives 420, and 440 is returned as it is.
float clampTuning (float frequency)
{
    if (frequency < 420.0f)
        return 420.0f;

    if (frequency > 460.0f)
        return 460.0f;

    return frequency;
}

/// Counts the calls of a `juce::Value`'s listeners and records the order across several Values.
class ValueListenerProbe : private juce::Value::Listener
{
public:
    // The Value is taken by copy, which shares the watched source; orderLog is not owned and, when
    // given, must outlive the probe.
    ValueListenerProbe (juce::Value valueToWatch, std::string nameToRecord, std::vector<std::string>* orderLog = nullptr)
        : value (valueToWatch), name (std::move (nameToRecord)), log (orderLog)
    {
        value.addListener (this);
    }

    ~ValueListenerProbe() override { value.removeListener (this); }

    int calls = 0;

private:
    void valueChanged (juce::Value&) override
    {
        ++calls;

        if (log != nullptr)
            log->push_back (name);
    }

    juce::Value value;
    std::string name;
    std::vector<std::string>* log;
};

class ValueTreePropertyTest : public ::testing::Test
{
protected:
    juce::ValueTree tree { "Processor" };
};

} // namespace

//==============================================================================
TEST_F (ValueTreePropertyTest, MissingOrVoidPropertyReadsAsTheDefault)
{
    const BoolProperty link (tree, linkId, true);
    const IndexProperty presetIndex (tree, presetIndexId, std::nullopt);
    const FloatProperty tuning (tree, tuningId, 440.0f, clampTuning);

    EXPECT_TRUE (link.get());
    EXPECT_EQ (presetIndex.get(), std::nullopt);
    EXPECT_EQ (tuning.get(), 440.0f);
    // Reading the default leaves the tree untouched.
    EXPECT_FALSE (tree.hasProperty (linkId)) << "the default is never written by the property";

    tree.setProperty (linkId, false, nullptr);
    tree.setProperty (presetIndexId, 4, nullptr);
    ASSERT_FALSE (link.get());
    ASSERT_EQ (presetIndex.get(), Index (4));

    // A void var counts as missing, so both properties fall back to their defaults.
    tree.setProperty (linkId, juce::var(), nullptr);
    tree.setProperty (presetIndexId, juce::var(), nullptr);
    EXPECT_TRUE (link.get());
    EXPECT_EQ (presetIndex.get(), std::nullopt);

    tree.setProperty (presetIndexId, 2, nullptr);
    // Removing the property likewise gives the default, not the last value read.
    tree.removeProperty (presetIndexId, nullptr);
    EXPECT_EQ (presetIndex.get(), std::nullopt);
}

TEST_F (ValueTreePropertyTest, TreeValuesAreConvertedByTheirOwnType)
{
    struct Case
    {
        juce::var stored;
        Index expected;
    };

    // Each var type converts by its own rules: an int64 or int passes through, a negative int
    // becomes 0, text is parsed, and a double is truncated, so 2.9 gives 2.
    const Case cases[] = {
        { juce::var (juce::int64 (3)), Index (3) },
        { juce::var (7), Index (7) },
        { juce::var (-5), Index (0) },
        { juce::var ("12"), Index (12) },
        { juce::var (2.9), Index (2) },
    };

    const IndexProperty presetIndex (tree, presetIndexId, std::nullopt);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString());
        tree.setProperty (presetIndexId, c.stored, nullptr);
        EXPECT_EQ (presetIndex.get(), c.expected);
    }

    const BoolProperty link (tree, linkId, true);
    tree.setProperty (linkId, "0", nullptr);
    EXPECT_FALSE (link.get()) << "a preset document stores bools as text";
}

TEST_F (ValueTreePropertyTest, ValueFromTheTreeIsCachedUntransformed)
{
    FloatProperty tuning (tree, tuningId, 440.0f, clampTuning);

    // A value written straight to the tree is read back as it is, 500 even though it lies above
    // the clamp range, because the transform applies only to set.
    tree.setProperty (tuningId, 500.0, nullptr);
    EXPECT_EQ (tuning.get(), 500.0f);

    // set passes 500 through clampTuning, so the cache and the tree both hold 460.
    tuning.set (500.0f);
    EXPECT_EQ (tuning.get(), 460.0f);
    EXPECT_EQ (static_cast<double> (tree[tuningId]), 460.0);

    tuning.set (300.0f);
    EXPECT_EQ (tuning.get(), 420.0f);
}

TEST_F (ValueTreePropertyTest, SetWritesTheIndexAsA64BitIntegerOrVoid)
{
    IndexProperty presetIndex (tree, presetIndexId, std::nullopt);

    presetIndex.set (3UL);
    // The index is stored with the 64-bit integer var type, and 3 reads back as 3.
    EXPECT_TRUE (tree[presetIndexId].isInt64());
    EXPECT_EQ (static_cast<juce::int64> (tree[presetIndexId]), 3);
    EXPECT_EQ (presetIndex.get(), Index (3));

    presetIndex.set (std::nullopt);
    // nullopt writes a void var instead of removing the property, and the void rule reads it back
    // as nullopt.
    EXPECT_TRUE (tree.hasProperty (presetIndexId)) << "an empty index stays in the tree as void";
    EXPECT_TRUE (tree[presetIndexId].isVoid());
    EXPECT_EQ (presetIndex.get(), std::nullopt);
}

TEST_F (ValueTreePropertyTest, ReplacingTheWatchedTreeRefreshesAndNotifiesOnlyOnChange)
{
    BoolProperty gate (tree, gateId, true);
    BoolProperty link (tree, linkId, true);
    ValueListenerProbe gateProbe (gate.getPropertyAsValue(), "gate");
    ValueListenerProbe linkProbe (link.getPropertyAsValue(), "link");

    juce::ValueTree restored ("Processor");
    restored.setProperty (gateId, false, nullptr);
    // Assigning to the watched ValueTree redirects it to restored's data. gate goes from its
    // default true to false and is notified once; link, absent from restored, keeps its default
    // and is not notified.
    tree = restored;

    EXPECT_FALSE (gate.get());
    EXPECT_TRUE (link.get());
    dispatchPendingMessages();
    EXPECT_EQ (gateProbe.calls, 1);
    EXPECT_EQ (linkProbe.calls, 0);

    juce::ValueTree same ("Processor");
    same.setProperty (gateId, false, nullptr);
    same.setProperty (linkId, true, nullptr);
    // These values equal the cached ones, so the redirect changes nothing and notifies nobody.
    tree = same;
    dispatchPendingMessages();
    EXPECT_EQ (gateProbe.calls, 1) << "a tree holding the same values notifies nobody";
    EXPECT_EQ (linkProbe.calls, 0);

    tree.setProperty (gateId, true, nullptr);
    EXPECT_TRUE (gate.get()) << "the property keeps listening to the new tree";
}

TEST_F (ValueTreePropertyTest, SetNotifiesBoundValuesEvenWhenTheTreeDoesNotChange)
{
    tree.setProperty (linkId, true, nullptr);
    BoolProperty link (tree, linkId, true);
    TreeListenerProbe treeProbe (tree);
    ValueListenerProbe valueProbe (link.getPropertyAsValue(), "link");

    // The tree already holds true, so tree listeners hear nothing, yet the bound Value still gets
    // one asynchronous notice.
    link.set (true);
    EXPECT_EQ (treeProbe.calls, 0);

    dispatchPendingMessages();
    EXPECT_EQ (valueProbe.calls, 1);

    link.set (false);
    EXPECT_EQ (treeProbe.calls, 1) << "other tree listeners hear a real change at once";
    EXPECT_FALSE (static_cast<bool> (tree[linkId]));
}

TEST_F (ValueTreePropertyTest, WriteThroughABoundValueIsReadableAtOnceAndAnnouncedLater)
{
    BoolProperty gate (tree, gateId, true);
    auto value = gate.getPropertyAsValue();
    ValueListenerProbe probe (value, "gate");

    // Writing through the Value updates the cache and the tree at once; the listener hears of it
    // only after dispatch.
    value = false;

    EXPECT_FALSE (gate.get());
    EXPECT_FALSE (static_cast<bool> (value.getValue()));
    EXPECT_FALSE (static_cast<bool> (tree[gateId]));
    EXPECT_EQ (probe.calls, 0);

    dispatchPendingMessages();
    EXPECT_EQ (probe.calls, 1);
}

TEST_F (ValueTreePropertyTest, EachSourceIsNotifiedInRegistrationOrder)
{
    BoolProperty link (tree, linkId, true);
    std::vector<std::string> order;
    // Held in a unique_ptr so the first probe can be destroyed midway through the test.
    auto first = std::make_unique<ValueListenerProbe> (link.getPropertyAsValue(), "first", &order);
    ValueListenerProbe second (link.getPropertyAsValue(), "second", &order);
    ValueListenerProbe third (link.getPropertyAsValue(), "third", &order);

    link.set (false);
    dispatchPendingMessages();
    EXPECT_EQ (order, (std::vector<std::string> { "first", "second", "third" }));

    first.reset();
    order.clear();
    link.set (true);
    dispatchPendingMessages();
    EXPECT_EQ (order, (std::vector<std::string> { "second", "third" })) << "destroying one source leaves the others registered";
}

TEST_F (ValueTreePropertyTest, ValueOutlivingItsPropertyIsDetached)
{
    auto property = std::make_unique<BoolProperty> (tree, gateId, true);
    auto value = property->getPropertyAsValue();
    ValueListenerProbe probe (value, "gate");
    ASSERT_TRUE (static_cast<bool> (value.getValue()));

    // Once the property is gone, the Value is cut off: it reads void, its writes do not reach the
    // tree, and tree changes reach no listener.
    property.reset();

    EXPECT_TRUE (value.getValue().isVoid());
    value = false;
    EXPECT_FALSE (tree.hasProperty (gateId));
    tree.setProperty (gateId, false, nullptr);
    dispatchPendingMessages();
    EXPECT_EQ (probe.calls, 0);
}

TEST_F (ValueTreePropertyTest, EmptyTransformThrowsBeforeAnythingChanges)
{
    // nullptr makes the transform an empty std::function; set throws std::bad_function_call, and
    // the checks below show the cache, the tree and the listeners are unchanged.
    BoolProperty link (tree, linkId, true, nullptr);
    TreeListenerProbe treeProbe (tree);
    ValueListenerProbe valueProbe (link.getPropertyAsValue(), "link");

    EXPECT_THROW (link.set (false), std::bad_function_call);

    EXPECT_TRUE (link.get());
    EXPECT_FALSE (tree.hasProperty (linkId));
    dispatchPendingMessages();
    EXPECT_EQ (treeProbe.calls, 0);
    EXPECT_EQ (valueProbe.calls, 0);
}

TEST_F (ValueTreePropertyTest, InvalidTreeReadsTheDefaultAndSetStillUpdatesTheCache)
{
    juce::ValueTree invalid;
    // A default-constructed ValueTree is invalid and holds no properties; reads give the default,
    // and set still updates the cache and notifies bound Values.
    BoolProperty link (invalid, linkId, true);
    ValueListenerProbe probe (link.getPropertyAsValue(), "link");
    ASSERT_TRUE (link.get());

    link.set (false);

    EXPECT_FALSE (link.get());
    EXPECT_FALSE (invalid.isValid());
    dispatchPendingMessages();
    EXPECT_EQ (probe.calls, 1);
}

//==============================================================================
TEST (AtomicOptionalIndexTest, HoldsEveryIndexBelowTheMarkerAndNone)
{
    AtomicOptionalIndex index;
    EXPECT_EQ (index.load(), std::nullopt);

    // Indices from 0 up to noneMarker - 1 must round-trip exactly; noneMarker itself is not among
    // them.
    for (const unsigned long value : { 0UL, 1UL, 13UL, AtomicOptionalIndex::noneMarker - 1 })
    {
        index.store (value);
        EXPECT_EQ (index.load(), Index (value));
    }

    index.store (std::nullopt);
    EXPECT_EQ (index.load(), std::nullopt);
}

TEST_F (ValueTreePropertyTest, CacheIsSeenWholeByAnotherThread)
{
    constexpr unsigned long presetCount = 14;
    IndexProperty presetIndex (tree, presetIndexId, std::nullopt);
    // A second property on the same tree, set after the index, so the reader can tell when the
    // final state has become visible.
    BoolProperty modified (tree, juce::Identifier ("presetModificationProperty"), false);

    std::atomic<bool> stop { false };
    std::atomic<bool> sawTornIndex { false };
    std::atomic<bool> sawFinalState { false };

    std::thread reader ([&] {
        while (! stop.load())
        {
            // Only indices below 14, or none, are ever set, so any value at or above presetCount
            // would mean a torn read.
            const auto index = presetIndex.get();

            if (index.has_value() && *index >= presetCount)
                sawTornIndex = true;

            if (index == Index (presetCount - 1) && modified.get())
                sawFinalState = true;
        }
    });

    // 200 rounds of 14 indices, each followed by nullopt: 5600 sets racing against the reader.
    for (int round = 0; round < 200; ++round)
    {
        for (unsigned long i = 0; i < presetCount; ++i)
        {
            presetIndex.set (i);
            presetIndex.set (std::nullopt);
        }
    }

    // The final state is index 13 followed by modified set to true; the reader looks for both
    // together.
    presetIndex.set (presetCount - 1);
    modified.set (true);

    // Allows up to five seconds for the reader to see the final state before it is stopped and the
    // results are checked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (! sawFinalState.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    // The reader is stopped and joined before the flags are read, so it can no longer write them.
    stop = true;
    reader.join();

    EXPECT_FALSE (sawTornIndex.load());
    EXPECT_TRUE (sawFinalState.load());
}
