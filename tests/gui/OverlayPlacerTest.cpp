// The overlay placer: where the overlay goes and how it follows its host, which clicks and
// keys each mode lets through or closes on, the exit (once, deferred, animated), and what is
// left when placement throws, when the host dies first, or when there is nothing to show.

#include "ComponentImage.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <OverlayPlacer.h>
#include <OverlayPlacerContainer.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

using halvex::OverlayPlacer;
using Container = OverlayPlacer::Container;

/// A panel stand-in: a red card that may close itself through its container.
class TestOverlay : public juce::Component,
                    public OverlayPlacer::Overlay
{
public:
    // A solid red fill lets pixel probes tell the overlay apart from the translucent backdrop, as
    // the render test checks at the overlay's centre.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::red);
    }

    // Does nothing unless handlerFinished is set, so only the self-closing overlay in the exit
    // test closes itself when clicked.
    void mouseUp (const juce::MouseEvent&) override
    {
        if (handlerFinished == nullptr)
            return;

        // The container is checked before use. exit(true) then runs from inside this overlay's own
        // mouse handler, which is the case that deferred deletion must survive.
        if (auto* own = container.get())
            own->exit (true);

        // Still here: exit() must not have deleted the container, and this overlay with it.
        *handlerFinished = getParentComponent() != nullptr;
    }

    /// When set, a click closes the overlay through its container and reports here whether
    /// the handler could go on after that.
    bool* handlerFinished = nullptr;
};

/// Records every call of the callbacks.
struct CallbackLog
{
    // Compared before and after a host change to show whether that change asked for coordinates
    // again.
    int coordinatesCalls = 0;
    // The target's local bounds at each call, in call order, so back() is the size seen by the
    // latest placement.
    std::vector<juce::Rectangle<int>> targetSizes;
    // Counts onExit calls. The exit tests expect exactly one per closed container, however often
    // exit is called.
    int exits = 0;
    // Counts shouldExit calls. The mode table expects one only where mode 1 asks.
    int shouldExitCalls = 0;
    // Counts backdrop paints, so a render can prove the painter was used.
    int paints = 0;
};

/// Callbacks that put the overlay in the middle of the target, 200 x 100, and log their calls.
OverlayPlacer::Callbacks centredCallbacks (CallbackLog& log, int mode = 0)
{
    // Every lambda below holds log by reference, so the log must outlive every call of them.
    OverlayPlacer::Callbacks callbacks;
    callbacks.mode = mode;
    callbacks.coordinates = [&log] (const juce::Component& target) {
        ++log.coordinatesCalls;
        log.targetSizes.push_back (target.getLocalBounds());
        // For the 400 x 300 host, withSizeKeepingCentre (200, 100) gives (100, 100, 200, 100).
        // After the host grows to 600 x 400 it gives (200, 150, 200, 100). Space 0 marks the
        // rectangle as target-local.
        return OverlayPlacer::Coordinates { target.getLocalBounds().withSizeKeepingCentre (200, 100), 0 };
    };
    callbacks.onExit = [&log] { ++log.exits; };
    // Fills the whole container with translucent black, which the render test reads back at a
    // pixel outside the overlay.
    callbacks.paintBackground = [&log] (const juce::Component& container, juce::Graphics& g) {
        ++log.paints;
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (container.getLocalBounds());
    };
    return callbacks;
}

/// A host (400 x 300) inside a window, with a button where the backdrop will lie and that
/// counts its clicks and the keys that reach it.
class Host : public juce::Component
{
public:
    // The button spans (10, 10) to (70, 40). The click point (40, 25) lies on it and clear of the
    // overlay centred at (100, 100)–(300, 200), so that click lands on the backdrop over the
    // button.
    Host()
    {
        setSize (400, 300);
        // Without this the host could not hold the focus that the tests give it, and a passed-on
        // key would have nowhere to arrive.
        setWantsKeyboardFocus (true);
        button.setBounds (10, 10, 60, 30);
        button.onClick = [this] { ++buttonClicks; };
        addAndMakeVisible (button);
    }

    // Records each key and claims it by returning true, so a key the container passes on stops
    // here and is counted once.
    bool keyPressed (const juce::KeyPress& key) override
    {
        keysReceived.push_back (key);
        return true;
    }

    juce::TextButton button { "Under" };
    int buttonClicks = 0;
    std::vector<juce::KeyPress> keysReceived;
};

