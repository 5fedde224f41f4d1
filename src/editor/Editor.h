#pragma once

#include "AsyncCallback.h"
#include "BypassController.h"
#include "MouseOverEaseAnimator.h"
#include "OpenGLRendererProbe.h"
#include "OverlayPlacer.h"
#include "QuoralLookAndFeel.h"
#include "Resizer.h"
#include "ViewController.h"
#include "WindowPlacementWatcher.h"
#include "WorkAreaConstrainer.h"
#include "compat/QueuedXEventDispatcher.h"
#include "compat/ReleasingOpenGLRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <optional>
#include <utility>

class Processor;

/// The plug-in's window. It shows its content (`Editor::Content`), laid out at the design size
/// of 912 x 600 and scaled as a whole by one factor, the window's height / 600, so the window
/// keeps the ratio 1.52 and is at least 729 x 480. The size changes only through the corner
/// grip (which fades in while the pointer is over it), a double click on the header's word mark
/// (back to 912 x 600) or the "LastHeight" property of the processor's "EDITOR" state child:
/// every layout stores the height there, and a change there (a restored state) resizes the
/// window, so a reopened window or a reloaded project comes back at its size. Without a stored
/// height a new window takes the default height chosen in the preferences, else 600. The host
/// is not offered resizing. A size the user gives the window (a drag of the grip, the double
/// click) is an edit the host hears of (`UserEditNotifier`), so that it saves the project.
///
/// There is no other largest size than the screen's: the window never opens or grows past the
/// work area of the screen it is on (its bottom-right corner stays within reach). A stored
/// height larger than that stays stored for a larger screen; only the window is smaller. Hosts
/// place the window only after it was made, so the stored size is applied again whenever the
/// window is placed (`WindowPlacementWatcher`): when it gets into a window (shown, or moved
/// into another) and when it has come to rest after a move (onto another display, say),
/// limited from where it is then; where the stored size fits again, the window takes it again.
///
/// An LV2 host sizes the frame that it embeds the window in from the window's first size, and
/// some hosts make that size the frame's smallest (Qtractor does): the window could never be
/// shrunk below the size it opened at, and a grey band would fill the rest of the frame. Under
/// LV2 the window therefore opens at its smallest size, 729 x 480, and takes its stored size
/// once the host has embedded it (at the first message after it was made: an LV2 host runs the
/// window's messages only after it has taken the window in), telling the host its new size as
/// it does at every size change.
///
/// Overlay panels (About, Preferences, the sample-rate warning) are shown one at a time over the
/// content by `showPanel`, on the request of the editor's `ViewController`; the editor keeps a
/// weak reference to the one shown. A panel still open when the editor goes is deleted first
/// thing in the destructor, while everything it may refer to still exists.
///
/// The window's close counts as the loss of focus it is for a text entry still open in it, in
/// every host, whether or not the host moves the focus away before it destroys the window: the
/// destructor first ends open entries as their loss of focus does. A value typed into a knob is
/// then applied by the rules of Return (text without a number leaves the value), as one gesture
/// the host records; the split label's entry leaves the split as it was.
///
/// An OpenGL context draws the window where a GPU draws OpenGL: it is attached to the editor's
/// parent (the host's component that holds the editor) whenever the editor gets one, and
/// detached when it loses it and before the editor goes. Where the OpenGL is a software
/// rasteriser (`OpenGLRendererProbe`: found by the first window of the process, which then
/// detaches), the window is painted in software instead, which costs a fraction of the CPU for
/// the same picture. Without a parent (a test, say) the editor works the same, painted in
/// software.
///
/// Threads: the message thread. With the OpenGL context attached, JUCE paints the components
/// on its OpenGL thread while it holds the message-manager lock.
class Editor : public juce::AudioProcessorEditor,
               public juce::ValueTree::Listener
{
public:
    class Content;

    static constexpr int designWidth = 912;
    static constexpr int designHeight = 600;
    static constexpr double aspectRatio = 1.52;
    /// 480 · 1.52 rounded down.
    static constexpr int minimumWidth = 729;
    static constexpr int minimumHeight = 480;
    /// The corner grip's side, in design pixels.
    static constexpr int resizerSize = 25;

    /// Builds the content and takes its first size from `editorState` (the processor's
    /// "EDITOR" child, which it shares and listens to) before the host shows it. Takes a share
    /// of the shared look-and-feel for its lifetime; making it the desktop's default is the
    /// creator's task (`Processor::createEditor`).
    Editor (Processor& processor, juce::ValueTree editorState);
    ~Editor() override;

    /// Sets the size from "LastHeight" (or the default height): that height and the width
    /// height · 912 / 600, through the size rules, at the current top-left position. Under LV2,
    /// before the host has embedded the window, the smallest size instead (the stored height
    /// stays stored).
    void updateSizeFromState();

    /// The grip's opacity, 0 (invisible) to 1; the grip's hover animation calls it.
    void setResizerAlpha (float alpha);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /// The container of the panel shown now (see `showPanel`); null when none is.
    [[nodiscard]] halvex::OverlayPlacer::Container* getCurrentOverlay() const noexcept { return currentOverlay.get(); }
    void setCurrentOverlay (juce::WeakReference<halvex::OverlayPlacer::Container> overlay) noexcept { currentOverlay = std::move (overlay); }

    [[nodiscard]] ViewController& getViewController() noexcept { return viewController; }
    [[nodiscard]] Processor& getProcessor() const noexcept { return quoralProcessor; }
    [[nodiscard]] Content& getContent() const noexcept { return *content; }
    [[nodiscard]] BypassController& getBypassController() noexcept { return bypassController; }
    [[nodiscard]] Voxim::Resizer& getResizer() noexcept { return resizer; }
    [[nodiscard]] juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }

    /// For tests of the OpenGL path on machines without a GPU: whether windows opened from now on
    /// draw through OpenGL also when it is a software rasteriser. Off by default.
    static void setOpenGLUnderSoftwareRendering (bool shouldUseOpenGL) noexcept;

