// The editor window: how the processor creates it, its size rules and "LastHeight", the
// double click on the word mark, the corner grip, and the OpenGL context in real windows.

#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "HandDrivenAnimationClock.h"
#include "LiveAudio.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PrivateXServer.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <OverlayPlacerContainer.h>
#include <Palette.h>
#include <editor/OpenGLRendererProbe.h>
#include <editor/WindowPlacementWatcher.h>
#include <editor/WorkAreaConstrainer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace
{

using EditorWindow = EditorFixture;

/// The uniform scale of a component's transform; nullopt when it is not a plain scale.
std::optional<float> uniformScaleOf (const juce::Component& component)
{
    const auto t = component.getTransform();

    if (t.mat01 != 0.0f || t.mat02 != 0.0f || t.mat10 != 0.0f || t.mat12 != 0.0f || t.mat00 != t.mat11)
        return std::nullopt;

    return t.mat00;
}

} // namespace

TEST_F (EditorWindow, CreationAppendsTheEditorChildAndSharesOneLookAndFeel)
{
    ASSERT_FALSE (editorState().isValid()) << "a new instance has no editor child";

    auto editor = createEditor();
    const auto child = editorState();
    ASSERT_TRUE (child.isValid()) << "opening the window appends an empty one";
    EXPECT_EQ (child.getParent(), processor->parameters.state);

    auto* installed = dynamic_cast<QuoralLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (installed, harnessLookAndFeel().get()) << "the one shared instance is the desktop's default";
    EXPECT_EQ (&editor->getLookAndFeel(), installed);

    // Another instance's editor, and a reopened window of the first, share it and the child.
    Processor otherProcessor;
    const std::unique_ptr<juce::AudioProcessorEditor> otherEditor (otherProcessor.createEditor());
    EXPECT_EQ (&otherEditor->getLookAndFeel(), installed);

    editor.reset();
    editor = createEditor();
    EXPECT_EQ (editorState(), child) << "the same child object, not a second one";
    EXPECT_EQ (processor->parameters.state.getNumChildren(), 1 + processor->getParameters().size());
}

TEST_F (EditorWindow, TheFirstEditorMakesItsLookAndFeelTheDefaultAndDropsTypefacesResolvedBefore)
{
    const ScopedHarnessLookAndFeelRelease release;

    // Text measured while JUCE's own look-and-feel is the default caches a fallback face for the name.
    const juce::Font bodyFont ("Nunito Sans", 18.0f, juce::Font::plain);
    const auto fallback = bodyFont.getTypefacePtr();
    ASSERT_NE (fallback, nullptr);

    auto editor = createEditor();
    auto* installed = dynamic_cast<QuoralLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (installed, nullptr);

    const juce::Font measuredNow ("Nunito Sans", 18.0f, juce::Font::plain);
    EXPECT_EQ (measuredNow.getTypefacePtr(), installed->getTypefaceInSlot (TypefaceSlot::nunitoSansRegular));
    EXPECT_NE (measuredNow.getTypefacePtr(), fallback);
}

