/*
 * Pins down the factory presets in two ways. The embedded preset documents must keep their exact
 * bytes, layout and stored value texts. Choosing a preset on a real Processor, the way the preset
 * selector does, must set every parameter, keep ids that have no parameter, preserve the editor
 * child and other state, and leave the band-shift link on and working. presetTable is the expected
 * data for both halves: its row order is the order of factoryPresets after the leading "Default"
 * entry, and its value columns follow documentIds.
 */
#include "AudioParameterFloatLink.h"
#include "FactoryPresets.h"
#include "Processor.h"
#include "TestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace
{

// Document order of the "PARAM" children (ascending id), and the columns of `presetTable`.
constexpr std::array<const char*, 14> documentIds {
    "autoPitchSmoothing", "autoPitchTranspose", "bypass", "carrierEnabled", "carrierSource", "dryWet", "fixedPitchMidiNote",
    "highBandOnOff", "highBandShift", "lowBandOnOff", "lowBandShift", "resolution", "soloBand", "splitFreq",
};

// Describes one shipped document: its factoryPresets entry name, the resource name it is embedded
// under, its exact byte length and its 14 stored value texts.
struct PresetCase
{
    const char* name;
    const char* resourceName;
    // The exact size catches changes, such as LF line endings or reindenting, that leave every
    // value text intact.
    int bytes;
    std::array<const char*, 14> values; // value texts in `documentIds` order, exactly as stored
};

// The shipped presets: the byte counts check the whole document, the texts each stored value.
const std::array<PresetCase, 13> presetTable { {
    { "Bass Subbasement", "Bass_Subbasement_xml", 707, { "20.0", "0", "0", "0", "0", "70.0", "33.0", "1.0", "-5.0", "1.0", "-12.0", "40", "0", "1000" } },
    { "Drums Bus HiFi", "Drums_Bus_HiFi_xml", 710, { "10.08", "12.0", "0", "0", "0", "75.0", "33.0", "1.0", "7.04", "1.0", "-5.0", "40", "0", "3537" } },
    { "Drums Kick Enhancer", "Drums_Kick_Enhancer_xml", 707, { "20", "12.0", "0", "0", "0", "100.0", "33.0", "1.0", "4.0", "1.0", "-5.0", "30", "0", "2500" } },
    { "Drums Snare Enhancer", "Drums_Snare_Enhancer_xml", 706, { "20", "12.0", "0", "0", "0", "80.0", "33.0", "1.0", "18.0", "1.0", "-5.0", "80", "0", "750" } },
    { "EQ Mids to Bass", "EQ_Mids_to_Bass_xml", 707, { "20", "12.0", "0", "0", "0", "100.0", "33.0", "0.0", "2.0", "1.0", "-12.0", "50", "0", "500" } },
    { "Evil Whisper", "Evil_Whisper_xml", 711, { "20.0", "0.0", "0.0", "1", "0", "100.0", "33.0", "1.0", "6.0", "1.0", "-12.0", "10", "0", "4558" } },
    { "Guitar Crisp Strum", "Guitar_Crisp_Strum_xml", 705, { "20.0", "0", "0", "0", "0", "75", "33.0", "1.0", "12.0", "1.0", "12.0", "100", "0", "2000" } },
    { "Guitar Fuzzbooster", "Guitar_Fuzzbooster_xml", 706, { "20.0", "0", "0", "0", "0", "100.0", "33.0", "1.0", "5.0", "1.0", "-7.0", "20", "0", "1100" } },
    { "Mix Presence", "Mix_Presence_xml", 705, { "20.0", "0", "0", "0", "0", "100.0", "33.0", "1.0", "4.0", "0.0", "0.0", "20", "0", "7500" } },
    { "Voice Darth", "Voice_Darth_xml", 712, { "0.0", "-12.0", "0.0", "1", "0.0", "100.0", "33.0", "1.0", "-5.0", "1.0", "-16", "3", "0", "1600" } },
    { "Voice Larger", "Voice_Larger_xml", 705, { "10", "12.0", "0", "0", "0", "100.0", "33.0", "1.0", "4.0", "1", "-2.0", "20", "0", "5963" } },
    { "Voice Smaller", "Voice_Smaller_xml", 703, { "10.1", "12.0", "0", "0", "0", "100.0", "33.0", "1", "0", "1", "3.02", "30", "0", "5963" } },
    { "Voice Smurfs", "Voice_Smurfs_xml", 715, { "10.08", "12.0", "0.0", "0", "0.0", "100.0", "33.0", "1.0", "-4.00", "1.0", "12.0", "1", "0", "4884" } },
} };

// getNamedResource reports the length through size. When it returns null the view is empty and
// size is not used.
std::string_view documentBytes (const char* resourceName)
{
    auto size = -1;
    const auto* data = getNamedResource (resourceName, size);
    return data == nullptr ? std::string_view {} : std::string_view { data, static_cast<std::size_t> (size) };
}

} // namespace

