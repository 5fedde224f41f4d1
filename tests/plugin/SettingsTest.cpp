/*
 * Tests that `Settings` keeps its values in a file under the user configuration folder. They cover
 * where the file lives, taking over a former file in the home folder, defaults, the layout
 * version, and changes that reach the file once `dispatchPendingMessages` runs. Instances side by
 * side, and two processes at once, must not undo each other's changes. The fixture provides the
 * temporary `home`, `settingsFile`, `readKey`, `writeFile` and `dispatchPendingMessages`.
 * `runSettingsWriter` is the entry point that the child processes of the last test run.
 */
#include "ScopedEnvironmentVariable.h"
#include "SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{

using Text = std::optional<juce::String>;

// Keys spelled as the tests store them; `KeysAreFoundWhateverTheirLetterCase` checks that other
// letter cases are found too.
const char* const versionKey = "QUORAL-settings-version";
const char* const showTooltipsKey = "showTooltips";
const char* const defaultHeightKey = "defaultHeight";

// Raw bytes, so that a test can check that a file was left untouched byte for byte.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

using SettingsTest = SettingsFileFixture;

constexpr int writesPerProcess = 200;

/// What a writer process stores in its key at its write number `index`: each differs from the
/// one before, so that each is a real write.
juce::String writtenText (const juce::String& key, int index)
{
    // Tooltips alternate "0", "1", "0", … by parity; heights count up from 1000, so index 199
    // gives "1199".
    if (key == showTooltipsKey)
        return index % 2 == 0 ? "0" : "1";

    return juce::String (1000 + index);
}

} // namespace

/// Arguments: the configuration folder, the key ("showTooltips" or "defaultHeight"), the number
/// of writes, and a file whose appearance starts them, so that both writers run at once. Writes
/// the key that many times through `Settings`, reads the file back after each write, prints how
/// many of its writes were not there, and returns 0 when none was lost.
int runSettingsWriter (const juce::StringArray& arguments)
{
    // Exit code 2 means bad arguments or a start file that never came; 1 means lost writes.
    if (arguments.size() != 4)
        return 2;

    ::setenv ("XDG_CONFIG_HOME", arguments[0].toRawUTF8(), 1);
    const auto key = arguments[1];
    const auto count = arguments[2].getIntValue();
    const juce::File start (arguments[3]);

    // Polls every millisecond for up to 10 s, so a writer whose partner never releases it still
    // ends.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! start.exists())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return 2;

        juce::Thread::sleep (1);
    }

    // Built after `XDG_CONFIG_HOME` is set and after the start signal, so both processes use the
    // same folder and begin together.
    Settings settings;
    int lost = 0;

    for (int index = 0; index < count; ++index)
    {
        const auto text = writtenText (key, index);

        if (key == showTooltipsKey)
            settings.writeShowTooltips (text == "1");
        else
            settings.writeDefaultHeight (juce::Value (text.getIntValue()));

        // Reads the file right after the call with no message dispatch, so each write is expected
        // on disk once the call returns. A value missing here, for example because the other
        // process rewrote the file from older contents, counts as lost.
        if (SettingsFileFixture::readKey (key.toRawUTF8()) != text)
            ++lost;
    }

    // The parent reads this through `readAllProcessOutput` and shows it when the exit code is not
    // 0.
    std::printf ("%s: %d of %d writes lost\n", key.toRawUTF8(), lost, count);
    return lost == 0 ? 0 : 1;
}

TEST_F (SettingsTest, FileLivesInTheUserConfigurationFolder)
{
    const auto homeFolder = juce::String (home.path().string());

    struct Case
    {
        std::optional<std::string> configHome; // none: unset
        juce::String expectedFolder;           // under the home folder
    };

    // Unset or empty falls back to .config under home; an absolute path is used as given; the
    // relative and "~/" paths are not taken, so they fall back to .config too.
    for (const auto& c : { Case { std::nullopt, ".config" },
                           Case { "", ".config" },
                           Case { homeFolder.toStdString() + "/elsewhere", "elsewhere" },
                           Case { "relative/config", ".config" },
                           Case { "~/config", ".config" } })
    {
        SCOPED_TRACE (c.configHome.value_or ("(unset)"));
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", c.configHome);

        // The file sits three levels below the configuration folder:
        // halvex/QUORAL/QUORAL.settings.
        EXPECT_EQ (settingsFile(), juce::File (homeFolder).getChildFile (c.expectedFolder).getChildFile ("halvex/QUORAL/QUORAL.settings"));
    }

    // Nothing appears in the home folder itself any more.
    {
        // Constructing an instance creates the file, and dispatching before destruction writes its
        // queued changes.
        const Settings settings;
        dispatchPendingMessages();
    }

    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (juce::File (homeFolder).getChildFile ("halvex").exists());
}