TEST_F (EditorWindow, SizeRulesFromAFreshEditor)
{
    struct Case
    {
        const char* name;
        juce::var lastHeight; // void: none stored
        std::optional<int> customDefaultHeight;
        juce::Rectangle<int> size;
        juce::Rectangle<int> contentBounds;
        juce::Rectangle<int> resizerBounds;
    };

    const std::vector<Case> cases {
        { "nothing stored: the design size", {}, std::nullopt, { 912, 600 }, { 912, 600 }, { 887, 575, 25, 25 } },
        { "stored 700: scaled by 7/6, grip 25 * 7/6 rounded up", 700, std::nullopt, { 1064, 700 }, { 912, 600 }, { 1034, 670, 30, 30 } },
        { "custom default 480: 729.6 truncated is the minimum", {}, 480, { 729, 480 }, { 912, 600 }, { 709, 460, 20, 20 } },
        { "a stored height wins over the custom default", 700, 480, { 1064, 700 }, { 912, 600 }, { 1034, 670, 30, 30 } },
        { "stored 300 is raised to the minimum", 300, std::nullopt, { 729, 480 }, { 912, 600 }, { 709, 460, 20, 20 } },
        { "486: the content's float bounds land just above 912 x 600", 486, std::nullopt, { 738, 486 }, { 912, 601 }, { 717, 465, 21, 21 } },
        { "a double is truncated", 700.9, std::nullopt, { 1064, 700 }, { 912, 600 }, { 1034, 670, 30, 30 } },
        { "a text is read as a number", "700", std::nullopt, { 1064, 700 }, { 912, 600 }, { 1034, 670, 30, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<Processor>();
        processor->model.customDefaultEditorHeight = c.customDefaultHeight;

        if (! c.lastHeight.isVoid())
            processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, c.lastHeight, nullptr);

        const auto editor = createEditor();
        EXPECT_EQ (editor->getBounds(), c.size);
        EXPECT_EQ (editor->getContent().getBounds(), c.contentBounds);
        EXPECT_EQ (uniformScaleOf (editor->getContent()), std::optional<float> (static_cast<float> (c.size.getHeight()) / 600.0f));
        EXPECT_EQ (editor->getResizer().getBounds(), c.resizerBounds);
        EXPECT_TRUE (editorState()[StateIds::lastHeight].isInt()) << "every layout stores the height as an int";
        EXPECT_EQ (static_cast<int> (editorState()[StateIds::lastHeight]), c.size.getHeight());
        EXPECT_EQ (editor->getResizer().getAlpha(), 0.0f) << "the grip starts invisible";
    }
}

// The test's X server has one screen of 1280 x 1024 without panels: its work area.
TEST_F (EditorWindow, NeverOpensOrGrowsPastTheWorkAreaOfItsScreen)
{
    constexpr int screenWidth = PrivateXServer::screenWidth;
    constexpr int screenHeight = PrivateXServer::screenHeight;

    // A project saved with a height no screen here shows: the largest window of the ratio
    // (1280 / 1.52 = 842.1 high; JUCE rounds the ratio's height of 1279 to 841).
    processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, 5000, nullptr);
    auto editor = createEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1279, 841));
    EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (5000)) << "kept for a larger screen";

    // Dragged far past the screen's corner: the window's corner stops inside the screen.
    editor = createEditor();
    {
        const TestWindow window (*editor);
        ASSERT_EQ (editor->getScreenBounds(), juce::Rectangle<int> (20, 20, 1258, 828)) << "limited again where the window is shown";
        editor->setSize (912, 600);
        auto& grip = editor->getResizer();
        const auto gripCentre = grip.getLocalBounds().getCentre().toFloat();

        drag (grip, gripCentre, gripCentre + juce::Point<float> (1000.0f, 1000.0f));
        const auto onScreen = editor->getScreenBounds();
        EXPECT_TRUE (juce::Rectangle<int> (screenWidth, screenHeight).contains (onScreen)) << onScreen.toString();
        EXPECT_GE (onScreen.getRight(), screenWidth - 3) << "as wide as the screen allows (the width decides here)";
        EXPECT_NEAR (onScreen.getWidth(), onScreen.getHeight() * 1.52, 1.0) << "the ratio kept";
        EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (onScreen.getHeight())) << "a dragged size is stored";

        // Restored while the window is open: limited the same way, and kept.
        editorState().setProperty (StateIds::lastHeight, 3000, nullptr);
        EXPECT_TRUE (juce::Rectangle<int> (screenWidth, screenHeight).contains (editor->getScreenBounds()));
        EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (3000));

        moveMouseOutOfWindow (*editor);
    }
}

namespace
{

/// Counts the size changes of a component.
class ResizeCounter : private juce::ComponentListener
{
public:
    explicit ResizeCounter (juce::Component& componentToCount)
        : component (componentToCount)
    {
        component.addComponentListener (this);
    }

    ~ResizeCounter() override { component.removeComponentListener (this); }

    int count = 0;

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { count += wasResized ? 1 : 0; }

    juce::Component& component;
};

juce::Point<int> sizeOf (const juce::Component& component)
{
    return { component.getWidth(), component.getHeight() };
}

} // namespace