TEST (FactoryPresetsTest, TableListsDefaultThenTheDocumentsInShippingOrder)
{
    // The +1 is the leading "Default" entry, which has no document. For each row i,
    // factoryPresets[i + 1], namedResourceList[i] and resourceFileNames[i] must describe the same
    // preset; row 0, for example, is "Bass Subbasement", Bass_Subbasement_xml and "Bass
    // Subbasement.xml".
    ASSERT_EQ (factoryPresets.size(), presetTable.size() + 1);
    EXPECT_EQ (factoryPresets[0].name, "Default");

    for (std::size_t i = 0; i < presetTable.size(); ++i)
    {
        EXPECT_EQ (factoryPresets[i + 1].name, presetTable[i].name);
        EXPECT_STREQ (namedResourceList[i], presetTable[i].resourceName);
        EXPECT_EQ (juce::String (resourceFileNames[i]), juce::String (presetTable[i].name) + ".xml");
    }

    // Every entry, "Default" included, needs an apply function, because choose() calls it without
    // checking.
    for (const auto& preset : factoryPresets)
        EXPECT_TRUE (preset.apply != nullptr) << preset.name;
}

TEST (FactoryPresetsTest, EveryDocumentHasItsByteCountFormAndValueTexts)
{
    for (const auto& preset : presetTable)
    {
        SCOPED_TRACE (preset.name);
        const auto bytes = documentBytes (preset.resourceName);
        ASSERT_EQ (static_cast<int> (bytes.size()), preset.bytes);
        EXPECT_EQ (bytes.data()[bytes.size()], '\0') << "a zero byte follows the document";

        // Documents must be plain ASCII with CRLF line endings: each LF needs a CR before it and
        // each CR needs an LF after it. The index checks keep the first and last bytes from being
        // compared outside the view.
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            const auto byte = static_cast<unsigned char> (bytes[i]);
            ASSERT_TRUE (byte != 0 && byte < 0x80) << "byte " << i << " is not ASCII text";
            ASSERT_TRUE (byte != '\n' || (i > 0 && bytes[i - 1] == '\r')) << "bare line feed at " << i;
            ASSERT_TRUE (byte != '\r' || (i + 1 < bytes.size() && bytes[i + 1] == '\n')) << "bare carriage return at " << i;
        }

        EXPECT_TRUE (bytes.ends_with ("</Processor>\r\n"));
        // The prefix fixes the declaration, the blank line and the root's two attributes on their
        // own indented lines, so the header's whitespace is pinned as well as its content.
        EXPECT_TRUE (bytes.starts_with ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                        "<Processor productVersion=\"0.1.0\"\r\n"
                                        "           chunkVersion=\"1\">\r\n"));

        const auto document = juce::XmlDocument::parse (juce::String (bytes.data(), bytes.size()));
        ASSERT_NE (document, nullptr);
        ASSERT_EQ (document->getNumAttributes(), 2);
        EXPECT_EQ (document->getAttributeName (0), "productVersion");
        EXPECT_EQ (document->getAttributeName (1), "chunkVersion");
        ASSERT_EQ (document->getNumChildElements(), 14) << "no EDITOR child, nothing but the PARAMs";

        // Children are compared by position, so a reordered document fails even when every
        // id-value pair is present.
        for (int i = 0; i < 14; ++i)
        {
            const auto* param = document->getChildElement (i);
            const auto column = static_cast<std::size_t> (i);
            EXPECT_EQ (param->getTagName(), "PARAM");
            EXPECT_EQ (param->getNumAttributes(), 2);
            EXPECT_EQ (param->getStringAttribute ("id"), documentIds[column]);
            EXPECT_EQ (param->getStringAttribute ("value"), preset.values[column]) << documentIds[column];
        }
    }
}

