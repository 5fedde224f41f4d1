/*
 * Checks the tooltip table that installTooltipTable puts into JUCE's LocalisedStrings. Each key
 * must translate to its expected text, and lookups ignore letter case. Unknown strings pass
 * through unchanged, the header lines set the language and countries without adding entries,
 * escaped characters arrive decoded, and installing twice changes nothing. The fixture installs
 * the table before each test and clears the process-wide mappings after it, so no test sees
 * another's translations.
 */
#include "TooltipTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

// One expected translation: the key to look up and its text as UTF-8 bytes, which are compared
// only after decoding with juce::String::fromUTF8.
struct TooltipCase
{
    const char* key;
    const char* text; // UTF-8, decoded: real line breaks and quotes
};

// Order matters: later tests pick entries by index, 7 for tooltipDryWet and 8 for tooltipBypass,
// and the header test expects exactly these nine keys.
const TooltipCase tooltipCases[] = {
    { "tooltipSpectralView",
      "Visualizes processing:\ngrey line = input, colored areas = shifted output.\nThe [Frequency Split] slider splits the two "
      "Shift bands.\nDouble-click slider to reset to Default (640 Hz)." },
    { "tooltipCarrierControlTileHeader",
      "[Power] = Turns the Carrier Section on/off. When enabled, your input signal modulates the selected [Carrier]." },
    { "tooltipCarrierDisplay",
      "Choose [Carrier] source.\nWhen \"Sidechain\" is selected, an external carrier signal must be routed into QUORAL for "
      "anything to be audible." },
    { "tooltipBandPowerAndSolo", "[Power] = Activate band shifting.\n[S] = Hear only this band and mute the other." },
    { "tooltipBandShift",
      "Shift band in a range of \xc2\xb1"
      "36 semi-tones.\nDisplay value = hover over center of control.\nNumerical entry = double-click displayed value. \nReset "
      "to Default = Double-click edge\nNOTE: Extreme shifts can increase gain by up to 14 dB!" },
    { "tooltipBandLink",
      "Links [Low] and [High] shifts. Both knobs move together while keeping their relative offset.\nThe [Link] setting can "
      "not be automated (Default: On)." },
    { "tooltipResolution",
      "Sets processing detail. Default setting works for most signals.\nLower = grainier; higher = good for higher-pitched "
      "material.\nReset to Default (20) = Double-click edge" },
    { "tooltipDryWet", "Blend signal between Dry (0) and Wet (100).\nReset to Default (100) = Double-click edge" },
    { "tooltipBypass", "Latency-compensated soft bypass. If both bands are off, toggling re-enables them." },
};

/// Installs the table for one test and leaves the process without translations afterwards.
class TooltipTableTest : public ::testing::Test
{
protected:
    TooltipTableTest() { installTooltipTable(); }
    // The current mappings are process-wide, so clearing them here keeps a translation from
    // leaking into tests that expect untranslated strings.
    ~TooltipTableTest() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

} // namespace

TEST_F (TooltipTableTest, EveryKeyTranslatesToItsDecodedText)
{
    for (const auto& tooltip : tooltipCases)
        EXPECT_EQ (juce::translate (tooltip.key), juce::String::fromUTF8 (tooltip.text)) << tooltip.key;
}

TEST_F (TooltipTableTest, KeysAreFoundWhateverTheirLetterCase)
{
    const auto expected = juce::String::fromUTF8 (tooltipCases[8].text);

    // Four spellings of one key that differ only in letter case must all give the text of entry 8.
    for (const auto* key : { "tooltipBypass", "TOOLTIPBYPASS", "tooltipbypass", "ToolTipByPass" })
        EXPECT_EQ (juce::translate (key), expected) << key;
}

TEST_F (TooltipTableTest, UnknownKeysComeBackUnchanged)
{
    // "tooltipBypass " with its trailing space shows that keys are not trimmed, "English" shows
    // that the header's language line is not an entry, and the empty string must stay empty.
    for (const auto* key : { "Cancel", "tooltipSomethingElse", "tooltipBypass ", "English", "" })
        EXPECT_EQ (juce::translate (key), juce::String (key)) << key;
}

TEST_F (TooltipTableTest, HeaderLinesGiveTheLanguageAndNoEntries)
{
    const auto* mappings = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE (mappings, nullptr);

    // Nine mappings, one per entry of tooltipCases; any extra key coming from the header would
    // fail this count and the prefix check below.
    EXPECT_EQ (mappings->getMappings().size(), 9);
    EXPECT_EQ (mappings->getLanguageName(), "English");
    EXPECT_EQ (mappings->getCountryCodes(), juce::StringArray ("uk", "us"));

    for (const auto& key : mappings->getMappings().getAllKeys())
        EXPECT_TRUE (key.startsWith ("tooltip")) << key;
}

TEST_F (TooltipTableTest, QuotesLineBreaksAndThePlusMinusSignAreDecoded)
{
    const auto carrier = juce::translate ("tooltipCarrierDisplay");
    EXPECT_TRUE (carrier.contains ("When \"Sidechain\" is selected")) << carrier;

    const auto shift = juce::translate ("tooltipBandShift");
    // The text holds four line breaks, so it splits into five lines, and the third keeps its
    // trailing space after "value.".
    const auto lines = juce::StringArray::fromLines (shift);
    EXPECT_EQ (lines.size(), 5);
    EXPECT_TRUE (lines[2].endsWith ("value. ")) << lines[2];

    const juce::juce_wchar plusMinus = 0x00b1;
    // "Shift band in a range of " is 25 characters long, so the sign sits at index 25 and the '3'
    // of "36" at index 26. No second sign from index 26 on and no stray 0x00c2 character show that
    // the two bytes became one character.
    EXPECT_EQ (shift.indexOfChar (plusMinus), 25);
    EXPECT_EQ (shift[26], '3');
    EXPECT_EQ (shift.indexOfChar (26, plusMinus), -1);
    EXPECT_FALSE (shift.containsChar (0x00c2)) << "the sign was read byte by byte";
}

TEST_F (TooltipTableTest, ReinstallingKeepsEveryText)
{
    const auto* first = juce::LocalisedStrings::getCurrentMappings();
    // auto drops the reference, so this is a copy of the mappings taken before reinstalling, and
    // it stays valid whatever the reinstall does to the first object.
    const auto before = first->getMappings();

    installTooltipTable();

    const auto* second = juce::LocalisedStrings::getCurrentMappings();
    EXPECT_NE (second, nullptr);
    EXPECT_EQ (second->getMappings(), before);
    EXPECT_EQ (juce::translate ("tooltipDryWet"), juce::String::fromUTF8 (tooltipCases[7].text));
}
