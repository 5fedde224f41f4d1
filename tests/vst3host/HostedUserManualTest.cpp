// The user manual as a user reaches it: the VST3 bundle installed in a folder of its own (copied
// whole, as the install rules copy it), loaded by a host, its About panel opened and "Open User
// Guide" clicked with the X server's pointer. No data folder holds a manual, so the one the
// panel hands to the desktop must be the one inside the bundle the host loaded. The desktop's
// opener is a stand-in "xdg-open" first in PATH that writes down its arguments.

#include "ComponentImage.h"
#include "EditorHostEnvironment.h"
#include "HangWatchdog.h"
#include "HostedVst3Plugin.h"
#include "MessageLoop.h"
#include "ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Where the window puts the About button and the panel its "Open User Guide" button, in the
// window's design size (the PNGs of the GUI tests show both).
const juce::Point<int> aboutButtonInDesign { 851, 36 };
const juce::Point<int> userGuideButtonInDesign { 456, 348 };

} // namespace

TEST (HostedUserManual, TheAboutPanelOfAnInstalledBundleOpensTheManualItCarries)
{
    HangWatchdog watchdog (std::chrono::seconds (20), removeProcessHome);

    const auto root = juce::File::createTempFile ("-quoral-manual");
    ASSERT_TRUE (root.createDirectory());
    const juce::ScopeGuard removeRoot { [&root] { root.deleteRecursively(); } };

    const auto builtBundle = HostedVst3Plugin::bundleUnderTest();
    const auto installedBundle = std::filesystem::path (root.getFullPathName().toStdString()) / "vst3" / builtBundle.filename();
    std::filesystem::create_directories (installedBundle.parent_path());
    std::filesystem::copy (builtBundle, installedBundle, std::filesystem::copy_options::recursive);

    // No manual in any data folder: only the bundle's own can be found.
    const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toStdString());
    const ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", root.getChildFile ("system").getFullPathName().toStdString());

    const auto record = root.getChildFile ("xdg-open-arguments.txt");
    const auto bin = root.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto xdgOpen = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (xdgOpen.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + ".part'\n/bin/mv '"
                                          + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                                          false, false, "\n"));
    ASSERT_TRUE (xdgOpen.setExecutePermission (true));
    const ScopedEnvironmentVariable path ("PATH", bin.getFullPathName().toStdString() + ":/usr/bin:/bin");

    watchdog.enterStage ("loading the installed bundle and opening its window");
    HostedVst3Plugin hosted (installedBundle, sampleRate, blockSize);
    auto editor = showEditorOnScreen (hosted.instance());
    ASSERT_NE (editor, nullptr);

    watchdog.enterStage ("opening the About panel");
    clickOnScreen (onEditor (*editor, aboutButtonInDesign));
    runMessageLoopFor (std::chrono::milliseconds (1000));
    writePng (captureScreen (editor->getScreenBounds()), "hosted-about-panel");

    watchdog.enterStage ("clicking Open User Guide");
    clickOnScreen (onEditor (*editor, userGuideButtonInDesign));
    const auto opened = runMessageLoopUntil ([&record] { return record.existsAsFile(); }, std::chrono::seconds (5));

    ASSERT_TRUE (opened) << "nothing was handed to xdg-open";
    const auto manual = installedBundle / "Contents" / "Resources" / "QUORAL User Manual.pdf";
    EXPECT_EQ (record.loadFileAsString(), "1\n" + juce::String (manual.string()) + "\n");

    watchdog.enterStage ("closing the plug-in's window");
    editor.reset();
}