// Returns the first direct child that is a Container, or null. It is used to prove that nothing is
// left over the host after deletion or a failed placement.
Container* containerIn (const juce::Component& host)
{
    for (auto* child : host.getChildren())
        if (auto* container = dynamic_cast<Container*> (child))
            return container;

    return nullptr;
}

} // namespace

// Outer is larger than the host so the host can later be resized and moved inside a parent. Each
// re-placement is counted through the log.
TEST (OverlayPlacer, CoversTheHostPlacesTheOverlayAndFollowsTheHostsMovesAndSizes)
{
    juce::Component outer;
    outer.setSize (700, 500);
    Host host;
    outer.addAndMakeVisible (host);
    TestWindow window (outer);

    CallbackLog log;
    auto overlay = std::make_unique<TestOverlay>();
    // The SafePointer follows the overlay after ownership moves into place() and turns null once
    // the overlay is deleted.
    juce::Component::SafePointer<TestOverlay> overlayWatch (overlay.get());
    // place() returns a handle whose get() turns null once the container has been deleted, as the
    // exit tests show.
    const auto container = OverlayPlacer::place (host, std::move (overlay), centredCallbacks (log));

    ASSERT_NE (container.get(), nullptr);
    EXPECT_EQ (container->getParentComponent(), &host);
    EXPECT_EQ (container->getBounds(), host.getLocalBounds());
    EXPECT_TRUE (container->isAlwaysOnTop());
    // The last child index is the frontmost, so the container sits above the host's button.
    EXPECT_EQ (host.getIndexOfChildComponent (container.get()), host.getNumChildComponents() - 1) << "in front";
    EXPECT_EQ (overlayWatch->getBounds(), juce::Rectangle<int> (100, 100, 200, 100));
    EXPECT_EQ (overlayWatch->container.get(), container.get()) << "the overlay can reach its container";
    EXPECT_EQ (log.coordinatesCalls, 1);

    // Growing the host to 600 x 400 must both stretch the container over it and re-centre the
    // overlay, at x = (600 − 200) / 2 = 200 and y = (400 − 100) / 2 = 150.
    host.setSize (600, 400);
    EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 600, 400)) << "covers the host again";
    EXPECT_EQ (log.targetSizes.back(), juce::Rectangle<int> (0, 0, 600, 400)) << "asked again with the new size";
    EXPECT_EQ (overlayWatch->getBounds(), juce::Rectangle<int> (200, 150, 200, 100));

    const int callsBeforeMove = log.coordinatesCalls;
    // The size stays the same here, so only the move can cause the extra coordinates call.
    host.setTopLeftPosition (50, 40);
    EXPECT_EQ (log.coordinatesCalls, callsBeforeMove + 1) << "a move alone re-places too";

    EXPECT_EQ (log.exits, 0);
    (void) renderComponent (outer);
    EXPECT_GT (log.paints, 0) << "the backdrop painter draws the backdrop";

    // The deferred deletion has to run before the stack-allocated host and window go out of scope.
    container->exit (true);
    dispatchPendingMessages();
}

TEST (OverlayPlacer, ConvertsScreenCoordinatesAndTakesAnyOtherSpaceAsTheTargets)
{
    struct Case
    {
        int space;
        juce::Rectangle<int> expected;
    };

    juce::Component outer;
    outer.setSize (500, 400);
    Host host;
    host.setTopLeftPosition (30, 20);
    outer.addAndMakeVisible (host);
    TestWindow window (outer, juce::Colours::black, { 60, 50 });

    // Space 0 and the unknown space 7 are both read as target-local. Space 1 is given a screen
    // rectangle that the placer must convert back, so all three end at (5, 6, 70, 80). The host
    // offset (30, 20) and the window position {60, 50} make local and screen differ, so a missed
    // conversion would show.
    for (const auto& c : { Case { 0, { 5, 6, 70, 80 } }, Case { 1, { 5, 6, 70, 80 } }, Case { 7, { 5, 6, 70, 80 } } })
    {
        OverlayPlacer::Callbacks callbacks;
        callbacks.coordinates = [&c] (const juce::Component& target) {
            const juce::Rectangle<int> local { 5, 6, 70, 80 };
            // Only for space 1 does the lambda convert to screen coordinates itself, and the
            // expected bounds stay local.
            return OverlayPlacer::Coordinates { c.space == 1 ? target.localAreaToGlobal (local) : local, c.space };
        };

        const auto container = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
        ASSERT_NE (container.get(), nullptr);
        EXPECT_EQ (container->getOverlay()->getBounds(), c.expected) << "space " << c.space;
        container->exit (true);
        dispatchPendingMessages();
    }
}

