#include "BlockFeeder.h"
#include "ComponentImage.h"
#include "EditorHostEnvironment.h"
#include "HangWatchdog.h"
#include "HostedVst3Plugin.h"
#include "MessageLoop.h"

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
