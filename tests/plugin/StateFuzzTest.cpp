/*
 * Feeds the plug-in's state restore thousands of inputs and checks that none crashes, hangs or
 * changes what it must not. A seeded StateCorpus builds real saved states through StateFixture and
 * mutates them with byte-level edits, or makes random byte strings. RestoreChecker reads each
 * input with BoundedValueTreeReader itself to predict whether the restore must ignore it or may
 * apply it, and then judges the state afterwards. fuzzRestores sends the inputs through a checker
 * and resets to a base state after each mutated one. Two tests run it against the fixture and
 * against a whole Processor.
 */
#include "BoundedValueTreeReader.h"
#include "Processor.h"
#include "ProcessorState.h"
#include "StateFixture.h"
#include "TestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

using Bytes = std::vector<std::uint8_t>;

const juce::Identifier editorId { "EDITOR" };
const juce::Identifier lastHeightId { "LastHeight" };

/// Inputs for restoring state: real saved states, mutated, and random byte strings. Seeded, so
/// every run feeds the same inputs and a failure can be replayed.
class StateCorpus
{
public:
    // Every input comes from this one generator, so the order of calls into the corpus fixes the
    // whole sequence; an extra call anywhere shifts every later input.
    explicit StateCorpus (std::uint32_t seed) : random (seed) {}

    /// A real saved state with random parameter values, state properties and editor height.
    Bytes realState()
    {
        // A new fixture for each state, so values set for an earlier state cannot carry over into
        // the next.
        StateFixture fixture;

        // Normalised values in [0, 1] reach every parameter's whole range, whatever its plain
        // units.
        for (auto* parameter : fixture.host.getParameters())
            parameter->setValueNotifyingHost (uniform (0.0f, 1.0f));

        // Half the states carry a preset index from 0 to 13; the others leave it unset.
        if (coin())
            fixture.presetIndex.set (static_cast<unsigned long> (below (14)));

        fixture.presetModified.set (coin());
        fixture.isBandLinkEnabled.set (coin());
        fixture.tuningFrequency.set (uniform (420.0f, 460.0f));

        // Half the states get an editor child with a height from 300 to 1199.
        if (coin())
            fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 300 + below (900), nullptr), nullptr);

        const auto block = fixture.save();
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }

    /// One of the mutations below, applied one to four times.
    Bytes mutated (Bytes input, const Bytes& other)
    {
        // One to four rounds, each picking one of seven mutations; the default branch is the
        // seventh.
        for (auto count = 1 + below (4); count > 0; --count)
        {
            switch (below (7))
            {
                case 0: flipBits (input); break;
                case 1: truncate (input); break;
                case 2: inflateCount (input); break;
                case 3: splice (input, other); break;
                case 4: setBytes (input); break;
                case 5: insertOrDeleteRun (input); break;
                default: duplicateRun (input); break;
            }
        }

        return input;
    }

    Bytes randomBytes()
    {
        // Half the strings are short (0 to 63 bytes) and half long (0 to 4095), so an empty input
        // can also occur.
        Bytes bytes (static_cast<std::size_t> (below (coin() ? 64 : 4096)));

        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t> (below (256));

        return bytes;
    }