TEST (OverlayPlacer, EachModeLetsThroughOrClosesOnExactlyTheClicksAndKeysItShould)
{
    enum class Input
    {
        clickOnBackdropOverTheButton,
        clickOnOverlay,
        escape,
        shiftEscape,
        otherKey
    };

    enum class ShouldExit
    {
        unset,
        answersTrue,
        answersFalse
    };

    struct Case
    {
        int mode;
        ShouldExit shouldExit;
        Input input;
        bool expectClosed;
        bool expectButtonClicked;
        bool expectKeyAtHost;
        const char* why;
    };

    // In short: mode 0 passes clicks and keys through, mode 1 closes on a backdrop release or on
    // Escape unless shouldExit refuses, and mode 2 swallows backdrop clicks but passes keys on.
    const std::vector<Case> cases {
        { 0, ShouldExit::unset, Input::clickOnBackdropOverTheButton, false, true, false, "mode 0: the click reaches the control under the backdrop" },
        { 0, ShouldExit::unset, Input::escape, false, false, true, "mode 0: Escape is passed on" },
        { 0, ShouldExit::answersTrue, Input::escape, false, false, true, "mode 0 never asks shouldExit" },
        { 1, ShouldExit::unset, Input::clickOnBackdropOverTheButton, true, false, false, "mode 1: a release on the backdrop closes" },
        { 1, ShouldExit::unset, Input::clickOnOverlay, false, false, false, "mode 1: a click on the overlay is the overlay's" },
        { 1, ShouldExit::unset, Input::escape, true, false, false, "mode 1: Escape closes" },
        { 1, ShouldExit::unset, Input::shiftEscape, false, false, true, "mode 1: Shift+Escape is passed on" },
        { 1, ShouldExit::unset, Input::otherKey, false, false, true, "mode 1: another key is passed on" },
        { 1, ShouldExit::answersFalse, Input::clickOnBackdropOverTheButton, false, false, false, "mode 1: shouldExit can keep it open" },
        { 1, ShouldExit::answersFalse, Input::escape, false, false, true, "mode 1: a key shouldExit refuses is passed on" },
        { 1, ShouldExit::answersTrue, Input::otherKey, true, false, false, "mode 1: shouldExit decides for any key" },
        { 2, ShouldExit::answersTrue, Input::clickOnBackdropOverTheButton, false, false, false, "mode 2: the backdrop takes the click" },
        { 2, ShouldExit::unset, Input::escape, false, false, true, "mode 2: Escape is passed on" },
    };

    for (const auto& c : cases)
    {
        Host host;
        TestWindow window (host);
        // The host holds the focus first, so the check below shows that grabKeyboardFocus moved it
        // to the container.
        ASSERT_TRUE (window.giveKeyboardFocusTo (host));

        CallbackLog log;
        auto callbacks = centredCallbacks (log, c.mode);
        callbacks.grabKeyboardFocus = true;

        if (c.shouldExit != ShouldExit::unset)
            callbacks.shouldExit = [&log, answer = c.shouldExit == ShouldExit::answersTrue] (const juce::MouseEvent* mouse, const juce::KeyPress* key) {
                ++log.shouldExitCalls;
                EXPECT_NE (mouse == nullptr, key == nullptr) << "exactly one of the two";
                return answer;
            };

        const auto container = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
        ASSERT_NE (container.get(), nullptr);
        EXPECT_TRUE (container->hasKeyboardFocus (false)) << c.why << ": it took the focus";

        switch (c.input)
        {
            case Input::clickOnBackdropOverTheButton: click (host, { 40.0f, 25.0f }); break;
            // (200, 150) is the centre of the 200 x 100 overlay, so the click belongs to the
            // overlay, not the backdrop.
            case Input::clickOnOverlay: click (host, { 200.0f, 150.0f }); break;
            case Input::escape: pressKey (host, juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Input::shiftEscape: pressKey (host, juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)); break;
            case Input::otherKey: pressKey (host, juce::KeyPress ('x')); break;
        }

        // Any deletion posted by exit runs now, so container.get() below reflects whether the
        // input closed it.
        dispatchPendingMessages();

        EXPECT_EQ (container.get() == nullptr, c.expectClosed) << c.why;
        EXPECT_EQ (log.exits, c.expectClosed ? 1 : 0) << c.why;
        EXPECT_EQ (host.buttonClicks, c.expectButtonClicked ? 1 : 0) << c.why;
        EXPECT_EQ (host.keysReceived.size(), c.expectKeyAtHost ? 1u : 0u) << c.why;

        // For example, the mode 0 row that answers true on Escape expects zero calls, while the
        // mode 1 row on another key expects one.
        const bool asksShouldExit = c.shouldExit != ShouldExit::unset && c.mode == 1 && c.input != Input::clickOnOverlay;
        EXPECT_EQ (log.shouldExitCalls, asksShouldExit ? 1 : 0) << c.why;

        // A container still open is closed and then deleted on the next turn, before the
        // loop-local Host it covers is destroyed.
        if (auto* open = container.get())
            open->exit (true);

        dispatchPendingMessages();
    }
}

