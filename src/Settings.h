#pragma once

#include "ValueChangedCallback.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/// The preferences shared by every instance of the plug-in: whether tooltips are shown and a
/// default height for newly opened editors, kept in one properties file of the user.
///
/// The file is "QUORAL.settings" in the folder "halvex/QUORAL" of the user's settings location
/// (~/Library/Application Support on macOS; on Linux $XDG_CONFIG_HOME, else ~/.config), stored
/// as compressed binary, keys matched without regard to case:
/// "QUORAL-settings-version" (this build writes 1), "showTooltips" (1 or 0, absent = on),
/// "defaultHeight" (pixels; absent, below 1 or not a number = none).
///
/// The file is read once, by the constructor, which also writes the layout version and the
/// tooltip switch when the file lacks them. Earlier Linux builds kept the file in
/// ~/halvex/QUORAL/: when the file does not exist yet and that one does, the constructor first
/// copies it into place (and leaves it where it is), so the user's choices carry over once. A file whose version is 2 or more belongs to a
/// later layout: it is neither read nor written, and the values stay empty. Afterwards the
/// file changes only when `showTooltips` or `defaultHeight` is set (the owner's model does
/// that); each change is written on the message thread, at once, and only that one key is
/// written, on top of the file as it is at that moment, so that instances running side by
/// side do not undo each other's changes. From reading the file to saving it the writer holds
/// it against every other writer, in this process or another (`SettingsFileLock`).
///
/// Threads: construct, destroy and set the values on the message thread. Write failures are
/// not reported; the values in memory stay as set.
class Settings
{
public:
    Settings();
    ~Settings();

    Settings (const Settings&) = delete;
    Settings& operator= (const Settings&) = delete;

    /// The options under which the settings file is opened (its location included).
    [[nodiscard]] static juce::PropertiesFile::Options getStorageOptions();

    /// Where the settings file lies (read from the environment at each call).
    [[nodiscard]] static juce::File getSettingsFile();

    /// Where earlier Linux builds kept it (~/halvex/QUORAL/QUORAL.settings); none elsewhere.
    [[nodiscard]] static juce::File getFormerSettingsFile();

    /// Mirror of "showTooltips": a bool, or empty while disabled. Setting it writes the key.
    juce::Value showTooltips;

    /// Mirror of "defaultHeight": an int, or empty for none. Setting it writes or removes the key.
    juce::Value defaultHeight;

    /// [message thread] Writes "showTooltips" (nothing while disabled).
    void writeShowTooltips (bool shouldShow);

    /// [message thread] Writes "defaultHeight" when the value holds a 32- or 64-bit integer,
    /// else removes the key (nothing while disabled).
    void writeDefaultHeight (juce::Value height);

private:
    /// Copies the former file into place when there is one and the settings file does not
    /// exist yet. Failures leave things as they were: the defaults then apply.
    static void adoptFormerSettingsFile();

    /// Writes one key (removes it for no text) on top of the file as it is now; skipped when
    /// the text is what this instance last saw in the file for that key.
    void writeKey (const juce::String& key, const std::optional<juce::String>& text, std::optional<juce::String>& lastKnownText);

    juce::ApplicationProperties properties;
    bool isEnabled = true;

    // What this instance last read from or wrote to the file for each key (empty: absent),
    // so that handing back a value it has just read cannot undo another instance's change.
    std::optional<juce::String> showTooltipsInFile;
    std::optional<juce::String> defaultHeightInFile;

    // Declared after the values they watch, so they stop listening before the values go.
    ValueChangedCallback<bool> showTooltipsCallback;
    ValueChangedCallback<juce::Value> defaultHeightCallback;
};
