#include "Settings.h"

#include "SettingsFileLock.h"
#include "XdgDirectories.h"

namespace
{

constexpr const char* versionKey = "QUORAL-settings-version";
constexpr const char* showTooltipsKey = "showTooltips";
constexpr const char* defaultHeightKey = "defaultHeight";

constexpr int layoutVersion = 1;

std::optional<juce::String> textInFile (const juce::PropertiesFile& file, const juce::String& key)
{
    if (! file.containsKey (key))
        return std::nullopt;

    return file.getValue (key);
}

/// Applies one change to the file as it is on disk now and saves it at once, holding the file
/// against other writers from the reading to the saving. Returns false when nothing could be
/// written: the file belongs to a later layout, or the save failed.
bool writeOnTopOfFile (const juce::PropertiesFile::Options& options, const juce::String& key, const std::optional<juce::String>& text)
{
    const SettingsFileLock lock (options.getDefaultFile());
    juce::PropertiesFile current (options);

    if (current.getIntValue (versionKey, 0) > layoutVersion)
        return false;

    // With no save delay each change saves inside the call; a change equal to what the file
    // holds writes nothing.
    if (text.has_value())
        current.setValue (key, *text);
    else
        current.removeValue (key);

    return ! current.needsToBeSaved();
}

} // namespace

juce::PropertiesFile::Options Settings::getStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "QUORAL";
    options.filenameSuffix = "settings";
    options.folderName = "halvex/QUORAL";
   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home folder; an absolute folder name takes
    // its place, so the file lands where Linux programs keep their settings.
    options.folderName = xdgConfigHome().getChildFile (options.folderName).getFullPathName();
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    options.processLock = nullptr;
    return options;
}

juce::File Settings::getSettingsFile()
{
    return getStorageOptions().getDefaultFile();
}

juce::File Settings::getFormerSettingsFile()
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::File ("~").getChildFile ("halvex/QUORAL/QUORAL.settings");
   #else
    return {};
   #endif
}

void Settings::adoptFormerSettingsFile()
{
    const auto file = getSettingsFile();
    const auto former = getFormerSettingsFile();

    if (former == juce::File() || former == file || file.exists() || ! former.existsAsFile())
        return;

    // Checked again under the lock: another instance may have written the file meanwhile, and
    // the copy must not replace what it wrote.
    const SettingsFileLock lock (file);

    if (file.exists())
        return;

    // Copied under a temporary name and renamed, so that another instance starting meanwhile
    // reads either no file or the whole of it. The former file stays: nothing is lost if the
    // copy fails, and from now on it is never read again.
    if (! file.getParentDirectory().createDirectory())
        return;

    juce::TemporaryFile copy (file);

    if (former.copyFileTo (copy.getFile()))
        copy.overwriteTargetFileWithTemporary();
}

Settings::Settings()
    : showTooltipsCallback (showTooltips, [this] (const bool& shouldShow) { writeShowTooltips (shouldShow); }),
      defaultHeightCallback (defaultHeight, [this] (const juce::Value& height) { writeDefaultHeight (height); })
{
    adoptFormerSettingsFile();
    properties.setStorageParameters (getStorageOptions());
    auto& file = *properties.getUserSettings();

    const auto version = file.getIntValue (versionKey, 0);

    if (version > layoutVersion)
    {
        isEnabled = false;
        return;
    }

    if (version == 0)
        writeOnTopOfFile (properties.getStorageParameters(), versionKey, juce::String (layoutVersion));

    showTooltipsInFile = textInFile (file, showTooltipsKey);
    defaultHeightInFile = textInFile (file, defaultHeightKey);

    // The file holds the tooltip switch explicitly from now on. Written here rather than when
    // the value below is handed back, so that a change another instance has queued meanwhile
    // is not overwritten by the value read here.
    if (! showTooltipsInFile.has_value())
        writeKey (showTooltipsKey, juce::String ("1"), showTooltipsInFile);

    // Set after the callbacks listen, so each value read is handed back once; the hand-back
    // finds the text it would write already in the file and writes nothing.
    showTooltips = file.getBoolValue (showTooltipsKey, true);

    if (file.getIntValue (defaultHeightKey, 0) >= 1)
        defaultHeight = file.getIntValue (defaultHeightKey, 0);
}

Settings::~Settings() = default;

void Settings::writeShowTooltips (bool shouldShow)
{
    writeKey (showTooltipsKey, juce::String (shouldShow ? "1" : "0"), showTooltipsInFile);
}

void Settings::writeDefaultHeight (juce::Value height)
{
    const auto contents = height.getValue();
    std::optional<juce::String> text;

    if (contents.isInt() || contents.isInt64())
        text = juce::String (static_cast<juce::int64> (contents));

    writeKey (defaultHeightKey, text, defaultHeightInFile);
}

void Settings::writeKey (const juce::String& key, const std::optional<juce::String>& text, std::optional<juce::String>& lastKnownText)
{
    if (! isEnabled || text == lastKnownText)
        return;

    if (writeOnTopOfFile (properties.getStorageParameters(), key, text))
        lastKnownText = text;
}