// Hosts make the window first and place it afterwards where they please (under their own menu
// bar, say), and a window moved later may land where its size no longer fits, or fits again.
// The screen is the test server's 1280 x 1024.
TEST_F (EditorWindow, PlacedOrMovedTheWindowFitsTheScreenFromWhereItIs)
{
    struct Step
    {
        const char* what;
        juce::Point<int> windowAt; // the top-left corner of the window that holds the editor
        std::optional<juce::Point<int>> hostSize; // a size the host then gives the editor itself
        juce::Point<int> expectedSize;
    };

    struct Case
    {
        const char* name;
        int storedHeight;
        std::vector<Step> steps; // the first shows the window, the others move it
    };

    const std::vector<Case> cases {
        { "stored 1300, taller than the screen",
          1300,
          { { "shown at the top: as large as the width allows", { 0, 0 }, std::nullopt, { 1279, 841 } },
            { "moved down by the host after it showed it: the bottom edge at the screen's", { 0, 300 }, std::nullopt, { 1100, 724 } },
            { "given its first size back by a host that keeps its window at it", { 0, 300 }, juce::Point<int> (1279, 841), { 1100, 724 } },
            { "moved up and right: the width decides again", { 20, 20 }, std::nullopt, { 1258, 828 } } } },
        { "stored 700, shown where it does not fit",
          700,
          { { "shown low on the screen", { 0, 500 }, std::nullopt, { 796, 524 } },
            { "moved to where it fits: the stored size again", { 20, 20 }, std::nullopt, { 1064, 700 } } } },
    };

    const juce::Rectangle<int> screen (PrivateXServer::screenWidth, PrivateXServer::screenHeight);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<Processor>();
        processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, c.storedHeight, nullptr);
        auto editor = createEditor();
        std::optional<TestWindow> window;

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.what);

            if (! window.has_value())
                window.emplace (*editor, juce::Colours::black, step.windowAt);
            else
                window->getTopLevelComponent().setTopLeftPosition (step.windowAt);

            if (step.hostSize.has_value())
                editor->setSize (step.hostSize->x, step.hostSize->y);

            EXPECT_TRUE (runMessageLoopUntil ([&] { return sizeOf (*editor) == step.expectedSize; }, std::chrono::seconds (3)))
                << sizeOf (*editor).toString();
            EXPECT_TRUE (screen.contains (editor->getScreenBounds())) << editor->getScreenBounds().toString();
            EXPECT_NEAR (editor->getWidth(), editor->getHeight() * 1.52, 1.0) << "the ratio kept";
            EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (c.storedHeight)) << "the stored height kept";
        }

        const ResizeCounter resizes (*editor);
        runMessageLoopFor (std::chrono::milliseconds (3 * WindowPlacementWatcher::lookIntervalMs));
        EXPECT_EQ (resizes.count, 0) << "settled: nothing follows";
    }
}

namespace
{

/// A window of a host's own at `topLeft` on the screen, which a plug-in window is embedded in,
/// as LV2 and VST3 hosts on Linux embed it: the plug-in window is a child of this native window.
class HostWindow final : public juce::Component
{
public:
    explicit HostWindow (juce::Point<int> topLeft)
    {
        setOpaque (true);
        setBounds ({ topLeft, topLeft + juce::Point<int> (Editor::designWidth, Editor::designHeight) });
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    /// Embeds `plugInWindow` at the top left of this window.
    void embed (juce::Component& plugInWindow)
    {
        plugInWindow.setTopLeftPosition (0, 0);
        plugInWindow.addToDesktop (0, getWindowHandle());
        plugInWindow.setVisible (true);
    }
};

} // namespace

// Two instances' windows embedded in two host windows: each fits the screen from its own place.
// JUCE 7.0.5 keeps one host-window position for all the embedded windows of a process, the one
// it measured last (on the pointer's entry, for one): asked of JUCE, each window would be fitted
// from where that one is.
TEST_F (EditorWindow, TwoEmbeddedWindowsEachFitTheScreenFromTheirOwnPlace)
{
    auto otherProcessor = std::make_unique<Processor>();
    auto* other = dynamic_cast<Editor*> (otherProcessor->createEditor());
    ASSERT_NE (other, nullptr);
    const std::unique_ptr<Editor> lowerEditor (other);
    auto upperEditor = createEditor();

    HostWindow upperHost ({ 0, 0 });
    HostWindow lowerHost ({ 300, 500 });
    upperHost.embed (*upperEditor);
    lowerHost.embed (*lowerEditor);
    runMessageLoopFor (std::chrono::milliseconds (300));

    // The pointer enters the lower window, and rests there.
    moveMouse (*lowerEditor, { 100.0f, 100.0f });
    runMessageLoopFor (std::chrono::milliseconds (4 * WindowPlacementWatcher::lookIntervalMs));

    EXPECT_EQ (sizeOf (*upperEditor), juce::Point<int> (912, 600)) << "the upper window fitted from the lower one's place";
    EXPECT_EQ (sizeOf (*lowerEditor), juce::Point<int> (796, 524)) << "the lower window, which fits the screen only smaller, fitted from the upper one's place";

    lowerEditor->removeFromDesktop();
    upperEditor->removeFromDesktop();
}

TEST_F (EditorWindow, AWindowBeingDraggedIsLeftAloneUntilLetGo)
{
    processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, 700, nullptr);
    auto editor = createEditor();
    TestWindow window (*editor, juce::Colours::black, { 20, 20 });
    ASSERT_EQ (sizeOf (*editor), juce::Point<int> (1064, 700));