TEST (FactoryPresetsTest, LookupAnswersResourceNamesOnly)
{
    struct Case
    {
        const char* name;
        int expectedBytes;
    };

    // Only resource names, with underscores and the _xml suffix, are found. Display names, file
    // names, names without the suffix, an empty name and null all give size 0 and null data.
    const Case cases[] {
        { "Bass_Subbasement_xml", 707 },
        { "Voice_Smurfs_xml", 715 },
        { "Bass Subbasement.xml", 0 },
        { "Bass_Subbasement", 0 },
        { "", 0 },
        { nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name == nullptr ? "null" : c.name);
        // Starting at -1 shows that a failed lookup writes 0 to size rather than leaving it alone.
        auto size = -1;
        const auto* data = getNamedResource (c.name, size);
        EXPECT_EQ (size, c.expectedBytes);
        EXPECT_EQ (data != nullptr, c.expectedBytes > 0);
    }
}

namespace
{

/// A processor as the editor sees it, choosing presets the way the preset selector does.
class FactoryPresetsProcessorTest : public ::testing::Test
{
protected:
    /// The selector's choice: apply the entry, then store its index and clear the marker.
    void choose (std::size_t index)
    {
        factoryPresets[index].apply (processor->parameters);
        // Setting the index is what makes a band link forget its start values, so a linked drag
        // after choose() keeps the difference that the preset set.
        processor->presetIndexProperty.set (index);
        processor->presetModificationProperty.set (false);
    }

