#include "BlockFeeder.h"
#include "ComponentImage.h"
#include "EditorHostEnvironment.h"
#include "HangWatchdog.h"
#include "HostedVst3Plugin.h"
#include "MessageLoop.h"
#include "StateChangeCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <set>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Blocks at the pace of a real audio device: 512 samples at 48 kHz.
constexpr auto realTimeBlockPeriod = std::chrono::microseconds (10667);

/// How many different colours a sample of the image's pixels shows: a window that the plug-in
/// drew into shows many, an empty one a few.
std::size_t countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return colours.size();
}

bool haveSamePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The mix tile's bypass button, in the window's design size: its centre and its bounds.
const juce::Point<int> bypassButtonInDesign { 865, 421 };
const juce::Rectangle<int> bypassButtonBoundsInDesign { 850, 414, 30, 15 };
// The bands tile's link button, between the two shift knobs.
const juce::Point<int> linkButtonInDesign { 453, 493 };

} // namespace

// Where a user meets a NaN from the host: the plug-in's window open in the host's, audio
// playing, the host's automation setting "splitFreq" and "dryWet" to NaN. The host must read
// back finite values, and closing the window must return at once.
TEST (HostedEditor, ClosesAtOnceAfterTheHostSetsNaNWhileAudioPlays)
{
    HangWatchdog watchdog (std::chrono::seconds (20), removeProcessHome);
    HostedVst3Plugin hosted (HostedVst3Plugin::bundleUnderTest(), sampleRate, blockSize);
    const BlockFeeder feeder (hosted.instance(), blockSize, BlockFeeder::Transport::playing, realTimeBlockPeriod);

    watchdog.enterStage ("opening the plug-in's window in the host's");
    auto editor = showEditorOnScreen (hosted.instance());
    ASSERT_NE (editor, nullptr);

    const auto opened = captureScreen (editor->getScreenBounds());
    writePng (opened, "hosted-editor");
    EXPECT_GT (countColours (opened), 50u) << "the plug-in drew nothing into the host's window";

    watchdog.enterStage ("the host setting NaN while the window is open");
    auto& splitFrequency = hosted.parameter ("Split Frequency");
    auto& dryWet = hosted.parameter ("Dry/Wet");
    const float splitFrequencyKept = splitFrequency.getValue();
    const float dryWetKept = dryWet.getValue();

    splitFrequency.setValue (std::numeric_limits<float>::quiet_NaN());
    dryWet.setValue (std::numeric_limits<float>::quiet_NaN());

    // With its view attached, the plug-in's messages run on this thread, through the run loop
    // the host offered the view: the announcements of the kept values arrive here.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return splitFrequency.getValue() == splitFrequencyKept && dryWet.getValue() == dryWetKept; },
                                      std::chrono::seconds (2)))
        << "the host reads " << splitFrequency.getValue() << " and " << dryWet.getValue();

    runMessageLoopFor (std::chrono::milliseconds (500));
    writePng (captureScreen (editor->getScreenBounds()), "hosted-editor-after-nan");

    watchdog.enterStage ("closing the plug-in's window");
    const auto closeStart = std::chrono::steady_clock::now();
    editor.reset();
    const auto closing = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - closeStart);

    EXPECT_LT (closing, std::chrono::seconds (1));
    std::cout << "[ close ] the plug-in's window closed in " << closing.count() << " ms\n";
}