    // The pointer rests in the screen's corner, outside the window, as on a title bar.
    warpMousePointer ({ PrivateXServer::screenWidth - 1, PrivateXServer::screenHeight - 1 });
    setMouseButtonOnServer (true);
    window.getTopLevelComponent().setTopLeftPosition (0, 500);
    runMessageLoopFor (std::chrono::milliseconds (4 * WindowPlacementWatcher::lookIntervalMs));
    EXPECT_EQ (sizeOf (*editor), juce::Point<int> (1064, 700)) << "while the button is held";

    setMouseButtonOnServer (false);
    EXPECT_TRUE (runMessageLoopUntil ([&editor] { return sizeOf (*editor) == juce::Point<int> (796, 524); }, std::chrono::seconds (3)))
        << "once let go: " << sizeOf (*editor).toString();
}

TEST (WorkAreaConstrainer, TheLargestSizeKeepsTheRatioInsideTheAreaFromTheTopLeftOn)
{
    struct Case
    {
        juce::Rectangle<int> workArea;
        juce::Point<int> topLeft;
        juce::Point<int> expected;
        const char* why;
    };

    const juce::Point<int> minimum { 729, 480 };
    const std::vector<Case> cases {
        { { 0, 0, 1920, 1200 }, { 0, 0 }, { 1824, 1200 }, "the height decides" },
        { { 0, 0, 1280, 1024 }, { 0, 0 }, { 1279, 842 }, "the width decides" },
        { { 0, 30, 1920, 1170 }, { 100, 130 }, { 1626, 1070 }, "from the window's corner on: 1820 x 1070 left" },
        { { 1920, 0, 1920, 1080 }, { 100, 100 }, { 1641, 1080 }, "a corner outside the area: the whole area" },
        { { 0, 0, 640, 400 }, { 0, 0 }, { 729, 480 }, "never below the minimum" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WorkAreaConstrainer::largestSizeWithin (c.workArea, c.topLeft, 1.52, minimum), c.expected) << c.why;
}

TEST_F (EditorWindow, AnOpenWindowFollowsLastHeight)
{
    auto editor = createEditor();
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (912, 600));

    // As when the host restores a state into the open window's child.
    editorState().setProperty (StateIds::lastHeight, 800, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1216, 800));
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (912, 600));

    // JUCE's constrainer keeps the ratio by the width when the request is narrower than the old
    // ratio: 729 x 480 asked of an open window gives round(480 * 1.52) = 730. Only a window that
    // has no size yet opens at 729 x 480.
    editorState().setProperty (StateIds::lastHeight, 480, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (730, 480));
    EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (480));

    editorState().setProperty ("unrelated", 123, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (730, 480)) << "other properties change nothing";
}

TEST_F (EditorWindow, LastHeightRoundTripsThroughASavedState)
{
    juce::MemoryBlock saved;
    {
        auto editor = createEditor();
        editor->setSize (1064, 700); // as a drag of the grip ends
        EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (700));
        editor.reset();
        processor->getStateInformation (saved);
    }

    // A project reloaded into a new instance opens at the stored size...
    processor = std::make_unique<Processor>();
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    auto editor = createEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700));

    // ...and a state restored while the window is open resizes it.
    Processor other;
    other.parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, 800, nullptr);
    juce::MemoryBlock otherState;
    other.getStateInformation (otherState);
    processor->setStateInformation (otherState.getData(), static_cast<int> (otherState.getSize()));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1216, 800));
}

TEST_F (EditorWindow, DoubleClickOnTheWordMarkAloneRestoresTheDesignSize)
{
    processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, 700, nullptr);
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& content = editor->getContent();
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700));

    for (auto* elsewhere : std::initializer_list<juce::Component*> { &content.getPresetSelector(), &content.getSpectralView(),
                                                                     &content.getAboutButton(), &content.getBandsTile() })
    {
        doubleClick (*elsewhere, elsewhere->getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700)) << "a double click elsewhere";

        // The selector's menu, opened by the first click, closes on the second; the About panel,
        // opened by the About button, is closed here.
        if (auto* panel = editor->getCurrentOverlay())
            panel->exit (true);

        ASSERT_TRUE (runMessageLoopUntil ([&content] { return content.getNumChildComponents() == 11; }));
    }

    click (content.getLogo(), content.getLogo().getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700)) << "a single click";

    doubleClick (content.getLogo(), content.getLogo().getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (912, 600));
    EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (600));
}

