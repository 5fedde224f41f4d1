// The desktop's openers on Linux: xdg-open, which hands files and addresses to the application
// the user chose for them, and the user manual in the XDG data folders.

#include "DesktopServices.h"

#if JUCE_LINUX || JUCE_BSD

#include "XdgDirectories.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr const char* manualInDataFolder = "halvex/QUORAL/QUORAL User Manual.pdf";

/// Every executable "xdg-open" in the folders of PATH, in PATH's order (relative entries left
/// out). Looked up before forking: the child may make only async-signal-safe calls.
std::vector<std::string> findXdgOpen()
{
    const juce::String path (juce::CharPointer_UTF8 (std::getenv ("PATH")));
    std::vector<std::string> found;

    for (const auto& folder : juce::StringArray::fromTokens (path.isNotEmpty() ? path : "/usr/local/bin:/usr/bin:/bin", ":", {}))
    {
        if (! folder.startsWithChar ('/'))
            continue;

        const auto program = juce::File (folder).getChildFile ("xdg-open").getFullPathName();

        if (juce::File (program).existsAsFile() && ::access (program.toRawUTF8(), X_OK) == 0)
            found.push_back (program.toStdString());
    }

    return found;
}

/// Runs xdg-open with `argument` as its only argument and returns without waiting for it.
/// Returns false when no xdg-open was found or no process could be made.
bool launchXdgOpen (const juce::String& argument)
{
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return false;

    const auto programs = findXdgOpen();

    if (programs.empty())
        return false;

    // Everything the child needs exists before the fork.
    std::string argumentText = argument.toStdString();
    std::string programName = "xdg-open";
    char* const arguments[] = { programName.data(), argumentText.data(), nullptr };

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The child only starts the program and ends: the program is then nobody's child in the
        // host, so it leaves no zombie behind when it ends.
        const auto grandchild = ::fork();

        if (grandchild == 0)
        {
            // The host's open files (audio devices, sockets) stay out of the desktop's programs.
            ::close_range (3, ~0U, 0);

            for (const auto& program : programs)
                ::execv (program.c_str(), arguments);

            ::_exit (127);
        }

        ::_exit (grandchild > 0 ? 0 : 1);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
    {
        // A host that reaps its children itself took ours: the program was started by then.
        if (errno != EINTR)
            return true;
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace

juce::Array<juce::File> DesktopServices::userManualCandidates()
{
    auto candidates = userManualCandidatesInOwnBundle();
    candidates.add (xdgDataHome().getChildFile (manualInDataFolder));

    for (const auto& folder : xdgDataDirs())
        candidates.add (folder.getChildFile (manualInDataFolder));

    return candidates;
}

bool DesktopServices::openDocumentWithSystem (const juce::File& document)
{
    return launchXdgOpen (document.getFullPathName());
}

bool DesktopServices::openWebPageWithSystem (const juce::URL& page)
{
    return launchXdgOpen (page.toString (false));
}

#endif
