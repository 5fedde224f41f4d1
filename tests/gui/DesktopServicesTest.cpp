// What the About panel asks of the desktop on Linux: where the user manual is looked for (in
// the plug-in's own bundle, then the XDG data folders), and the opener that hands a path or an
// address to xdg-open, here a stand-in that writes down the arguments it got and the files it was
// given open, so nothing is opened.

#include "MessageLoop.h"
#include "ScopedEnvironmentVariable.h"
#include "ScopedTemporaryHome.h"

#include "LoadedBinary.h"
#include "editor/ChildProcessReaper.h"
#include "editor/DesktopServices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr const char* manualPath = "halvex/QUORAL/QUORAL User Manual.pdf";

juce::File homeFolder (const ScopedTemporaryHome& home)
{
    return juce::File (juce::String (home.path().string()));
}

/// An "xdg-open" in a folder of its own that writes the files it has open, one a line, into
/// `record` + ".files", its /proc stat line into `record` + ".stat", then the number of its arguments and each argument on a line of `record`
/// (whole, once written), and does nothing else. It runs with the test's PATH, so it names the
/// programs it calls by their full paths.
juce::File writeRecordingXdgOpen (const juce::File& folder, const juce::File& record)
{
    const auto program = folder.getChildFile ("xdg-open");
    const auto recordPath = record.getFullPathName();
    EXPECT_TRUE (folder.createDirectory());
    EXPECT_TRUE (program.replaceWithText ("#!/bin/sh\nfor open in /proc/$$/fd/*; do /bin/readlink \"$open\"; done > '" + recordPath + ".files'\n"
                                          "/bin/cat /proc/$$/stat > '" + recordPath + ".stat'\n"
                                          "printf '%s\\n' \"$#\" \"$@\" > '" + recordPath + ".part'\n/bin/mv '" + recordPath + ".part' '" + recordPath + "'\n",
                                          false, false, "\n"));
    EXPECT_TRUE (program.setExecutePermission (true));
    return program;
}

/// What the stand-in wrote: the number of arguments, then each argument, one a line.
std::optional<juce::String> waitForRecord (const juce::File& record)
{
    if (! runMessageLoopUntil ([&record] { return record.existsAsFile(); }))
        return std::nullopt;

    return record.loadFileAsString();
}

/// The fields of a process's /proc/<pid>/stat line that the tests look at.
struct ProcessStatus
{
    char state = 0;
    pid_t parent = 0;
    pid_t session = 0;
};

std::optional<ProcessStatus> readProcessStatus (const std::filesystem::path& statFile)
{
    std::ifstream file (statFile);
    std::string line;

    if (! std::getline (file, line))
        return std::nullopt;

    // "pid (name) state parent group session ...", where the name may hold anything, ")" included.
    const auto nameEnd = line.rfind (')');

    if (nameEnd == std::string::npos)
        return std::nullopt;

    std::istringstream fields (line.substr (nameEnd + 1));
    ProcessStatus status;
    pid_t group = 0;

    if (! (fields >> status.state >> status.parent >> group >> status.session))
        return std::nullopt;

    return status;
}

/// How many children of this process have ended and not been collected (zombies).
int countZombieChildren()
{
    int count = 0;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        const auto status = readProcessStatus (entry.path() / "stat");

        if (status.has_value() && status->parent == ::getpid() && status->state == 'Z')
            ++count;
    }

    return count;
}

} // namespace

TEST (DesktopServices, TheUserManualIsLookedForInTheXdgDataFolders)
{
    const ScopedTemporaryHome home;
    const auto root = homeFolder (home);
    const auto system = root.getChildFile ("system");
    const auto local = root.getChildFile ("local");

    struct Case
    {
        const char* name;
        std::optional<std::string> dataHome;  // none: unset
        std::optional<std::string> dataDirs;  // none: unset
        std::vector<juce::File> installedIn;  // folders holding the manual
        std::optional<juce::File> expected;   // the folder whose manual is found
    };

    const auto path = [] (const juce::File& folder) { return folder.getFullPathName().toStdString(); };
    const auto defaultDataHome = root.getChildFile (".local/share");

    const std::vector<Case> cases {
        { "nowhere", path (local), path (system), {}, std::nullopt },
        { "in a system folder", path (local), path (system) + ":" + path (local.getChildFile ("x")), { system }, system },
        { "the first system folder that has it", path (local), path (local.getChildFile ("x")) + ":" + path (system), { system }, system },
        { "the user's own folder comes first", path (local), path (system), { system, local }, local },
        { "relative entries are skipped", path (local), "relative:" + path (system), { system }, system },
        { "the user's folder defaults to ~/.local/share", std::nullopt, path (system), { defaultDataHome, system }, defaultDataHome },
        { "a relative user's folder counts as unset", "relative", path (system), { defaultDataHome }, defaultDataHome },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", c.dataHome);
        const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", c.dataDirs);

        for (const auto& folder : c.installedIn)
            ASSERT_TRUE (folder.getChildFile (manualPath).create());

        const auto found = DesktopServices::findUserManual();
        EXPECT_EQ (found, c.expected.has_value() ? std::optional<juce::File> (c.expected->getChildFile (manualPath)) : std::nullopt);

        for (const auto& folder : c.installedIn)
            folder.getChildFile (manualPath).deleteFile();
    }

    // A folder of that name is no manual; without XDG_DATA_DIRS the system folders are the usual two.
    const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", path (local));
    const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", std::nullopt);
    ASSERT_TRUE (local.getChildFile (manualPath).createDirectory());
    EXPECT_NE (DesktopServices::findUserManual(), std::optional<juce::File> (local.getChildFile (manualPath)));

    // The program's own folder comes first (this test program's: no bundle, so only the folder).
    const auto candidates = DesktopServices::userManualCandidates();
    ASSERT_EQ (candidates.size(), 4);
    EXPECT_EQ (candidates[0], juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (DesktopServices::userManualFileName));
    EXPECT_EQ (candidates[1], local.getChildFile (manualPath));
    EXPECT_EQ (candidates[2], juce::File ("/usr/local/share").getChildFile (manualPath));
    EXPECT_EQ (candidates[3], juce::File ("/usr/share").getChildFile (manualPath));
}

