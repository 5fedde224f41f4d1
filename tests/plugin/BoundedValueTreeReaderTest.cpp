/*
 * Checks that the bounded value-tree reader decodes well-formed streams in the framework's binary
 * value-tree encoding exactly as the framework's own reader does, and rejects as a whole any
 * stream that is truncated, malformed or beyond its limits. Streams come from real trees, written
 * with writeTree or saved by a StateFixture, or are built byte by byte with StreamBuilder so that
 * counts, sizes and kinds can take values no real writer produces. Every rejection shows as an
 * invalid tree, and the reader's limit constants are tested both just inside and just beyond their
 * bounds.
 */
#include "BoundedValueTreeReader.h"
#include "StateFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// Type and property name of a child added to the fixture's state, so that the saved stream holds a
// nested tree alongside the parameter children.
const juce::Identifier editorId { "EDITOR" };
const juce::Identifier lastHeightId { "LastHeight" };

/// Builds byte streams in the framework's value-tree encoding, including wrong ones.
class StreamBuilder
{
public:
    // writeString appends the UTF-8 bytes followed by a terminating zero byte, which is the form
    // that types and names take in the stream.
    StreamBuilder& text (const char* value)
    {
        stream.writeString (juce::String::fromUTF8 (value));
        return *this;
    }

    // Counts and value sizes use the framework's variable-length integer form. Passing negative or
    // huge values here is how the cases below claim counts that no real tree has.
    StreamBuilder& count (int value)
    {
        stream.writeCompressedInt (value);
        return *this;
    }

    // Each value is cut to a char. This writes kinds, payloads and deliberately invalid sequences
    // that the typed writers above cannot produce.
    StreamBuilder& bytes (std::initializer_list<int> values)
    {
        for (auto value : values)
            stream.writeByte (static_cast<char> (value));

        return *this;
    }

    /// A tree "T" with no properties and `numChildren` children still to follow.
    StreamBuilder& emptyTree (int numChildren = 0) { return text ("T").count (0).count (numChildren); }

    // Returns a copy of everything written so far, so the builder can still be extended
    // afterwards.
    [[nodiscard]] juce::MemoryBlock block() const { return stream.getMemoryBlock(); }

private:
    juce::MemoryOutputStream stream;
};

/// `depth` trees nested one in another.
juce::MemoryBlock nestedTrees (int depth)
{
    StreamBuilder stream;

    // Each level except the innermost claims one child. For depth 3 this gives T(1 child) → T(1
    // child) → T(0 children). A depth of 1 or less writes only the single childless tree.
    for (int level = 1; level < depth; ++level)
        stream.emptyTree (1);

    stream.emptyTree();
    return stream.block();
}

} // namespace

TEST (BoundedValueTreeReader, ReadsEveryKindOfValueAsTheFrameworkDoes)
{
    // The binary payload contains a zero byte, so a reader that treated binary data as terminated
    // text would cut it short.
    juce::MemoryBlock binary;
    binary.append ("\x01\x00\xff", 3);

    // A nested array of mixed kinds and a 64-bit integer too large for 32 bits cover the array
    // encoding and its element kinds.
    juce::Array<juce::var> inner { 1, "two" };
    juce::Array<juce::var> array { juce::var (3.5), juce::var (inner), juce::var (juce::int64 (1) << 40) };

    juce::ValueTree child ("PARAM");
    child.setProperty ("id", "dryWet", nullptr).setProperty ("value", 55.5, nullptr);
    juce::ValueTree grandChild ("DEEP");
    grandChild.setProperty ("empty", "", nullptr);
    child.appendChild (grandChild, nullptr);

    // The root's properties span the var kinds the framework writes, including void, undefined and
    // a multibyte UTF-8 text.
    juce::ValueTree tree ("Processor");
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
    // The expected tree is the framework's own reading of the same bytes, not the source tree, so
    // the reader is held to the framework's interpretation of every kind.
    EXPECT_TRUE (bounded.isEquivalentTo (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())));
    EXPECT_TRUE (bounded.getChild (0).isEquivalentTo (child));
    // Text and binary are also checked against the source values, so a wrong decoding shared by
    // both readers would still fail.
    EXPECT_EQ (bounded.getProperty ("text").toString(), tree.getProperty ("text").toString());
    EXPECT_EQ (*bounded.getProperty ("binary").getBinaryData(), binary);
}