// Two instances of the plug-in with their windows open in one host, which serves both windows
// from the one run loop it offers every plug-in view (as the framework's own VST3 hosting and
// some Linux hosts do). After the second window closes, the first must still answer clicks: each
// click on its bypass button reaches the host's "Bypass" parameter, and the button repaints.
TEST (HostedEditor, AWindowAnswersClicksAfterAnotherInstancesWindowClosed)
{
    HangWatchdog watchdog (std::chrono::seconds (20), removeProcessHome);
    HostedVst3Plugin first (HostedVst3Plugin::bundleUnderTest(), sampleRate, blockSize);
    HostedVst3Plugin second (HostedVst3Plugin::bundleUnderTest(), sampleRate, blockSize);

    watchdog.enterStage ("opening both windows");
    auto firstEditor = showEditorOnScreen (first.instance());
    // Below and right of the first window's bypass button, so that the clicks meet the first window.
    auto secondEditor = showEditorOnScreen (second.instance(), { 368, 440 });
    ASSERT_NE (firstEditor, nullptr);
    ASSERT_NE (secondEditor, nullptr);

    auto& bypass = first.parameter ("Bypass");
    const auto buttonOnScreen = onEditor (*firstEditor, bypassButtonInDesign);
    const juce::Rectangle<int> buttonArea (onEditor (*firstEditor, bypassButtonBoundsInDesign.getTopLeft()),
                                           onEditor (*firstEditor, bypassButtonBoundsInDesign.getBottomRight()));

    // One click on the first window's bypass button: whether the host saw "Bypass" change and the
    // button look different within two seconds.
    const auto clickReachesTheParameter = [&]
    {
        const bool bypassedBefore = bypass.getValue() >= 0.5f;
        const auto buttonBefore = captureScreen (buttonArea);
        const auto answered = [&]
        {
            return (bypass.getValue() >= 0.5f) != bypassedBefore && ! haveSamePixels (captureScreen (buttonArea), buttonBefore);
        };

        clickOnScreen (buttonOnScreen);
        return runMessageLoopUntil (answered, std::chrono::seconds (2));
    };

    watchdog.enterStage ("clicking the first window while both are open");
    ASSERT_TRUE (clickReachesTheParameter()) << "the click missed the bypass button, or the window never answered";

    watchdog.enterStage ("closing the second window");
    secondEditor.reset();
    runMessageLoopFor (std::chrono::milliseconds (300));

    watchdog.enterStage ("clicking the first window after the second one closed");
    constexpr int clicks = 3;
    int reached = 0;

    for (int click = 0; click < clicks; ++click)
        if (clickReachesTheParameter())
            ++reached;

    writePng (captureScreen (firstEditor->getScreenBounds()), "hosted-editor-after-second-closed");
    EXPECT_EQ (reached, clicks) << "clicks in the first window that reached \"Bypass\" after the second window closed";
    std::cout << "[ clicks ] " << reached << " of " << clicks << " reached the parameter after the other window closed\n";

    watchdog.enterStage ("closing the first window");
    firstEditor.reset();
}

// The band link is no parameter, so a host hears of a click on the link button only through the
// plug-in's notice that its state changed, which marks the host's project dirty (the framework's
// VST3 hosting passes it on as such a notice); the host's own automation marks nothing.
TEST (HostedEditor, AClickOnTheLinkButtonMarksTheProjectDirty)
{
    HangWatchdog watchdog (std::chrono::seconds (20), removeProcessHome);
    HostedVst3Plugin hosted (HostedVst3Plugin::bundleUnderTest(), sampleRate, blockSize);

    watchdog.enterStage ("opening the plug-in's window");
    auto editor = showEditorOnScreen (hosted.instance());
    ASSERT_NE (editor, nullptr);
    const StateChangeCounter dirtyMarks (hosted.instance());

    watchdog.enterStage ("the host's automation");
    hosted.parameter ("Dry/Wet").setValue (0.3f);
    runMessageLoopFor (std::chrono::milliseconds (500));
    EXPECT_EQ (dirtyMarks.count(), 0) << "automation is no edit of the user's";

    watchdog.enterStage ("a click on the link button");
    clickOnScreen (onEditor (*editor, linkButtonInDesign));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dirtyMarks.count() > 0; }, std::chrono::seconds (2))) << "the project was not marked dirty";
    runMessageLoopFor (std::chrono::milliseconds (300));
    EXPECT_EQ (dirtyMarks.count(), 1);

    watchdog.enterStage ("closing the plug-in's window");
    editor.reset();
}