TEST_F (SettingsTest, AFormerFileInTheHomeFolderIsTakenOverOnceAndLeftInPlace)
{
    // The former location is the same relative path, but directly under home.
    const auto former = Settings::getFormerSettingsFile();
    EXPECT_EQ (former, juce::File (juce::String (home.path().string())).getChildFile ("halvex/QUORAL/QUORAL.settings"));

    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 0 }, { defaultHeightKey, 720 } }, former);
    const auto formerBytes = fileBytes (former);
    ASSERT_FALSE (settingsFile().exists());

    {
        // Values 0 and 720 come from the former file, because no file exists yet in the
        // configuration folder.
        Settings settings;
        EXPECT_FALSE (static_cast<bool> (settings.showTooltips.getValue()));
        EXPECT_EQ (settings.defaultHeight.getValue(), juce::var (720));

        settings.defaultHeight = 800;
        dispatchPendingMessages();
    }

    EXPECT_EQ (readKey (showTooltipsKey), Text ("0"));
    EXPECT_EQ (readKey (defaultHeightKey), Text ("800"));
    EXPECT_EQ (fileBytes (former), formerBytes) << "the former file is neither changed nor removed";

    // From now on the file in the configuration folder is the one read, whatever the former says.
    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 1 }, { defaultHeightKey, 500 } }, former);
    // The new file now exists, so the former file's 1 and 500 are ignored and 0 and 800 are read.
    const Settings later;
    EXPECT_FALSE (static_cast<bool> (later.showTooltips.getValue()));
    EXPECT_EQ (later.defaultHeight.getValue(), juce::var (800));
}

TEST_F (SettingsTest, WithoutAFileTheVersionAndTooltipsAreWrittenAndDefaultsApply)
{
    ASSERT_FALSE (settingsFile().exists());

    // The version is written during construction and is checked before any dispatch. The tooltip
    // default true appears only after dispatch, and the height stays absent.
    const Settings settings;

    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (readKey (versionKey), Text ("1"));
    EXPECT_TRUE (static_cast<bool> (settings.showTooltips.getValue()));
    EXPECT_TRUE (settings.defaultHeight.getValue().isVoid());

    dispatchPendingMessages();
    EXPECT_EQ (readKey (showTooltipsKey), Text ("1"));
    EXPECT_EQ (readKey (defaultHeightKey), std::nullopt);
}

TEST_F (SettingsTest, StoredValuesAreRead)
{
    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 0 }, { defaultHeightKey, 720 } });

    const Settings settings;

    EXPECT_FALSE (static_cast<bool> (settings.showTooltips.getValue()));
    EXPECT_TRUE (settings.defaultHeight.getValue().isInt());
    EXPECT_EQ (static_cast<int> (settings.defaultHeight.getValue()), 720);

    dispatchPendingMessages();
    EXPECT_EQ (readKey (showTooltipsKey), Text ("0"));
    EXPECT_EQ (readKey (defaultHeightKey), Text ("720"));
}

TEST_F (SettingsTest, UnusableDefaultHeightMeansNoneAndStaysInTheFile)
{
    // Zero, a negative and a non-number each read as no height, and the stored text is not
    // rewritten.
    for (const char* stored : { "0", "-5", "tall" })
    {
        SCOPED_TRACE (stored);
        writeFile ({ { versionKey, 1 }, { defaultHeightKey, stored } });

        {
            const Settings settings;
            EXPECT_TRUE (settings.defaultHeight.getValue().isVoid());
            dispatchPendingMessages();
        }

        EXPECT_EQ (readKey (defaultHeightKey), Text (stored));
    }
}

TEST_F (SettingsTest, KeysAreFoundWhateverTheirLetterCase)
{
    writeFile ({ { "quoral-SETTINGS-version", 1 }, { "SHOWTOOLTIPS", 0 }, { "DefaultHEIGHT", 640 } });

    const Settings settings;

    EXPECT_FALSE (static_cast<bool> (settings.showTooltips.getValue()));
    EXPECT_EQ (static_cast<int> (settings.defaultHeight.getValue()), 640);
}

TEST_F (SettingsTest, VersionRule)
{
    struct Case
    {
        int storedVersion;
        bool isRead;
    };

    // Versions -1 and 1 are read; 2 and 7 are not.
    for (const auto& c : { Case { -1, true }, Case { 1, true }, Case { 2, false }, Case { 7, false } })
    {
        SCOPED_TRACE (c.storedVersion);
        writeFile ({ { versionKey, c.storedVersion }, { showTooltipsKey, 0 }, { defaultHeightKey, 700 } });
        const auto before = fileBytes (settingsFile());

        {
            Settings settings;
            EXPECT_EQ (settings.showTooltips.getValue().isVoid(), ! c.isRead);
            EXPECT_EQ (settings.defaultHeight.getValue().isVoid(), ! c.isRead);

            // For a readable file these assignments give "1" and a removed height. For an unread
            // one the file must stay byte-identical despite them.
            settings.showTooltips = true;
            settings.defaultHeight = juce::var();
            dispatchPendingMessages();
        }

        if (c.isRead)
        {
            EXPECT_EQ (readKey (showTooltipsKey), Text ("1"));
            EXPECT_EQ (readKey (defaultHeightKey), std::nullopt);
        }
        else
        {
            EXPECT_EQ (fileBytes (settingsFile()), before) << "a later layout's file is neither read nor changed";
        }
    }
}

