// The GUI test harness itself: the X server it runs on, the images and probes, and input that
// reaches components through a real window. Every later GUI test builds on these.

#include "ComponentImage.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PrivateXServer.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{

/// Paints its left half red and records what reaches it.
class InputRecorder : public juce::Component
{
public:
    InputRecorder()
    {
        setSize (200, 100);
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::red);
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
    }

    void mouseEnter (const juce::MouseEvent&) override { ++enters; }
    void mouseExit (const juce::MouseEvent&) override { ++exits; }
    void mouseDown (const juce::MouseEvent& e) override
    {
        clickCounts.push_back (e.getNumberOfClicks());
        juce::Thread::sleep (pressHandlingMs);
    }

    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseDrag (const juce::MouseEvent& e) override { lastDragDistance = e.getOffsetFromDragStart(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.push_back (key);
        return true;
    }

    int enters = 0;
    int exits = 0;
    int releases = 0;
    int doubleClicks = 0;
    int pressHandlingMs = 0;
    std::vector<int> clickCounts;
    juce::Point<int> lastDragDistance;
    std::vector<juce::KeyPress> keys;
};

} // namespace

TEST (GuiHarness, RunsOnItsOwnXServerWithTheSharedLookAndFeelInstalled)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->totalArea, juce::Rectangle<int> (PrivateXServer::screenWidth, PrivateXServer::screenHeight));

    auto* installed = dynamic_cast<QuoralLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_NE (installed, nullptr);
    EXPECT_EQ (installed, harnessLookAndFeel().get());
}

TEST (GuiHarness, RendersComponentsAndProbesPixels)
{
    InputRecorder component;
    const auto image = renderComponent (component, juce::Colours::blue);

    ASSERT_EQ (image.getBounds(), component.getLocalBounds());
    EXPECT_TRUE (pixelIsNear (image, 10, 10, juce::Colours::red));
    EXPECT_TRUE (pixelIsNear (image, 150, 10, juce::Colours::blue));
    EXPECT_FALSE (pixelIsNear (image, 150, 10, juce::Colours::red));
    EXPECT_FALSE (pixelIsNear (image, 300, 10, juce::Colours::red)) << "outside the image";
    EXPECT_TRUE (regionIsNear (image, { 0, 0, 100, 100 }, juce::Colours::red));
    EXPECT_FALSE (regionIsNear (image, { 90, 0, 20, 100 }, juce::Colours::red));
    EXPECT_TRUE (regionContains (image, { 90, 0, 20, 100 }, juce::Colours::blue));
    EXPECT_FALSE (regionContains (image, { 0, 0, 100, 100 }, juce::Colours::blue));
    EXPECT_EQ (countPixelsNear (image, { 95, 0, 10, 1 }, juce::Colours::red), 5);
    EXPECT_EQ (boundsOfPixelsUnlike (image, juce::Colours::blue), juce::Rectangle<int> (0, 0, 100, 100));

    const auto doubled = renderComponent (component, std::nullopt, 2.0f);
    EXPECT_EQ (doubled.getWidth(), 400);
    EXPECT_TRUE (pixelIsNear (doubled, 199, 10, juce::Colours::red));
    EXPECT_TRUE (pixelIsNear (doubled, 201, 10, juce::Colours::transparentBlack));
}

TEST (GuiHarness, WritesPngsUnderTheBuildFolder)
{
    InputRecorder component;
    const auto image = renderComponent (component, juce::Colours::blue);
    const auto file = writePng (image, "harness-probe");

    ASSERT_TRUE (file.existsAsFile());
    const auto readBack = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (readBack.isValid());
    EXPECT_EQ (readBack.getBounds(), image.getBounds());
    EXPECT_TRUE (pixelIsNear (readBack, 10, 10, juce::Colours::red));
}

TEST (GuiHarness, MouseInputReachesComponentsThroughTheWindow)
{
    InputRecorder recorder;
    TestWindow window (recorder);

    moveMouse (recorder, { 50, 50 });
    EXPECT_EQ (recorder.enters, 1);
    EXPECT_TRUE (recorder.isMouseOver());

    click (recorder, { 50, 50 });
    click (recorder, { 50, 50 });
    doubleClick (recorder, { 60, 50 });
    EXPECT_EQ (recorder.clickCounts, (std::vector<int> { 1, 1, 1, 2 })) << "separate clicks never merge";
    EXPECT_EQ (recorder.releases, 4);

    drag (recorder, { 20, 20 }, { 70, 45 });
    EXPECT_EQ (recorder.lastDragDistance, juce::Point<int> (50, 25));

    moveMouseOutOfWindow (recorder);
    EXPECT_EQ (recorder.exits, 1);
    EXPECT_FALSE (recorder.isMouseOver());
}

TEST (GuiHarness, ADoubleClickStaysOneHoweverSlowlyItsPressesAreHandled)
{
    // As slow as a sanitized build can be: on the wall clock, each release would come after a
    // long press, and the second press after JUCE's double-click interval.
    InputRecorder recorder;
    TestWindow window (recorder);
    recorder.pressHandlingMs = juce::MouseEvent::getDoubleClickTimeout() + 50;

    doubleClick (recorder, { 60, 50 });
    EXPECT_EQ (recorder.clickCounts, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (recorder.doubleClicks, 1);
}

TEST (GuiHarness, RunningTheMessageLoopUntilAConditionHoldsAnswersWithWhatItSaw)
{
    // Like a screen capture during a fade: true when first seen, false when asked once more.
    int asked = 0;
    EXPECT_TRUE (runMessageLoopUntil ([&asked] { return ++asked == 2; }));
    EXPECT_EQ (asked, 2);
}

// A test that ends with the pointer over its window leaves it where the next test's window
// will open: the new window must start without it, whatever the order of the tests.
TEST (GuiHarness, AWindowOpensWithoutThePointerWhereverTheLastTestLeftIt)
{
    {
        InputRecorder earlier;
        TestWindow window (earlier);
        moveMouse (earlier, { 50, 50 });
        ASSERT_TRUE (earlier.isMouseOver());
    }

    InputRecorder next;
    TestWindow window (next);
    runMessageLoopUntil ([] { return false; }, std::chrono::milliseconds (100));

    EXPECT_FALSE (next.isMouseOver());
    EXPECT_EQ (next.enters, 0);
}

TEST (GuiHarness, KeysReachTheFocusedComponent)
{
    juce::Component parent;
    parent.setSize (300, 100);
    InputRecorder recorder;
    parent.addAndMakeVisible (recorder);
    TestWindow window (parent);

    ASSERT_TRUE (window.giveKeyboardFocusTo (recorder));
    EXPECT_TRUE (pressKey (parent, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (pressKey (parent, juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 'A')));

    ASSERT_EQ (recorder.keys.size(), 2u);
    EXPECT_EQ (recorder.keys[0], juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (recorder.keys[1].getModifiers().isShiftDown());
}

TEST (GuiHarness, WindowsDeliverVBlankCallbacks)
{
    InputRecorder recorder;
    TestWindow window (recorder);
    int callbacks = 0;
    const juce::VBlankAttachment attachment (&recorder, [&callbacks] { ++callbacks; });

    EXPECT_TRUE (runMessageLoopUntil ([&callbacks] { return callbacks >= 3; }));
}

TEST (GuiHarness, CountsXErrorsInsteadOfDying)
{
    // A window on a server without a window manager draws errors (window-manager atoms the
    // server does not know); without the harness's handler the first would end the process.
    const auto before = countXErrors();
    InputRecorder recorder;
    {
        TestWindow window (recorder);
    }
    EXPECT_GT (countXErrors(), before);
}
