#include "GuiTestEnvironment.h"
#include "PrivateXServer.h"
#include "ScopedTemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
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

void wakeEventQueueOf (juce::ComponentPeer& peer)
{
    static const Atom wakeAtom = XInternAtom (harnessDisplay, "QUORAL_TEST_WAKE", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle()));
    event.xclient.message_type = wakeAtom;
    event.xclient.format = 32;

    XSendEvent (harnessDisplay, event.xclient.window, False, NoEventMask, &event);
    XSync (harnessDisplay, False);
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