TEST_F (EditorWindow, TheCornerGripKeepsTheRatioAndTheMinimum)
{
    {
        auto editor = createEditor();
        const TestWindow window (*editor);
        auto& grip = editor->getResizer();
        const auto gripCentre = grip.getLocalBounds().getCentre().toFloat();

        drag (grip, gripCentre, gripCentre + juce::Point<float> (152.0f, 100.0f));
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700));
        EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (700));
    }

    // Shrunk as far as the pointer goes: stopped at the minimum height, the ratio kept (JUCE's
    // rule rounds the width of an open window to 730, see AnOpenWindowFollowsLastHeight).
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& grip = editor->getResizer();
    const auto gripCentre = grip.getLocalBounds().getCentre().toFloat();

    drag (grip, gripCentre, gripCentre - juce::Point<float> (700.0f, 400.0f));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (730, 480));
}

// An LV2 host sizes the frame it embeds the window in from the window's first size, and some make
// that size the frame's smallest (Qtractor): the window opens at its smallest size, its stored
// height untouched, and takes its stored size at its first message, once the host has it.
TEST_F (EditorWindow, UnderLv2TheWindowOpensAtItsSmallestSizeAndThenTakesItsStoredSize)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<Processor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, 700, nullptr);

    auto editor = createEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (729, 480)) << "the host reads this size when it embeds the window";
    EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (700));

    const TestWindow window (*editor);
    ASSERT_TRUE (runMessageLoopUntil ([&editor] { return editor->getHeight() != 480; }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1064, 700));
    EXPECT_TRUE (editorState()[StateIds::lastHeight] == juce::var (700));
}

TEST_F (EditorWindow, TheCornerGripFadesInUnderThePointerAndOutAfterItLeft)
{
    HandDrivenAnimationClock clock;
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& grip = editor->getResizer();

    clock.settle (grip);
    EXPECT_EQ (grip.getAlpha(), 0.0f);

    moveMouse (grip, grip.getLocalBounds().getCentre().toFloat());
    clock.settle (grip);
    clock.advanceTo (clock.nowMs() + 200.0, grip);
    EXPECT_GT (grip.getAlpha(), 0.0f);
    EXPECT_LT (grip.getAlpha(), 1.0f);
    clock.advanceTo (clock.nowMs() + 200.0, grip);
    EXPECT_EQ (grip.getAlpha(), 1.0f) << "fully in 0.4 s after the pointer came";

    moveMouse (editor->getContent().getSpectralView(), { 400.0f, 150.0f });
    clock.settle (grip);
    const auto left = clock.nowMs();
    clock.advanceTo (left + 999.0, grip);
    EXPECT_EQ (grip.getAlpha(), 1.0f) << "held for a second after the pointer left";
    clock.advanceTo (left + 1000.0, grip); // the fade's first step, at its start
    clock.advanceTo (left + 1200.0, grip);
    EXPECT_GT (grip.getAlpha(), 0.0f);
    EXPECT_LT (grip.getAlpha(), 1.0f);
    clock.advanceTo (left + 1400.0, grip);
    EXPECT_EQ (grip.getAlpha(), 0.0f) << "gone 1.4 s after the pointer left";
}

TEST_F (EditorWindow, TheOpenGLContextFollowsTheParent)
{
    auto editor = createEditor();
    EXPECT_FALSE (editor->getOpenGLContext().isAttached()) << "no parent: painted in software";

    {
        TestWindow window (*editor);
        auto& parent = window.getTopLevelComponent();
        EXPECT_EQ (editor->getOpenGLContext().getTargetComponent(), &parent) << "the parent, not the editor";
        EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (parent), &editor->getOpenGLContext());
        EXPECT_TRUE (waitUntilDrawn (*editor));
    }

    EXPECT_EQ (editor->getOpenGLContext().getTargetComponent(), nullptr) << "taken out of the window: detached";
    EXPECT_FALSE (editor->getOpenGLContext().isAttached());

    const TestWindow again (*editor);
    EXPECT_NE (editor->getOpenGLContext().getTargetComponent(), nullptr) << "attached again in a new window";
    EXPECT_TRUE (waitUntilDrawn (*editor));
}

