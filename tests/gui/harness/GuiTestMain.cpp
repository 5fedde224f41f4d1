#include "GuiTestEnvironment.h"
#include "PrivateXServer.h"
#include "ScopedTemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <stdexcept>

namespace
{

std::atomic<int> xErrors { 0 };
std::shared_ptr<QuoralLookAndFeel> lookAndFeelShare;
Display* harnessDisplay = nullptr;

int countXError (Display*, XErrorEvent*)
{
    xErrors.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

void prepareXlib()
{
    // JUCE loads the same libX11 at run time, so these settings hold for its connection too.
    if (XInitThreads() == 0)
        throw std::runtime_error ("XInitThreads failed");

    XSetErrorHandler (countXError);

    harnessDisplay = XOpenDisplay (nullptr);

    if (harnessDisplay == nullptr)
        throw std::runtime_error ("cannot connect to the test's X server");

    warpMousePointer ({ PrivateXServer::screenWidth - 1, PrivateXServer::screenHeight - 1 });
}

void closeXlibConnection()
{
    XCloseDisplay (harnessDisplay);
    harnessDisplay = nullptr;
}

void installLookAndFeel()
{
    lookAndFeelShare = QuoralLookAndFeel::getSharedInstance();
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeelShare.get());

    // Typefaces resolved meanwhile (through another default) would otherwise stay cached.
    juce::Typeface::clearTypefaceCache();
}

void uninstallLookAndFeel()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lookAndFeelShare.reset();
}

int runTests()
{
    const ScopedTemporaryHome home;
    const PrivateXServer xServer;
    prepareXlib();
    int result = 1;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        installLookAndFeel();

        result = RUN_ALL_TESTS();

        uninstallLookAndFeel();
    }

    closeXlibConnection();
    return result;
}

} // namespace

void warpMousePointer (juce::Point<int> screenPosition)
{
    XWarpPointer (harnessDisplay, None, DefaultRootWindow (harnessDisplay), 0, 0, 0, 0,
                  screenPosition.x, screenPosition.y);
    XSync (harnessDisplay, False);
}

juce::Image captureScreen (juce::Rectangle<int> screenArea)
{
    const auto area = screenArea.getIntersection ({ PrivateXServer::screenWidth, PrivateXServer::screenHeight });
    juce::Image image (juce::Image::ARGB, std::max (area.getWidth(), 1), std::max (area.getHeight(), 1), true);

    if (area.isEmpty())
        return image;

    XSync (harnessDisplay, False);
    auto* captured = XGetImage (harnessDisplay, DefaultRootWindow (harnessDisplay), area.getX(), area.getY(),
                                static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                                AllPlanes, ZPixmap);

    if (captured == nullptr)
        throw std::runtime_error ("XGetImage failed");

    // The harness's server has a 24-bit TrueColor screen: red, green and blue in the low 24 bits.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = static_cast<juce::uint32> (XGetPixel (captured, x, y));
            image.setPixelAt (x, y, juce::Colour (0xff000000u | (pixel & 0x00ffffffu)));
        }

    XDestroyImage (captured);
    return image;
}

int countXErrors() noexcept
{
    return xErrors.load (std::memory_order_relaxed);
}

std::shared_ptr<QuoralLookAndFeel> harnessLookAndFeel()
{
    return lookAndFeelShare;
}

ScopedHarnessLookAndFeelRelease::ScopedHarnessLookAndFeelRelease()
{
    uninstallLookAndFeel();
}

ScopedHarnessLookAndFeelRelease::~ScopedHarnessLookAndFeelRelease()
{
    installLookAndFeel();
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Test discovery at build time only lists the tests: no X server, no JUCE.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    try
    {
        return runTests();
    }
    catch (const std::exception& error)
    {
        std::cerr << "GUI test harness: " << error.what() << '\n';
        return 1;
    }
}