TEST (OverlayPlacer, ExitCallsOnExitOnceAndDeletesOnTheNextLoopTurnNeverInsideTheCall)
{
    Host host;
    TestWindow window (host);

    CallbackLog log;
    auto overlay = std::make_unique<TestOverlay>();
    juce::Component::SafePointer<TestOverlay> overlayWatch (overlay.get());
    const auto container = OverlayPlacer::place (host, std::move (overlay), centredCallbacks (log));

    // The second call must be a no-op for onExit, and neither call may delete anything
    // synchronously.
    container->exit (true);
    container->exit (true);
    EXPECT_EQ (log.exits, 1) << "onExit once, however often exit is called";
    EXPECT_NE (container.get(), nullptr) << "nothing deleted inside exit";
    EXPECT_NE (overlayWatch.getComponent(), nullptr);

    // A single message-loop turn removes the container and the overlay it owns.
    dispatchPendingMessages();
    EXPECT_EQ (container.get(), nullptr) << "gone after the next loop turn";
    EXPECT_EQ (overlayWatch.getComponent(), nullptr) << "the overlay with it";
    EXPECT_EQ (containerIn (host), nullptr);
    EXPECT_EQ (log.exits, 1);

    // An overlay closing itself from its own click handler outlives the handler.
    bool handlerFinished = false;
    // This overlay calls exit from within its own mouseUp. If exit deleted synchronously, the
    // handler's object would be destroyed mid-call and handlerFinished would never become true.
    auto selfClosing = std::make_unique<TestOverlay>();
    selfClosing->handlerFinished = &handlerFinished;
    const auto second = OverlayPlacer::place (host, std::move (selfClosing), centredCallbacks (log));
    click (host, { 200.0f, 150.0f });
    dispatchPendingMessages();
    EXPECT_TRUE (handlerFinished);
    EXPECT_EQ (second.get(), nullptr);
    // The log is shared with the first container, so 2 means one exit each.
    EXPECT_EQ (log.exits, 2);
}

TEST (OverlayPlacer, AnExitAnimationRunsBeforeTheContainerGoes)
{
    Host host;
    TestWindow window (host);

    CallbackLog log;
    const auto container = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), centredCallbacks (log));
    ASSERT_NE (container.get(), nullptr);
    // With a fade to alpha 0 over 200 ms set before exit, deletion waits for the animation instead
    // of the next turn.
    container->exitAnimation.alpha = 0.0f;
    container->exitAnimation.durationMs = 200;

    container->exit (true);
    container->exit (true);
    EXPECT_EQ (log.exits, 1);

    // One turn is not enough while the fade runs; runMessageLoopUntil keeps turning until the
    // handle is null.
    dispatchPendingMessages();
    EXPECT_NE (container.get(), nullptr) << "still fading";
    EXPECT_TRUE (runMessageLoopUntil ([&container] { return container.get() == nullptr; })) << "deleted once the animation ended";
    EXPECT_EQ (log.exits, 1);
}