// An int is written, void removes the key, and 640.5 also removes it.
TEST_F (SettingsTest, DefaultHeightIsWrittenOrRemoved)
{
    Settings settings;

    settings.defaultHeight = 800;
    dispatchPendingMessages();
    EXPECT_EQ (readKey (defaultHeightKey), Text ("800"));

    settings.defaultHeight = juce::var();
    dispatchPendingMessages();
    EXPECT_EQ (readKey (defaultHeightKey), std::nullopt);

    settings.defaultHeight = 640.5;
    dispatchPendingMessages();
    EXPECT_EQ (readKey (defaultHeightKey), std::nullopt) << "only an integer is a height";
}

// Each change must merge into the current file rather than write back an instance's own older
// copy.
TEST_F (SettingsTest, InstancesSideBySideDoNotUndoEachOthersChanges)
{
    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 1 }, { defaultHeightKey, 720 } });
    Settings first;
    Settings second;
    dispatchPendingMessages();

    first.defaultHeight = 800;
    dispatchPendingMessages();
    second.showTooltips = false;
    dispatchPendingMessages();

    EXPECT_EQ (readKey (defaultHeightKey), Text ("800"));
    EXPECT_EQ (readKey (showTooltipsKey), Text ("0"));

    first.defaultHeight = juce::var();
    dispatchPendingMessages();
    second.showTooltips = true;
    dispatchPendingMessages();

    // Writing `second`'s tooltips must not restore the 800 or 720 that `second` once saw.
    EXPECT_EQ (readKey (defaultHeightKey), std::nullopt) << "a removed key must not come back";
    EXPECT_EQ (readKey (showTooltipsKey), Text ("1"));
}

TEST_F (SettingsTest, HandingBackTheValuesReadDoesNotOverwriteAQueuedChange)
{
    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 1 }, { defaultHeightKey, 720 } });
    Settings earlier;
    dispatchPendingMessages();

    earlier.showTooltips = false;
    earlier.defaultHeight = juce::var();
    // Construction hands back the values it read, which are still 1 and 720. They must not win
    // over `earlier`'s queued false and removal.
    const Settings later; // reads the file before the earlier instance's changes are written
    dispatchPendingMessages();

    EXPECT_EQ (readKey (showTooltipsKey), Text ("0"));
    EXPECT_EQ (readKey (defaultHeightKey), std::nullopt);
}

TEST_F (SettingsTest, TwoProcessesWritingDifferentKeysAtOnceLoseNoWrite)
{
    // No height is stored, so the height writer's last value cannot come from the starting file.
    writeFile ({ { versionKey, 1 }, { showTooltipsKey, 1 } });

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // Passed to the writers as `XDG_CONFIG_HOME`, so they write the file under this test's home
    // that `readKey` checks.
    const auto configFolder = juce::String ((home.path() / ".config").string());
    const auto start = juce::File (juce::String (home.path().string())).getChildFile ("start");
    const std::array<juce::String, 2> keys { showTooltipsKey, defaultHeightKey };
    std::array<juce::ChildProcess, 2> writers;

    // Each child is this test executable started with `settingsWriterFlag`, one per key, running
    // `runSettingsWriter`.
    for (std::size_t i = 0; i < writers.size(); ++i)
        ASSERT_TRUE (writers[i].start (juce::StringArray { program, settingsWriterFlag, configFolder, keys[i], juce::String (writesPerProcess), start.getFullPathName() }));

    // Created only after both children are running, so their 200 writes each overlap.
    ASSERT_TRUE (start.create());

    for (std::size_t i = 0; i < writers.size(); ++i)
    {
        SCOPED_TRACE (keys[i]);
        ASSERT_TRUE (writers[i].waitForProcessToFinish (60000)) << "the writer hangs";
        const auto output = writers[i].readAllProcessOutput();
        EXPECT_EQ (writers[i].getExitCode(), 0u) << output;
        // The last index is 199, so tooltips must read "1" and the height "1199".
        EXPECT_EQ (readKey (keys[i].toRawUTF8()), writtenText (keys[i], writesPerProcess - 1)) << "the last write is in the file";
    }
}