private:
    // Attaches the OpenGL context to the parent, or detaches it (no parent, or software OpenGL).
    void updateOpenGLAttachment();

    Processor& quoralProcessor;
    ViewController viewController;
    BypassController bypassController;
    std::shared_ptr<QuoralLookAndFeel> lookAndFeel;
    juce::ValueTree state;
    std::unique_ptr<Content> content;
    WorkAreaConstrainer constrainer { *this };
    Voxim::Resizer resizer;
    halvex::MouseOverEaseAnimator resizerAnimator;
    juce::WeakReference<halvex::OverlayPlacer::Container> currentOverlay;
    /// The stored height being applied by `updateSizeFromState`; empty otherwise.
    std::optional<int> heightBeingApplied;
    /// The height when the user began to drag the corner grip.
    int heightWhenResizeBegan = 0;
    /// Under LV2, until the host has embedded the window: it keeps its smallest size meanwhile.
    bool isAwaitingTheHostsFrame = false;
    halvex::AsyncCallback storedSizeOnceEmbedded { [this] {
        isAwaitingTheHostsFrame = false;
        updateSizeFromState();
    } };
    // After everything `updateSizeFromState` uses, so that it goes first.
    WindowPlacementWatcher placementWatcher { *this, [this] { updateSizeFromState(); } };
    // Before the context, which they are set on and which goes first.
    OpenGLRendererProbe openGLRendererProbe;
    // The probe, letting go of the context once JUCE's OpenGL thread has set it up.
    ReleasingOpenGLRenderer openGLRenderer { openGLRendererProbe };
    juce::OpenGLContext openGLContext;
    // Clicks would otherwise wait in Xlib's queue for the next event whenever the OpenGL thread
    // or a repaint has read them off the X connection (see QueuedXEventDispatcher).
    QueuedXEventDispatcher queuedXEventDispatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