TEST (OverlayPlacer, APlacementThatThrowsLeavesNothingOverTheHost)
{
    struct Case
    {
        std::function<OverlayPlacer::Coordinates (const juce::Component&)> coordinates;
        const char* why;
    };

    // An empty std::function throws std::bad_function_call when called, so both rows make place()
    // throw from the coordinates step.
    const std::vector<Case> cases {
        { {}, "no coordinates function" },
        { [] (const juce::Component&) -> OverlayPlacer::Coordinates { throw std::runtime_error ("cannot place"); }, "a function that throws" },
    };

    for (const auto& c : cases)
    {
        Host host;
        TestWindow window (host);

        auto overlay = std::make_unique<TestOverlay>();
        juce::Component::SafePointer<TestOverlay> overlayWatch (overlay.get());
        int exits = 0;
        OverlayPlacer::Callbacks callbacks;
        // If a mode 2 backdrop were left behind it would swallow the click below, so the click
        // reaching the button proves nothing remains.
        callbacks.mode = 2; // a backdrop that would swallow every click
        callbacks.coordinates = c.coordinates;
        callbacks.onExit = [&exits] { ++exits; };

        // The overlay was moved into place(), so it must be deleted on the throw, never shown, and
        // onExit never called.
        EXPECT_ANY_THROW (OverlayPlacer::place (host, std::move (overlay), callbacks)) << c.why;
        EXPECT_EQ (containerIn (host), nullptr) << c.why << ": nothing left over the host";
        EXPECT_EQ (overlayWatch.getComponent(), nullptr) << c.why << ": the overlay deleted";

        click (host, { 40.0f, 25.0f });
        EXPECT_EQ (host.buttonClicks, 1) << c.why << ": the host takes clicks again";
        dispatchPendingMessages();
        EXPECT_EQ (exits, 0) << c.why << ": it was never shown";
    }

    // Still on an empty function, for the record of which exception it is.
    Host host;
    // Callbacks{} leaves coordinates empty, so the exception type comes from std::function itself.
    EXPECT_THROW (OverlayPlacer::place (host, std::make_unique<TestOverlay>(), OverlayPlacer::Callbacks {}), std::bad_function_call);
}

TEST (OverlayPlacer, AReplacementThatThrowsClosesTheOverlayWithoutUnwindingTheHost)
{
    Host host;
    TestWindow window (host);

    int calls = 0;
    int exits = 0;
    OverlayPlacer::Callbacks callbacks;
    // The first call succeeds with reduced (50), giving (50, 50, 300, 200) on 400 x 300. Every
    // later call throws until calls is reset.
    callbacks.coordinates = [&calls] (const juce::Component& target) {
        if (++calls > 1)
            throw std::runtime_error ("cannot place");

        return OverlayPlacer::Coordinates { target.getLocalBounds().reduced (50), 0 };
    };
    callbacks.onExit = [&exits] { ++exits; };

    const auto container = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
    ASSERT_NE (container.get(), nullptr);

    // The resize triggers a re-placement that throws. The throw stays inside, onExit runs at once,
    // and deletion waits for the next turn.
    EXPECT_NO_THROW (host.setSize (500, 350));
    EXPECT_EQ (exits, 1);
    dispatchPendingMessages();
    EXPECT_EQ (container.get(), nullptr);
    EXPECT_EQ (containerIn (host), nullptr);

    // Called directly, the failure is the caller's to see.
    calls = 0;
    const auto second = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
    ASSERT_NE (second.get(), nullptr);
    EXPECT_THROW (second->updateOverlayBounds(), std::runtime_error);
    dispatchPendingMessages();
    EXPECT_EQ (second.get(), nullptr) << "and the overlay closes all the same";
}

TEST (OverlayPlacer, GoesAtOnceAndQuietlyWhenItsHostIsDeleted)
{
    // With exitFirst, a deferred deletion is already posted when the host dies, and the later
    // dispatch must find nothing to act on.
    for (const bool exitFirst : { false, true })
    {
        juce::Component outer;
        outer.setSize (500, 400);
        auto host = std::make_unique<Host>();
        outer.addAndMakeVisible (*host);
        TestWindow window (outer);

        CallbackLog log;
        auto overlay = std::make_unique<TestOverlay>();
        juce::Component::SafePointer<TestOverlay> overlayWatch (overlay.get());
        auto callbacks = centredCallbacks (log);
        // A shouldExit that always answers true would close on any input, so a zero count shows
        // that destroying the host asked it nothing.
        callbacks.shouldExit = [&log] (const juce::MouseEvent*, const juce::KeyPress*) {
            ++log.shouldExitCalls;
            return true;
        };
        const auto container = OverlayPlacer::place (*host, std::move (overlay), callbacks);
        ASSERT_NE (container.get(), nullptr);

        if (exitFirst)
            container->exit (true);

        // A copy of the counts, so that calls made while the host is destroyed would show as a
        // difference.
        const auto before = log;
        // The container is the host's child and must go with it now, not wait for a posted
        // deletion.
        host.reset();

        EXPECT_EQ (container.get(), nullptr) << "deleted with its host, not left behind detached";
        EXPECT_EQ (overlayWatch.getComponent(), nullptr);
        EXPECT_EQ (log.exits, before.exits) << "no callback into whatever dies with the host";
        EXPECT_EQ (log.coordinatesCalls, before.coordinatesCalls);
        EXPECT_EQ (log.shouldExitCalls, 0);

        dispatchPendingMessages(); // a deletion posted by exit finds nothing
        // onExit runs only from the explicit exit, never from the host's destruction.
        EXPECT_EQ (log.exits, exitFirst ? 1 : 0);
    }
}