TEST (DesktopServices, ABundleKeepsTheManualBesideItsBinaryOrInItsResources)
{
    const juce::File root ("/plugins");

    struct Case
    {
        const char* name;
        juce::File binary;
        std::vector<juce::File> expected;
    };

    const std::vector<Case> cases {
        { "no binary known", {}, {} },
        { "an LV2 bundle", root.getChildFile ("QUORAL.lv2/QUORAL.so"), { root.getChildFile ("QUORAL.lv2/QUORAL User Manual.pdf") } },
        { "a VST3 bundle",
          root.getChildFile ("QUORAL.vst3/Contents/x86_64-linux/QUORAL.so"),
          { root.getChildFile ("QUORAL.vst3/Contents/x86_64-linux/QUORAL User Manual.pdf"),
            root.getChildFile ("QUORAL.vst3/Contents/Resources/QUORAL User Manual.pdf") } },
        // Only a bundle's own Resources: a folder above the binary's that merely holds one is not searched.
        { "a program", root.getChildFile ("bin/QUORAL"), { root.getChildFile ("bin/QUORAL User Manual.pdf") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto candidates = DesktopServices::userManualCandidatesBeside (c.binary);
        EXPECT_EQ (std::vector<juce::File> (candidates.begin(), candidates.end()), c.expected);
    }

    // Asked of the dynamic loader: here, this test program, which the plug-in's code is linked into.
    EXPECT_EQ (loadedBinaryFile(), juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

#if defined(QUORAL_BUILT_MANUAL)

// The bundles as the build makes them and as an install copies them elsewhere: each finds the
// manual it carries, with no manual in any data folder.
TEST (DesktopServices, AnInstalledBundleFindsTheManualItCarries)
{
    const ScopedTemporaryHome home;
    const auto root = homeFolder (home);
    const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", root.getChildFile ("system").getFullPathName().toStdString());

    const juce::File builtManual (QUORAL_BUILT_MANUAL);
    ASSERT_TRUE (builtManual.existsAsFile());
    EXPECT_TRUE (builtManual.loadFileAsString().startsWith ("%PDF-"));

    struct Case
    {
        const char* format;
        juce::File builtBinary;
        int foldersFromBundleToBinary;
        const char* manualInBundle;
    };

    const std::vector<Case> cases {
        { "LV2", juce::File (QUORAL_BUILT_LV2_BINARY), 0, "QUORAL User Manual.pdf" },
        { "VST3", juce::File (QUORAL_BUILT_VST3_BINARY), 2, "Contents/Resources/QUORAL User Manual.pdf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        auto builtBundle = c.builtBinary.getParentDirectory();

        for (int level = 0; level < c.foldersFromBundleToBinary; ++level)
            builtBundle = builtBundle.getParentDirectory();

        EXPECT_TRUE (builtBundle.getChildFile (c.manualInBundle).hasIdenticalContentTo (builtManual)) << "the built bundle lacks the manual";

        // What the install rules do: the bundle folder, copied whole.
        const auto installedBundle = root.getChildFile (c.format).getChildFile (builtBundle.getFileName());
        ASSERT_TRUE (builtBundle.copyDirectoryTo (installedBundle));
        const auto installedBinary = installedBundle.getChildFile (c.builtBinary.getRelativePathFrom (builtBundle));
        ASSERT_TRUE (installedBinary.existsAsFile());

        std::optional<juce::File> found;

        for (const auto& candidate : DesktopServices::userManualCandidatesBeside (installedBinary))
            if (! found.has_value() && candidate.existsAsFile())
                found = candidate;

        EXPECT_EQ (found, std::optional<juce::File> (installedBundle.getChildFile (c.manualInBundle)));
    }
}

#endif

TEST (DesktopServices, TheOpenerHandsXdgOpenItsArgumentAsOneWordThatNoShellReads)
{
    const ScopedTemporaryHome home;
    const auto root = homeFolder (home);
    const auto record = root.getChildFile ("arguments.txt");
    writeRecordingXdgOpen (root.getChildFile ("bin"), record);
    const ScopedEnvironmentVariable path ("PATH", root.getChildFile ("relative-looking").getFullPathName().toStdString() + ":bin:"
                                                      + root.getChildFile ("bin").getFullPathName().toStdString());

    // A folder name from the environment can hold anything a shell would act on.
    const auto marker = root.getChildFile ("shell-ran");
    const auto document = root.getChildFile ("it's \"a\" $(touch " + marker.getFullPathName() + "); `true` & manual.pdf");
    ASSERT_TRUE (document.create());

    EXPECT_TRUE (DesktopServices::openDocument (document).wasOk());
    auto arguments = waitForRecord (record);
    ASSERT_TRUE (arguments.has_value());
    EXPECT_EQ (*arguments, "1\n" + document.getFullPathName() + "\n");
    EXPECT_FALSE (marker.exists()) << "no shell read the argument";

    ASSERT_TRUE (record.deleteFile());
    EXPECT_TRUE (DesktopServices::openWebPage (juce::URL ("https://quoral.example.org")).wasOk());
    arguments = waitForRecord (record);
    ASSERT_TRUE (arguments.has_value());
    EXPECT_EQ (*arguments, "1\nhttps://quoral.example.org\n");
}

TEST (DesktopServices, WithoutXdgOpenNothingRunsAndTheOpenerSaysSo)
{
    const ScopedTemporaryHome home;
    const auto root = homeFolder (home);
    const auto record = root.getChildFile ("arguments.txt");

    // Only relative entries lead to the stand-in: they are not searched.
    writeRecordingXdgOpen (root.getChildFile ("bin"), record);
    const juce::File previousWorkingDirectory = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();
    const ScopedEnvironmentVariable path ("PATH", "bin:./bin:" + root.getChildFile ("empty").getFullPathName().toStdString());

    EXPECT_EQ (DesktopServices::openWebPage (juce::URL ("https://quoral.example.org")).getErrorMessage(), "Cannot open: xdg-open is missing");
    EXPECT_EQ (DesktopServices::openDocument (root.getChildFile ("manual.pdf")).getErrorMessage(), "Cannot open: xdg-open is missing");
    previousWorkingDirectory.setAsCurrentWorkingDirectory();

    juce::Thread::sleep (200);
    EXPECT_FALSE (record.exists());
}

TEST (DesktopServices, TheProgramGetsNoneOfTheHostsFilesRunsInASessionOfItsOwnAndLeavesNoZombie)
{
    const ScopedTemporaryHome home;
    const auto root = homeFolder (home);
    const auto record = root.getChildFile ("arguments.txt");
    writeRecordingXdgOpen (root.getChildFile ("bin"), record);
    const ScopedEnvironmentVariable path ("PATH", root.getChildFile ("bin").getFullPathName().toStdString());

    // A file the host opened without close-on-exec, as an audio driver or an old library may.
    const auto hostFile = root.getChildFile ("host-project.bin");
    ASSERT_TRUE (hostFile.create());
    const auto hostDescriptor = ::open (hostFile.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (hostDescriptor, 0);
    const juce::ScopeGuard closeHostFile { [hostDescriptor] { ::close (hostDescriptor); } };

    struct Case
    {
        const char* name;
        void (*childSignal) (int); // this process's SIGCHLD disposition meanwhile
    };

    // A host that ignores SIGCHLD has its children collected by the system: the reaper must then
    // simply forget them.
    for (const auto& c : { Case { "SIGCHLD at its default", SIG_DFL }, Case { "SIGCHLD ignored, as some hosts do", SIG_IGN } })
    {
        SCOPED_TRACE (c.name);
        const auto previousDisposition = std::signal (SIGCHLD, c.childSignal);
        const juce::ScopeGuard restoreDisposition { [previousDisposition] { std::signal (SIGCHLD, previousDisposition); } };
        record.deleteFile();

        ASSERT_TRUE (DesktopServices::openWebPage (juce::URL ("https://quoral.example.org")).wasOk());
        ASSERT_TRUE (waitForRecord (record).has_value());

        const juce::File openFilesRecord (record.getFullPathName() + ".files");
        const auto openFiles = openFilesRecord.loadFileAsString();
        EXPECT_TRUE (openFiles.contains (openFilesRecord.getFullPathName())) << "the stand-in lists its files: " << openFiles;
        EXPECT_FALSE (openFiles.contains (hostFile.getFullPathName())) << openFiles;

        // A session of its own: Ctrl+C in the terminal that started the host does not reach it.
        const auto programStatus = readProcessStatus ((record.getFullPathName() + ".stat").toStdString());
        ASSERT_TRUE (programStatus.has_value());
        EXPECT_NE (programStatus->session, ::getsid (0));

        EXPECT_TRUE (runMessageLoopUntil ([] { return ChildProcessReaper::getInstance()->getNumRunning() == 0; }))
            << "the program's end was noticed";
        EXPECT_EQ (countZombieChildren(), 0);
    }
}