private:
    // uniform_int_distribution includes both bounds, so `limit - 1` gives [0, limit); `limit` must
    // be at least 1.
    int below (int limit) { return std::uniform_int_distribution<int> (0, limit - 1) (random); }
    float uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); }
    bool coin() { return below (2) == 0; }
    // Gives 0 for an empty input, so any mutation that indexes with it must first return early on
    // empty.
    std::size_t position (const Bytes& bytes) { return bytes.empty() ? 0 : static_cast<std::size_t> (below (static_cast<int> (bytes.size()))); }

    void flipBits (Bytes& bytes)
    {
        if (bytes.empty())
            return;

        // One to four single-bit flips; hitting the same bit twice undoes the flip.
        for (auto flips = 1 + below (4); flips > 0; --flips)
            bytes[position (bytes)] ^= static_cast<std::uint8_t> (1u << below (8));
    }

    // The new length is below the old one, so a non-empty input always loses at least one byte.
    void truncate (Bytes& bytes) { bytes.resize (position (bytes)); }

    /// Writes a large count (a compressed int of four bytes) over the bytes at a random place,
    /// where a count or a size may stand.
    void inflateCount (Bytes& bytes)
    {
        // In the framework's compressed int, a leading 4 says four little-endian bytes follow. A
        // last byte of 0x7f gives a count just under 2^31; 0xff sets the top bit.
        const Bytes huge { 0x04, static_cast<std::uint8_t> (below (256)), 0xff, 0xff, static_cast<std::uint8_t> (coin() ? 0x7f : 0xff) };
        const auto at = position (bytes);

        // Writing stops at the end of the input, so near the end only a prefix of the count is
        // written and the size never changes.
        for (std::size_t i = 0; i < huge.size() && at + i < bytes.size(); ++i)
            bytes[at + i] = huge[i];
    }

    void splice (Bytes& bytes, const Bytes& other)
    {
        // The head of this input up to a random cut, then the tail of `other` from its own random
        // cut; the result may be shorter or longer than either.
        Bytes joined (bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t> (position (bytes)));
        joined.insert (joined.end(), other.begin() + static_cast<std::ptrdiff_t> (position (other)), other.end());
        bytes = std::move (joined);
    }

    void setBytes (Bytes& bytes)
    {
        if (bytes.empty())
            return;

        for (auto changes = 1 + below (8); changes > 0; --changes)
            bytes[position (bytes)] = static_cast<std::uint8_t> (coin() ? below (256) : below (3));
    }

    void insertOrDeleteRun (Bytes& bytes)
    {
        const auto at = position (bytes);
        const auto length = static_cast<std::size_t> (1 + below (16));

        if (coin())
            bytes.erase (bytes.begin() + static_cast<std::ptrdiff_t> (at), bytes.begin() + static_cast<std::ptrdiff_t> (std::min (bytes.size(), at + length)));
        else
            bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at), length, static_cast<std::uint8_t> (below (256)));
    }

    void duplicateRun (Bytes& bytes)
    {
        const auto at = position (bytes);
        const auto end = std::min (bytes.size(), at + static_cast<std::size_t> (1 + below (64)));
        // The run is copied before the insert because inserting a range from the vector's own
        // iterators would use iterators the insert can invalidate.
        const Bytes run (bytes.begin() + static_cast<std::ptrdiff_t> (at), bytes.begin() + static_cast<std::ptrdiff_t> (end));
        bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (position (bytes)), run.begin(), run.end());
    }

    std::mt19937 random;
};

// Bytes are printed unpadded in hex and separated by spaces (0x05 as "5", 0xff as "ff"), so a
// reported input can be typed back in to replay it.
std::string hex (const Bytes& bytes)
{
    std::ostringstream text;
    text << std::hex;

    for (auto byte : bytes)
        text << static_cast<int> (byte) << ' ';

    return text.str();
}

/// What one restore may do: either nothing at all, or, when the reader accepted the bytes and
/// the version matched, leave a state in which every parameter is a finite value in its range
/// and an editor height lies in the restored range. Every restore returns within `bound`.
struct RestoreOutcome
{
    // Inputs that had to leave the state as it was.
    int ignored = 0;
    // Inputs that passed the reader and the version check.
    int applied = 0;
    int failures = 0;
};

// Judges each restore against a prediction made before it runs, so a restore that wrongly accepts
// or rejects an input is caught.
class RestoreChecker
{
public:
    /// `restore` applies bytes the way the product does; `snapshot` gives the state as it would
    /// be saved now; `processor` is the one whose parameters the state drives.
    RestoreChecker (std::function<void (const Bytes&)> restoreFunction,
                    std::function<juce::ValueTree()> snapshotFunction,
                    juce::AudioProcessor& processorToCheck)
        : restore (std::move (restoreFunction)), snapshot (std::move (snapshotFunction)), processor (processorToCheck)
    {
    }

    void check (const Bytes& input, RestoreOutcome& outcome)
    {
        // Taken before the restore so that any change it makes can be found.
        const auto before = snapshot();
        const auto readable = BoundedValueTreeReader::read (input.data(), input.size());
        // A missing version reads as void, which is not equal to 1, so a tree without
        // "chunkVersion" counts as one to ignore.
        const auto versionMatches = readable.isValid() && readable.getProperty ("chunkVersion") == before.getProperty ("chunkVersion");

        // Only the restore call is timed; reading the input and taking snapshots are left out.
        const auto start = std::chrono::steady_clock::now();
        restore (input);
        const auto elapsed = std::chrono::steady_clock::now() - start;

        const auto after = snapshot();
        const auto unchanged = after.isEquivalentTo (before);

        // A slow restore is still judged below, so one input can report more than one failure.
        if (elapsed > bound)
            fail (outcome, input, "the restore took too long");

        if (! versionMatches)
        {
            ++outcome.ignored;

            if (! unchanged)
                fail (outcome, input, "bytes that must be ignored changed the state");

            return;
        }

        ++outcome.applied;

        // getValue is normalised, so the range is [0, 1] for every parameter; a NaN fails the
        // isfinite test.
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();

            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                fail (outcome, input, "a parameter left its range");
        }

        for (const auto& child : after)
        {
            if (child.hasType (editorId) && child.hasProperty (lastHeightId))
            {
                const auto height = static_cast<double> (child.getProperty (lastHeightId));

                // Written as a negated conjunction so that a NaN height, for which both
                // comparisons are false, counts as out of range.
                if (! (height >= minRestoredEditorHeight && height <= maxRestoredEditorHeight))
                    fail (outcome, input, "an editor height outside the restored range");
            }
        }
    }

