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

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Where the window puts the About button and the panel its "Open User Guide" button, in the
// window's design size of 912 x 600 pixels (the PNGs of the GUI tests show both).
constexpr int designWidth = 912;
const juce::Point<int> aboutButtonInDesign { 851, 36 };
const juce::Point<int> userGuideButtonInDesign { 456, 348 };

/// Moves the X server's pointer to `screenPoint` and clicks there, as a mouse would.
void clickOnScreen (juce::Point<int> screenPoint)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("cannot connect to the test's X server");

    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XFlush (display);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    XCloseDisplay (display);
}

/// A point of the design mapped onto the editor as it is shown, whatever its scale.
juce::Point<int> onEditor (const juce::AudioProcessorEditor& editor, juce::Point<int> designPoint)
{
    const auto bounds = editor.getScreenBounds();
    const auto scale = static_cast<float> (bounds.getWidth()) / static_cast<float> (designWidth);
    return bounds.getPosition() + (designPoint.toFloat() * scale).roundToInt();
}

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