TEST (BoundedValueTreeReader, ReadsARealStateAndIgnoresBytesAfterIt)
{
    StateFixture fixture;
    fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 700, nullptr), nullptr);

    auto bytes = fixture.save();
    // The snapshot is taken after the editor child is added, so the expected tree includes it.
    const auto expected = fixture.snapshot();

    EXPECT_TRUE (readBounded (bytes).isEquivalentTo (expected));

    // The reader stops once the root tree is complete, so bytes appended after it change nothing.
    bytes.append ("trailing", 8);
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

    // Non-finite doubles are dropped rather than turned into void. A property with one disappears,
    // and inside an array the element is removed, so three elements come back as two.
    const auto read = readBounded (writeTree (tree));
    ASSERT_TRUE (read.isValid());
    EXPECT_FALSE (read.hasProperty ("nan"));
    EXPECT_FALSE (read.hasProperty ("infinity"));
    EXPECT_EQ (static_cast<double> (read.getProperty ("kept")), 2.5);
    ASSERT_NE (read.getProperty ("array").getArray(), nullptr);
    EXPECT_EQ (*read.getProperty ("array").getArray(), (juce::Array<juce::var> { 1.0, 2.0 }));

    // A value of kind 42 with three bytes of payload: void, and the stream stays in step.
    const auto unknownKind = StreamBuilder().text ("T").count (2).text ("odd").count (4).bytes ({ 42, 1, 2, 3 }).text ("next").count (1).bytes ({ 2 }).count (0).block();
    // The value size of 4 covers the kind byte and three payload bytes. After skipping them, the
    // reader must land exactly on "next", whose one-byte value reads as true, and then on the zero
    // child count.
    const auto withUnknown = readBounded (unknownKind);
    ASSERT_TRUE (withUnknown.isValid());
    EXPECT_TRUE (withUnknown.hasProperty ("odd"));
    EXPECT_TRUE (withUnknown.getProperty ("odd").isVoid());
    EXPECT_TRUE (static_cast<bool> (withUnknown.getProperty ("next")));
}

TEST (BoundedValueTreeReader, NestingUpToTheDepthLimitIsRead)
{
    // The depth counts every tree on the path, the root included. nestedTrees(maxDepth) has
    // exactly maxDepth trees and must pass, while one more must fail.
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

    // Builds a root with numProperties properties named p0, p1 and so on, each with a value size
    // of 0, followed by a child count of zero.
    const auto manyProperties = [] (int numProperties)
    {
        StreamBuilder stream;
        stream.text ("T").count (numProperties);

        for (int i = 0; i < numProperties; ++i)
            stream.text (("p" + std::to_string (i)).c_str()).count (0);

        return stream.count (0).block();
    };

    // Builds a root claiming numChildren childless children, so the stream holds numChildren + 1
    // trees in all.
    const auto manyChildren = [] (int numChildren)
    {
        StreamBuilder stream;
        stream.emptyTree (numChildren);

        for (int i = 0; i < numChildren; ++i)
            stream.emptyTree();

        return stream.block();
    };

    auto oversized = writeTree (juce::ValueTree ("T"));
    // The true flag zero-fills the growth, so this is a valid tiny tree followed by zero bytes.
    // Because trailing bytes are otherwise ignored, it can only be rejected on size.
    oversized.ensureSize (BoundedValueTreeReader::maxInputBytes + 1, true);

    // Each case holds one fault. Several stay tiny while claiming huge counts, so the one-second
    // bound below fails any reader that trusts a count before checking that the input behind it
    // exists.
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
        // Each read is timed, so an input that is rejected only after long work still fails.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (readBounded (c.bytes).isValid());
        EXPECT_LT (std::chrono::steady_clock::now() - start, 1s) << "no input may keep the reader busy";
    }

    // These are the just-inside counterparts. A tree may hold exactly maxPropertiesPerTree
    // properties, and with no properties a stream may hold exactly maxItems trees counting the
    // root, which is what manyChildren(maxItems - 1) gives.
    EXPECT_TRUE (readBounded (manyProperties (BoundedValueTreeReader::maxPropertiesPerTree)).isValid());
    EXPECT_TRUE (readBounded (manyChildren (BoundedValueTreeReader::maxItems - 1)).isValid());
}

TEST (BoundedValueTreeReader, EveryTruncationOfARealStateIsRejected)
{
    StateFixture fixture;
    fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 640, nullptr), nullptr);
    // Every length from zero up to one short of the whole is tried, so every cut point must fail:
    // inside a name, a count or a value, or between children of either tree.
    const auto bytes = fixture.save();

    // The framework's reader returns the part it could read; a restore would apply it.
    for (std::size_t length = 0; length < bytes.getSize(); ++length)
        ASSERT_FALSE (BoundedValueTreeReader::read (bytes.getData(), length).isValid()) << "cut after " << length << " bytes";
}