TEST (OverlayPlacer, ShowsNothingAndDeletesTheOverlayWhenThereIsNoHost)
{
    // A window without a content component: nothing to lay the overlay over, and the overlay,
    // handed over by value, cannot stay with the caller.
    juce::ResizableWindow emptyWindow ("empty", false);
    auto overlay = std::make_unique<TestOverlay>();
    juce::Component::SafePointer<TestOverlay> overlayWatch (overlay.get());
    CallbackLog log;

    // Without a content component there is no host. place() returns a null handle, deletes the
    // overlay it was given, and never asks for coordinates.
    const auto container = OverlayPlacer::place (emptyWindow, std::move (overlay), centredCallbacks (log));
    EXPECT_EQ (container.get(), nullptr);
    EXPECT_EQ (overlayWatch.getComponent(), nullptr);
    EXPECT_EQ (log.coordinatesCalls, 0);

    EXPECT_EQ (OverlayPlacer::place (emptyWindow, nullptr, centredCallbacks (log)).get(), nullptr) << "no overlay";

    // With a content component, that component hosts the overlay.
    Host content;
    juce::ResizableWindow window ("with content", false);
    // Once the window has content, placing on the window puts the container inside that content
    // component instead.
    window.setContentNonOwned (&content, true);
    const auto placed = OverlayPlacer::place (window, std::make_unique<TestOverlay>(), centredCallbacks (log));
    ASSERT_NE (placed.get(), nullptr);
    EXPECT_EQ (placed->getParentComponent(), &content);
    placed->exit (true);
    dispatchPendingMessages();
}

TEST (OverlayPlacer, TakesTheFocusOnlyWhenAskedAndPaintsOnlyWhatItIsGiven)
{
    for (const bool grab : { false, true })
    {
        Host host;
        TestWindow window (host);
        ASSERT_TRUE (window.giveKeyboardFocusTo (host));

        CallbackLog log;
        auto callbacks = centredCallbacks (log);
        callbacks.grabKeyboardFocus = grab;
        const auto container = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
        // With grab false the host keeps the focus it was given, as the next check shows.
        EXPECT_EQ (container->hasKeyboardFocus (false), grab);
        EXPECT_EQ (host.hasKeyboardFocus (false), ! grab);
        container->exit (true);
        dispatchPendingMessages();
    }

    Host host;
    CallbackLog log;
    auto callbacks = centredCallbacks (log);
    // This host is not on screen; renderComponent draws the container directly, at the container's
    // own coordinates.
    const auto dimmed = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
    auto image = renderComponent (*dimmed);
    // (5, 5) lies outside the overlay, so only the backdrop painter's fill is there, allowing a
    // tolerance of 1.
    EXPECT_TRUE (pixelIsNear (image, 5, 5, juce::Colour (0x80000000), 1)) << "the backdrop painter's colour";
    EXPECT_TRUE (pixelIsNear (image, 200, 150, juce::Colours::red)) << "the overlay over it";
    // Deletion of this container is left to the final dispatch, which also removes the second one.
    dimmed->exit (true);

    // With no painter the backdrop draws nothing, so the pixel must be exactly transparent, with
    // tolerance 0.
    callbacks.paintBackground = nullptr;
    const auto plain = OverlayPlacer::place (host, std::make_unique<TestOverlay>(), callbacks);
    image = renderComponent (*plain);
    EXPECT_TRUE (pixelIsNear (image, 5, 5, juce::Colours::transparentBlack, 0)) << "no painter: nothing painted";
    plain->exit (true);
    dispatchPendingMessages();
}
