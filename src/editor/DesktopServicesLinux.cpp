// The desktop's openers on Linux: xdg-open, which hands files and addresses to the application
// the user chose for them, and the user manual in the XDG data folders.

#include "DesktopServices.h"

#if JUCE_LINUX || JUCE_BSD

#include "ChildProcessReaper.h"
#include "XdgDirectories.h"

#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr const char* manualInDataFolder = "halvex/QUORAL/QUORAL User Manual.pdf";

/// Every executable "xdg-open" in the folders of PATH, in PATH's order (relative entries left
/// out).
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

/// Starts the first of `programs` that can be started, with `arguments`, and returns its process
/// id; none when none could be.
///
/// posix_spawn starts it without copying this process: the new process borrows this one's memory
/// until it runs the program (vfork). A fork would copy the host's page tables on the message
/// thread, about 300 ms in a host holding 2 GB of samples, while its other threads wait to touch
/// their memory; this costs under a millisecond whatever the host holds.
std::optional<pid_t> spawnFirstOf (const std::vector<std::string>& programs, char* const arguments[])
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    if (::posix_spawn_file_actions_init (&actions) != 0)
        return std::nullopt;

    const juce::ScopeGuard destroyActions { [&actions] { ::posix_spawn_file_actions_destroy (&actions); } };

    if (::posix_spawnattr_init (&attributes) != 0)
        return std::nullopt;

    const juce::ScopeGuard destroyAttributes { [&attributes] { ::posix_spawnattr_destroy (&attributes); } };

    // The host's open files (audio devices, sockets, its projects) stay out of the desktop's
    // programs, also those opened without close-on-exec.
    if (::posix_spawn_file_actions_addclosefrom_np (&actions, 3) != 0)
        return std::nullopt;

    // The program starts as the desktop would start it: no signal blocked or ignored because the
    // host chose so for itself, and in a session of its own, so that a signal to the host's
    // process group (Ctrl+C in the terminal that started it) does not close the user's viewer.
    sigset_t noSignals;
    sigset_t allSignals;
    ::sigemptyset (&noSignals);
    ::sigfillset (&allSignals);
    const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID;

    if (::posix_spawnattr_setsigmask (&attributes, &noSignals) != 0
        || ::posix_spawnattr_setsigdefault (&attributes, &allSignals) != 0
        || ::posix_spawnattr_setflags (&attributes, flags) != 0)
        return std::nullopt;

    for (const auto& program : programs)
    {
        pid_t child = 0;

        if (::posix_spawn (&child, program.c_str(), &actions, &attributes, arguments, environ) == 0)
            return child;
    }

    return std::nullopt;
}

/// Runs xdg-open with `argument` as its only argument and returns without waiting for it; its
/// exit status is collected later, on the message thread (`ChildProcessReaper`). Fails, saying
/// why for the user, when no xdg-open was found or none could be started: a desktop without
/// xdg-utils, or an xdg-open that the system cannot run.
juce::Result launchXdgOpen (const juce::String& argument)
{
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return juce::Result::fail ("Cannot open: not a file or address");

    const auto programs = findXdgOpen();

    if (programs.empty())
        return juce::Result::fail ("Cannot open: xdg-open is missing");

    std::string argumentText = argument.toStdString();
    std::string programName = "xdg-open";
    char* const arguments[] = { programName.data(), argumentText.data(), nullptr };

    const auto child = spawnFirstOf (programs, arguments);

    if (! child.has_value())
        return juce::Result::fail ("Cannot open: xdg-open fails to start");

    ChildProcessReaper::getInstance()->collectWhenEnded (*child);
    return juce::Result::ok();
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

juce::Result DesktopServices::openDocumentWithSystem (const juce::File& document)
{
    return launchXdgOpen (document.getFullPathName());
}

juce::Result DesktopServices::openWebPageWithSystem (const juce::URL& page)
{
    return launchXdgOpen (page.toString (false));
}

#endif
