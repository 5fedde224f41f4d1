#include "GuiTestEnvironment.h"
#include "PrivateXServer.h"
#include "ScopedTemporaryHome.h"
#include "editor/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>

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

/// The OpenGL driver that Mesa loaded for the tests' windows is unloaded when the X connection
/// closes at shutdown. What it allocated and still holds then looks unreachable, and the leak
/// checker of a sanitized build would report it as leaked by a nameless module, burying any leak
/// of our own. Pinned in memory, the driver's globals stay where the checker can see them.
void keepOpenGLDriversLoaded()
{
    std::ifstream maps ("/proc/self/maps");
    std::set<std::string> pinned;

    for (std::string line; std::getline (maps, line);)
    {
        const auto pathStart = line.find ('/');

        if (pathStart == std::string::npos || line.find ("_dri.so", pathStart) == std::string::npos)
            continue;

        const auto path = line.substr (pathStart);

        if (pinned.insert (path).second)
            ::dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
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
        // The test machines' OpenGL is Mesa's software rasteriser; the windows still draw
        // through it so that the OpenGL path is what the suite exercises.
        Editor::setOpenGLUnderSoftwareRendering (true);

        result = RUN_ALL_TESTS();

        keepOpenGLDriversLoaded();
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

void setModifierKeysOnServer (juce::ModifierKeys keys)
{
    struct ModifierKey
    {
        KeySym symbol;
        int flag;
    };

    static constexpr ModifierKey modifierKeys[] = { { XK_Shift_L, juce::ModifierKeys::shiftModifier },
                                                    { XK_Control_L, juce::ModifierKeys::ctrlModifier },
                                                    { XK_Alt_L, juce::ModifierKeys::altModifier } };
    static int heldFlags = 0;

    for (const auto& key : modifierKeys)
    {
        const bool wanted = keys.testFlags (key.flag);

        if (wanted == ((heldFlags & key.flag) != 0))
            continue;

        XTestFakeKeyEvent (harnessDisplay, XKeysymToKeycode (harnessDisplay, key.symbol), wanted ? True : False, CurrentTime);
        heldFlags = wanted ? (heldFlags | key.flag) : (heldFlags & ~key.flag);
    }

    XSync (harnessDisplay, False);
}

void setMouseButtonOnServer (bool pressed)
{
    XTestFakeButtonEvent (harnessDisplay, Button1, pressed ? True : False, CurrentTime);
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

/// Leaks that a sanitized build's leak checker reports in code that is not ours, read by the
/// checker at exit (unused in other builds):
/// - JUCE 7.0.5's OpenGL context on Linux never frees the visual that glXGetVisualFromFBConfig
///   returns, once per attachment;
/// - Mesa's software OpenGL driver keeps buffers it no longer points to.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n"
           "leak:_dri.so\n";
}

/// Races that ThreadSanitizer reports inside Mesa's software OpenGL driver, which is not
/// instrumented: its own worker threads share its locks and buffers with the render thread
/// that JUCE's OpenGL context runs, out of the sanitizer's sight (unused in other builds).
extern "C" const char* __tsan_default_suppressions()
{
    return "race:_dri.so\n";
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
