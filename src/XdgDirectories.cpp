#include "XdgDirectories.h"

#include <cstdlib>

namespace
{

/// Only a path from the root: JUCE would also take "~/..." as absolute, but the shell never
/// expands a tilde inside a variable's value, so no other program reads it as the home folder.
bool isUsableFolder (const juce::String& path)
{
    return path.startsWithChar ('/');
}

juce::File folderFromVariable (const char* name, const char* fallbackUnderHome)
{
    const juce::String value (juce::CharPointer_UTF8 (std::getenv (name)));

    if (isUsableFolder (value))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackUnderHome);
}

} // namespace

juce::File xdgConfigHome()
{
    return folderFromVariable ("XDG_CONFIG_HOME", ".config");
}

juce::File xdgDataHome()
{
    return folderFromVariable ("XDG_DATA_HOME", ".local/share");
}

juce::Array<juce::File> xdgDataDirs()
{
    const juce::String value (juce::CharPointer_UTF8 (std::getenv ("XDG_DATA_DIRS")));
    juce::Array<juce::File> folders;

    for (const auto& entry : juce::StringArray::fromTokens (value, ":", {}))
        if (isUsableFolder (entry))
            folders.add (juce::File (entry));

    if (folders.isEmpty())
        folders = { juce::File ("/usr/local/share"), juce::File ("/usr/share") };

    return folders;
}