private:
    // Every failure is counted, so the test's expectation sees them all, but only the first three
    // are printed.
    void fail (RestoreOutcome& outcome, const Bytes& input, const char* what)
    {
        // Only the first few, with the bytes to replay them.
        if (++outcome.failures <= 3)
            ADD_FAILURE() << what << "; input (" << input.size() << " bytes): " << hex (input);
    }

    // Far above the few microseconds that a restore takes, far below a hang.
    static constexpr auto bound = std::chrono::seconds (1);

    std::function<void (const Bytes&)> restore;
    std::function<juce::ValueTree()> snapshot;
    juce::AudioProcessor& processor;
};

/// Feeds `mutatedCount` mutated real states and `randomCount` random byte strings to `checker`.
RestoreOutcome fuzzRestores (RestoreChecker& checker,
                             const std::function<void()>& resetToBase,
                             int mutatedCount,
                             int randomCount)
{
    // A fixed seed, so every run builds the same corpus and the same mutations.
    StateCorpus corpus (20240611);
    std::vector<Bytes> realStates;

    // The eight real states are built before any restore, so checking cannot change them.
    for (int i = 0; i < 8; ++i)
        realStates.push_back (corpus.realState());

    RestoreOutcome outcome;

    for (int i = 0; i < mutatedCount; ++i)
    {
        const auto& base = realStates[static_cast<std::size_t> (i) % realStates.size()];
        // Because 7 ≡ -1 mod 8, `other` is state (3 - i) mod 8; it never equals `base`, since 2i ≡
        // 3 mod 8 has no solution. For example, i = 5 pairs state 5 with state 6.
        const auto& other = realStates[static_cast<std::size_t> (i * 7 + 3) % realStates.size()];
        checker.check (corpus.mutated (base, other), outcome);
        // Without this reset, an applied mutation would become the next input's "before", and
        // later checks would compare against a drifting state.
        resetToBase();
    }

    // Kept so that the expectation below counts only applies caused by random bytes.
    const auto appliedByMutations = outcome.applied;

    for (int i = 0; i < randomCount; ++i)
        checker.check (corpus.randomBytes(), outcome);

    // Random strings are not reset between checks; none of them is expected to pass the reader and
    // the version check.
    EXPECT_EQ (outcome.applied, appliedByMutations) << "random bytes were applied";
    return outcome;
}

} // namespace

TEST (StateRestoreFuzz, MutatedAndRandomStatesNeverCrashHangOrChangeWhatTheyMustNot)
{
    StateFixture fixture;
    // An editor child and a preset index in the base state give the mutations real editor and
    // preset bytes to work on, and give each reset a state that has both.
    fixture.state().appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 600, nullptr), nullptr);
    fixture.presetIndex.set (2);
    const auto base = fixture.save();

    // The restore's return value is dropped; the checker judges only by the state it leaves.
    RestoreChecker checker ([&fixture] (const Bytes& bytes) { fixture.restore (bytes.data(), bytes.size()); },
                            [&fixture] { return fixture.snapshot(); },
                            fixture.host);

    const auto outcome = fuzzRestores (checker, [&fixture, &base] { fixture.restore (base); }, 4000, 2000);

    EXPECT_EQ (outcome.failures, 0);
    // Both ways through a restore were taken many times.
    EXPECT_GT (outcome.applied, 100);
    // These minimums show that both the applied and the ignored paths ran often enough to mean
    // something.
    EXPECT_GT (outcome.ignored, 1000);
}

TEST (StateRestoreFuzz, TheProcessorRestoresOnlyWhatItCanRunWith)
{
    // Held for the whole test, like the `home` member of ProcessorStateTest below.
    const ScopedTemporaryHome home;
    Processor processor;
    processor.parameters.state.appendChild (juce::ValueTree (editorId).setProperty (lastHeightId, 600, nullptr), nullptr);

    juce::MemoryBlock base;
    processor.getStateInformation (base);

    const auto restore = [&processor] (const void* data, std::size_t size)
    {
        // setStateInformation takes an int size; the inputs here are at most a few kilobytes.
        processor.setStateInformation (data, static_cast<int> (size));
    };

    RestoreChecker checker ([&restore] (const Bytes& bytes) { restore (bytes.data(), bytes.size()); },
                            [&processor] { return processor.parameters.copyState(); },
                            processor);

    const auto outcome = fuzzRestores (checker, [&restore, &base] { restore (base.getData(), base.getSize()); }, 2000, 1000);

    EXPECT_EQ (outcome.failures, 0);
    EXPECT_GT (outcome.applied, 50);
    // After thousands of restores, some of them rejected, processing must not be left suspended.
    EXPECT_FALSE (processor.isSuspended());
}