TEST_F (EditorWindow, UnderASoftwareRasteriserTheWindowDrawsWithoutOpenGL)
{
    // What a user without a GPU driver gets: the suite's own switch, which keeps OpenGL on for
    // the other tests, is off here as it is in a host.
    struct OpenGLOnlyOnAGpu
    {
        OpenGLOnlyOnAGpu() { Editor::setOpenGLUnderSoftwareRendering (false); }
        ~OpenGLOnlyOnAGpu() { Editor::setOpenGLUnderSoftwareRendering (true); }
    } const openGLOnlyOnAGpu;

    const LiveAudio audio (*processor);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "an editor of a process that may not know its renderer yet" : "a later editor");
        auto editor = createEditor();
        const TestWindow window (*editor);

        ASSERT_TRUE (runMessageLoopUntil ([] { return OpenGLRendererProbe::getKnownKind() != OpenGLRendererProbe::Kind::unknown; }))
            << "the renderer is found out by the first window";
        ASSERT_EQ (OpenGLRendererProbe::getKnownKind(), OpenGLRendererProbe::Kind::software) << "the test machine's OpenGL is Mesa's llvmpipe";
        EXPECT_TRUE (runMessageLoopUntil ([&editor] { return ! editor->getOpenGLContext().isAttached(); })) << "detached";
        EXPECT_TRUE (waitUntilDrawn (*editor)) << "painted in software instead";
        EXPECT_TRUE (waitUntilSpectraShow (*editor));
        EXPECT_FALSE (editor->getOpenGLContext().isAttached()) << "and stays so";
    }
}

TEST (OpenGLRendererProbe, TellsSoftwareRasterisersFromGpus)
{
    const std::pair<const char*, bool> namesAndSoftware[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Software Rasterizer", true },
        { "Apple Software Renderer", true },
        { "GDI Generic", true },
        { "D3D12 (Microsoft Basic Render Driver)", true },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", false },
        { "virgl (Mesa)", false },
        { "D3D12 (NVIDIA GeForce RTX 3060)", false },
        { "", false },
    };

    for (const auto& [name, isSoftware] : namesAndSoftware)
        EXPECT_EQ (OpenGLRendererProbe::isSoftwareRenderer (name), isSoftware) << name;
}

TEST_F (EditorWindow, OpensAndClosesTwentyTimesInARealWindowWithOpenGL)
{
    // With live spectra: every editor is closed while its renderer is delivering images.
    const LiveAudio audio (*processor);
    const auto desktopComponentsBefore = juce::Desktop::getInstance().getNumComponents();
    const auto lookAndFeelHoldersBefore = harnessLookAndFeel().use_count();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto editor = createEditor();

        {
            // Closed as hosts close it: the window lets go of the editor (the context detaches),
            // leaves the desktop, then the editor is deleted.
            const TestWindow window (*editor);
            ASSERT_NE (editor->getOpenGLContext().getTargetComponent(), nullptr);
            ASSERT_TRUE (waitUntilDrawn (*editor));
            ASSERT_TRUE (waitUntilSpectraShow (*editor));
        }

        editor.reset();
        dispatchPendingMessages();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponentsBefore);
    }

    EXPECT_EQ (harnessLookAndFeel().use_count(), lookAndFeelHoldersBefore) << "every editor gave its share back";
}

TEST_F (EditorWindow, TwoInstancesOpenTheirWindowsTogetherWithOpenGL)
{
    // Two instances in one host share JUCE's OpenGL thread. A window detaches and attaches its
    // context again as it is shown, often while that thread is still setting the first one up:
    // the detached context must not stay current there, or the thread's next frame, for the
    // other window, crashes in the driver.
    Processor otherProcessor;

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto editor = createEditor();
        const std::unique_ptr<juce::AudioProcessorEditor> other (otherProcessor.createEditor());
        auto& otherEditor = dynamic_cast<Editor&> (*other);

        const TestWindow window (*editor);
        const TestWindow otherWindow (otherEditor, juce::Colours::black, { 300, 400 });
        ASSERT_NE (editor->getOpenGLContext().getTargetComponent(), nullptr);
        ASSERT_NE (otherEditor.getOpenGLContext().getTargetComponent(), nullptr);
        EXPECT_TRUE (waitUntilDrawn (*editor));
        EXPECT_TRUE (waitUntilDrawn (otherEditor));
    }
}