    [[nodiscard]] juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }
    // Converts the normalised value through the parameter's own range, so the result compares
    // directly with the document's texts.
    [[nodiscard]] float plainValue (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    [[nodiscard]] juce::ValueTree& state() { return processor->parameters.state; }

    /// The band tile's link over the two shifts.
    [[nodiscard]] std::unique_ptr<AudioParameterFloatLink> makeBandLink()
    {
        // Uses the same arguments as the band tile's link. The dispatch lets the link's
        // construction-time delivery of the link state run before any drag.
        auto link = std::make_unique<AudioParameterFloatLink> (*processor->lowBandShift, *processor->highBandShift,
                                                               processor->isBandLinkEnabled.getPropertyAsValue(),
                                                               processor->presetIndexProperty.getPropertyAsValue());
        dispatchPendingMessages();
        return link;
    }

    ScopedTemporaryHome home;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

// Maps a preset name to its factoryPresets index, which is the table row plus one for "Default".
// An unknown name gives 0, which is "Default" itself.
std::size_t entryOf (std::string_view name)
{
    for (std::size_t i = 0; i < presetTable.size(); ++i)
        if (name == presetTable[i].name)
            return i + 1;

    return 0;
}

} // namespace

TEST_F (FactoryPresetsProcessorTest, EveryPresetSetsItsDocumentsValuesAndBringsItsForeignParams)
{
    // Both are switched off first, so each preset can be seen switching them back on.
    processor->isBandLinkEnabled.set (false);
    processor->isSideChainGateEnabled.set (false);

    for (std::size_t row = 0; row < presetTable.size(); ++row)
    {
        const auto& preset = presetTable[row];
        SCOPED_TRACE (preset.name);

        // Moved away from where the previous preset left them, so a preset that applies nothing shows.
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (0.37f);

        choose (row + 1);

        for (std::size_t column = 0; column < documentIds.size(); ++column)
        {
            const auto* id = documentIds[column];
            const auto expected = juce::String (preset.values[column]).getFloatValue();

            // A document id with no parameter in this processor must still be in the state tree,
            // with its stored text unchanged.
            if (processor->parameters.getParameter (id) != nullptr)
            {
                // The tolerance is relative above 1 and 1e-4 absolute below it. For splitFreq 4884
                // it is about 0.49; for a shift of -5 it is 0.0005.
                EXPECT_NEAR (plainValue (id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << id;
            }
            else
            {
                // Ids of no parameter stay in the tree untouched, and are saved with it.
                const auto child = state().getChildWithProperty ("id", id);
                ASSERT_TRUE (child.isValid()) << id;
                EXPECT_EQ (child["value"].toString(), preset.values[column]) << id;
            }
        }

        // Each document brings its own productVersion and chunkVersion, so after an embedded
        // preset the state shows the document's values.
        EXPECT_EQ (state()["productVersion"].toString(), "0.1.0");
        EXPECT_TRUE (state()["chunkVersion"] == juce::var (1));
        EXPECT_TRUE (processor->isBandLinkEnabled.get());
        EXPECT_TRUE (processor->isSideChainGateEnabled.get());
    }

    // The documents' stored texts mean what the selector's users expect.
    choose (entryOf ("Voice Smurfs"));
    // These are stored as "1", "-4.00" and "4884"; integer texts and texts with trailing zeros
    // must parse to the expected numbers.
    EXPECT_FLOAT_EQ (processor->resolution->get(), 1.0f);
    EXPECT_FLOAT_EQ (processor->highBandShift->get(), -4.0f);
    EXPECT_FLOAT_EQ (processor->splitFreq->get(), 4884.0f);
}

TEST_F (FactoryPresetsProcessorTest, DefaultAfterVoiceDarthResetsEveryParameterWithTheLinkOnAndLeavesItOn)
{
    const auto link = makeBandLink();
    choose (entryOf ("Voice Darth"));
    dispatchPendingMessages();
    ASSERT_FLOAT_EQ (processor->lowBandShift->get(), -16.0f);
    ASSERT_TRUE (processor->carrierEnabled->get());
    auto editor = juce::ValueTree ("EDITOR");
    editor.setProperty ("LastHeight", 450, nullptr);
    state().appendChild (editor, nullptr);
    // The editor child and tuningFrequency are state outside the parameters. They are set here so
    // the test can show that "Default" leaves them alone.
    processor->tuningFrequency.set (450.0f);

    choose (0);

    for (auto* p : processor->getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (100);

    EXPECT_FLOAT_EQ (processor->lowBandShift->get(), 0.0f);
    EXPECT_FLOAT_EQ (processor->highBandShift->get(), 0.0f);
    EXPECT_FALSE (processor->carrierEnabled->get());
    EXPECT_NEAR (processor->resolution->get(), 19.99986f, 1.0e-4f);
    EXPECT_TRUE (processor->isBandLinkEnabled.get());

    // Nothing else of the state changes.
    EXPECT_EQ (state()["productVersion"].toString(), "0.1.0");
    EXPECT_FLOAT_EQ (processor->tuningFrequency.get(), 450.0f);
    // ValueTree == compares identity, so this checks that the same shared child object survives,
    // not just an equivalent copy.
    EXPECT_TRUE (state().getChildWithName ("EDITOR") == editor);

    // The link is still on: the next drag moves both shifts together.
    dispatchPendingMessages();
    processor->lowBandShift->beginChangeGesture();
    processor->lowBandShift->setValueNotifyingHost (processor->lowBandShift->convertTo0to1 (5.0f));
    processor->lowBandShift->endChangeGesture();
    dispatchPendingMessages(); // the follower moves on the message thread
    // With the link on and its start values forgotten, moving low from 0 to 5 moves high from 0 by
    // the same 5.
    EXPECT_FLOAT_EQ (processor->highBandShift->get(), 5.0f);
}

TEST_F (FactoryPresetsProcessorTest, EmbeddedPresetsSwitchTheLinkBackOnAndDefaultLeavesItOff)
{
    // "Default" changes only parameters and leaves the link as it was, while an embedded document
    // switches the link on.
    processor->isBandLinkEnabled.set (false);
    choose (0);
    EXPECT_FALSE (processor->isBandLinkEnabled.get());

    choose (entryOf ("Mix Presence"));
    EXPECT_TRUE (processor->isBandLinkEnabled.get());
}

TEST_F (FactoryPresetsProcessorTest, EmbeddedPresetKeepsTheRunningEditorChildAndItsHeight)
{
    auto editor = juce::ValueTree ("EDITOR");
    editor.setProperty ("LastHeight", 450, nullptr);
    state().appendChild (editor, nullptr);

    choose (entryOf ("Voice Smurfs"));

    EXPECT_TRUE (state().getChildWithName ("EDITOR") == editor) << "the same child object";
    EXPECT_EQ (static_cast<int> (editor["LastHeight"]), 450);
}

TEST_F (FactoryPresetsProcessorTest, AfterAPresetTheLinkKeepsTheDifferenceThePresetSet)
{
    const auto link = makeBandLink();

    choose (entryOf ("Voice Darth"));
    dispatchPendingMessages();

    // Voice Darth stores low -16 and high -5. Dragging low to -10 is a move of 6, so high must
    // land at 1, which it does only because choose() made the link forget the start values from
    // before the preset.
    processor->lowBandShift->beginChangeGesture();
    processor->lowBandShift->setValueNotifyingHost (processor->lowBandShift->convertTo0to1 (-10.0f));
    processor->lowBandShift->endChangeGesture();
    dispatchPendingMessages(); // the follower moves on the message thread
    EXPECT_FLOAT_EQ (processor->highBandShift->get(), 1.0f) << "-5 moved by the same 6 semitones";
}

TEST_F (FactoryPresetsProcessorTest, FirstChangeAfterAPresetMarksItAndASaveCarriesTheMarkWithTheIndex)
{
    struct Case
    {
        std::size_t entry;
        const char* savedVersionStart; // "Default" keeps the running version, a document brings its own
    };

    for (const auto& c : { Case { 0, "1.0.1+" }, Case { entryOf ("Voice Larger"), "0.1.0" } })
    {
        SCOPED_TRACE (factoryPresets[c.entry].name);
        choose (c.entry);
        dispatchPendingMessages();
        EXPECT_FALSE (processor->presetModificationProperty.get()) << "applying a preset is no edit";

        // dryWet takes no part in the link, and this is a plain change with no gesture. Any change
        // after a preset sets the marker once messages are dispatched.
        processor->dryWet->setValueNotifyingHost (0.25f);
        dispatchPendingMessages();
        EXPECT_TRUE (processor->presetModificationProperty.get());

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_TRUE (tree["productVersion"].toString().startsWith (c.savedVersionStart));
        // The saved tree carries the preset index and the marker as state properties, so a
        // reloaded session knows which preset it started from and that it was edited.
        EXPECT_TRUE (tree["presetIndexProperty"] == juce::var (static_cast<juce::int64> (c.entry)));
        EXPECT_TRUE (static_cast<bool> (tree["presetModificationProperty"]));
    }
}
