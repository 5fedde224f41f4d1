#pragma once

#include "Settings.h"
#include "TestHarness.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

/// Direct access to the settings file in a test's temporary home folder, bypassing `Settings`.
class SettingsFileFixture : public ::testing::Test
{
public:
    using Entry = std::pair<const char*, juce::var>;

    static juce::File settingsFile() { return Settings::getSettingsFile(); }

    /// Writes `entries` into the settings file, or into `file` in the settings file's format.
    static void writeFile (const std::vector<Entry>& entries, const juce::File& target = settingsFile())
    {
        juce::PropertiesFile file (target, Settings::getStorageOptions());

        for (const auto& [key, value] : entries)
            file.setValue (key, value);

        ASSERT_TRUE (file.saveIfNeeded());
    }

    /// The text stored under `key` (keys compared without regard to case), or none.
    static std::optional<juce::String> readKey (const char* key)
    {
        const juce::PropertiesFile file (Settings::getStorageOptions());

        if (! file.containsKey (key))
            return std::nullopt;

        return file.getValue (key);
    }

protected:
    ScopedTemporaryHome home;
};
