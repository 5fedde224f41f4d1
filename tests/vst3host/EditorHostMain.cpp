/*
 * Sets up the editor tests' process and provides helpers for them. runTests builds a temporary
 * home, a private X server, thread-safe Xlib with an error-counting handler, and then the
 * framework, and runs every test inside those scopes. Pointer input and screen reads each open a
 * short-lived X connection of their own, apart from the framework's. Two pieces of state are
 * shared: the atomic X error count, and a pointer to the live temporary home that
 * removeProcessHome reads when a process exits without running destructors.
 */
#include "EditorHostEnvironment.h"
#include "MessageLoop.h"
#include "PrivateXServer.h"
#include "ScopedTemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace
{

std::atomic<int> xErrors { 0 };
// Non-null only while runTests' home exists; removeProcessHome does nothing when it is null.
const ScopedTemporaryHome* processHome = nullptr;

int countXError (Display*, XErrorEvent*)
{
    xErrors.fetch_add (1, std::memory_order_relaxed);
    // The error is counted and the process goes on, where Xlib's default handler would end it.
    return 0;
}

} // namespace

void removeProcessHome()
{
    if (processHome == nullptr)
        return;

    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing on a path that is about to
    // exit.
    std::filesystem::remove_all (processHome->path(), ignored);
}

int countXErrors() noexcept
{
    return xErrors.load (std::memory_order_relaxed);
}

std::unique_ptr<juce::AudioProcessorEditor> showEditorOnScreen (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        return nullptr;

    editor->setTopLeftPosition (topLeft);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopFor (std::chrono::milliseconds (1500));
    return editor;
}

juce::Point<int> onEditor (const juce::AudioProcessorEditor& editor, juce::Point<int> designPoint)
{
    constexpr int designWidth = 912;
    const auto bounds = editor.getScreenBounds();
    // Scale is shown width over design width: a window 1368 pixels wide gives 1.5, so design point
    // (400, 200) lands at the window's top-left plus (600, 300).
    const auto scale = static_cast<float> (bounds.getWidth()) / static_cast<float> (designWidth);
    return bounds.getPosition() + (designPoint.toFloat() * scale).roundToInt();
}

void clickOnScreen (juce::Point<int> screenPoint)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("cannot connect to the test's X server");

    // Screen -1 means the pointer's current screen. The motion is flushed before the press, so the
    // button events arrive at the new position.
    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XFlush (display);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    XCloseDisplay (display);
}

juce::Image captureScreen (juce::Rectangle<int> screenArea)
{
    // Clipping keeps XGetImage inside the screen. An area wholly off the screen yields a
    // transparent 1 x 1 image rather than a zero-sized one.
    const auto area = screenArea.getIntersection ({ PrivateXServer::screenWidth, PrivateXServer::screenHeight });
    juce::Image image (juce::Image::ARGB, std::max (area.getWidth(), 1), std::max (area.getHeight(), 1), true);

    if (area.isEmpty())
        return image;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("cannot connect to the test's X server");

    auto* captured = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                                AllPlanes, ZPixmap);

    if (captured != nullptr)
    {
        // The server has a 24-bit TrueColor screen: red, green and blue in the low 24 bits.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000u | (static_cast<juce::uint32> (XGetPixel (captured, x, y)) & 0x00ffffffu)));

        XDestroyImage (captured);
    }

    // The connection is closed before any failure is thrown, so an exception leaves no connection
    // open.
    XCloseDisplay (display);

    if (captured == nullptr)
        throw std::runtime_error ("XGetImage failed");

    return image;
}

namespace
{

int runTests()
{
    const ScopedTemporaryHome home;
    processHome = &home;
    const PrivateXServer xServer;

    // Both copies of the framework load this same libX11, so these hold for their connections.
    if (XInitThreads() == 0)
        throw std::runtime_error ("XInitThreads failed");

    // The handler is process-wide, so it also covers connections that the framework and the
    // plug-in open later.
    XSetErrorHandler (countXError);

    int result = 1;

    {
        // Scoped so that the framework shuts down before the X server and the home are destroyed
        // in reverse order.
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::cout << "[ X errors ] " << countXErrors() << " reported by the bare X server\n";
    // Cleared before home goes out of scope, so a later removeProcessHome never touches a
    // destroyed object.
    processHome = nullptr;
    return result;
}

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Test discovery at build time only lists the tests: no X server, no framework.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    try
    {
        return runTests();
    }
    catch (const std::exception& error)
    {
        std::cerr << "VST3 editor test host: " << error.what() << '\n';
        return 1;
    }
}
