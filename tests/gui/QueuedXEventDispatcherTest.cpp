// Real clicks whose X events Xlib has already read off JUCE's connection while a thread waited
// for a reply: JUCE's OpenGL thread swapping buffers on the same connection, or the message
// thread itself in a repaint or a pointer query. The socket is then empty, so an event loop that
// polls it, as a host's idle callback does, never sees them: without the dispatcher they wait
// for the next event to arrive.

#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "TestWindow.h"
#include "UserInput.h"
#include "XlibEventQueue.h"
#include "compat/QueuedXEventDispatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using namespace std::chrono_literals;

/// Well under what a user notices, and several host idle ticks.
constexpr auto atOnce = 300ms;

/// Counts the presses and releases that reach it.
class ClickRecorder : public juce::Component
{
public:
    ClickRecorder() { setSize (200, 100); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    int presses = 0;
    int releases = 0;
};

/// Moves the pointer over `target`'s centre and lets JUCE handle everything that follows.
void restPointerOn (juce::Component& target, juce::ComponentPeer& peer)
{
    moveMouse (target, target.getLocalBounds().getCentre().toFloat());
    wakeEventQueueOf (peer);
    runMessageLoopUntil ([] { return false; }, 100ms);
}

} // namespace

/// With the OpenGL context attached, or painted in software.
constexpr RoundTripThread roundTripThreads[] = { RoundTripThread::other, RoundTripThread::message };

TEST (QueuedXEventDispatcher, AClickInXlibsQueueWaitsForTheNextEventWithoutIt)
{
    for (const auto thread : roundTripThreads)
    {
        SCOPED_TRACE (thread == RoundTripThread::other ? "round trip on another thread" : "round trip on the message thread");
        ClickRecorder recorder;
        const TestWindow window (recorder);
        restPointerOn (recorder, window.getPeer());

        ASSERT_EQ (clickIntoXlibQueue (thread), "");

        EXPECT_FALSE (runMessageLoopUntil ([&] { return recorder.releases > 0; }, atOnce))
            << "JUCE handled a click that waited in Xlib's queue: the dispatcher may no longer be needed";

        // The click was late, not lost: the next event on the connection brings it.
        wakeEventQueueOf (window.getPeer());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.releases == 1; }, 2s));
        EXPECT_EQ (recorder.presses, 1);
    }
}

TEST (QueuedXEventDispatcher, HandlesAClickInXlibsQueueAtOnce)
{
    ClickRecorder recorder;
    const TestWindow window (recorder);
    restPointerOn (recorder, window.getPeer());
    const QueuedXEventDispatcher dispatcher (recorder);
    int clicks = 0;

    for (const auto thread : roundTripThreads)
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            SCOPED_TRACE (thread == RoundTripThread::other ? "round trip on another thread" : "round trip on the message thread");
            ASSERT_EQ (clickIntoXlibQueue (thread), "");
            ++clicks;

            EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.releases == clicks; }, atOnce));
            EXPECT_EQ (recorder.presses, clicks) << "each press once, apart from its release";
        }
}

class QueuedXEventsInTheEditor : public EditorFixture
{
};

TEST_F (QueuedXEventsInTheEditor, AClickInXlibsQueueReachesItsParameterAtOnceWithOpenGLDrawing)
{
    const auto editor = createEditor();
    const TestWindow window (*editor);
    ASSERT_TRUE (editor->getOpenGLContext().isAttached());
    ASSERT_TRUE (waitUntilDrawn (*editor));

    auto& power = editor->getContent().getBandsTile().getLowPowerButton();
    restPointerOn (power, window.getPeer());

    // Off, then on again.
    for (const bool expected : { false, true })
    {
        SCOPED_TRACE (expected);
        ASSERT_EQ (clickIntoXlibQueue(), "");

        EXPECT_TRUE (runMessageLoopUntil ([&] { return processor->lowBandOnOff->get() == expected; }, atOnce));
    }
}
