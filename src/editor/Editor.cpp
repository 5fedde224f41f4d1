#include "Editor.h"

#include "EditorContent.h"
#include "EndTextEntries.h"
#include "OverlayPlacerContainer.h"
#include "Palette.h"
#include "Processor.h"

#include <atomic>

Editor::Editor (Processor& processorToEdit, juce::ValueTree editorState)
    : juce::AudioProcessorEditor (processorToEdit),
      quoralProcessor (processorToEdit),
      viewController (processorToEdit, *this),
      bypassController (*this),
      lookAndFeel (QuoralLookAndFeel::getSharedInstance()),
      state (std::move (editorState)),
      content (std::make_unique<Content> (*this, processorToEdit)),
      resizer (this, &constrainer),
      resizerAnimator (resizer, [this] (float alpha) { setResizerAlpha (alpha); }, halvex::defaultEaseOptions()),
      openGLRendererProbe ([safeThis = juce::Component::SafePointer<Editor> (this)] {
          if (auto* editor = safeThis.getComponent())
              editor->updateOpenGLAttachment();
      }),
      queuedXEventDispatcher (*this)
{
    addAndMakeVisible (*content);
    addAndMakeVisible (resizer);

    // The grip starts invisible; its hover animation fades it in.
    resizer.setColour (Voxim::Resizer::gripColourId, Palette::resizerColour);
    resizer.setAlwaysOnTop (true);
    resizer.setAlpha (0.0f);

    constrainer.setFixedAspectRatio (aspectRatio);
    constrainer.setMinimumSize (minimumWidth, minimumHeight);

    openGLContext.setRenderer (&openGLRenderer);

    content->getLogo().addMouseListener (this, false);
    resizer.addMouseListener (this, false);
    state.addListener (this);

    if (processorToEdit.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    {
        isAwaitingTheHostsFrame = true;
        storedSizeOnceEmbedded.triggerAsyncUpdate();
    }

    updateSizeFromState();
}

Editor::~Editor()
{
    // The window's close is a loss of focus for an entry still open in it. Some hosts move the
    // focus away before they destroy the window and others do not, so a value typed into a knob
    // without Return would be kept in one host and lost in the next: it is applied here, as a
    // click elsewhere applies it, while the knobs' parameter bindings still exist.
    endTextEntriesAsOnFocusLoss (*this);

    // An open panel may refer to the editor (Preferences does): it goes now, before any member,
    // rather than later with the content, when the views it lies over are already gone.
    delete currentOverlay.get();

    state.removeListener (this);
}

void Editor::updateSizeFromState()
{
    const int defaultHeight = quoralProcessor.model.customDefaultEditorHeight.get().value_or (designHeight);
    const int height = static_cast<int> (state.getProperty (StateIds::lastHeight, defaultHeight));
    // In 64 bits: a height from outside can be anything an int holds.
    const auto width = static_cast<int> (static_cast<juce::int64> (height) * designWidth / designHeight);

    const auto size = isAwaitingTheHostsFrame ? juce::Point<int> (minimumWidth, minimumHeight) : juce::Point<int> (width, height);

    const juce::ScopedValueSetter<std::optional<int>> applying (heightBeingApplied, height);
    constrainer.setBoundsForComponent (this, { getX(), getY(), size.x, size.y }, false, false, false, false);
}

void Editor::setResizerAlpha (float alpha)
{
    resizer.setAlpha (alpha);
}

void Editor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &resizer)
        heightWhenResizeBegan = getHeight();
}

void Editor::mouseUp (const juce::MouseEvent& event)
{
    // One edit per drag, however many sizes it went through.
    if (event.eventComponent == &resizer && getHeight() != heightWhenResizeBegan)
        quoralProcessor.userEdits.userEditFinished();
}

void Editor::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.eventComponent != &content->getLogo())
        return;

    const auto heightBefore = getHeight();
    constrainer.setBoundsForComponent (this, { getX(), getY(), designWidth, designHeight }, false, false, false, false);

    if (getHeight() != heightBefore)
        quoralProcessor.userEdits.userEditFinished();
}

namespace
{

std::atomic<bool> openGLUnderSoftwareRendering { false };

} // namespace

void Editor::setOpenGLUnderSoftwareRendering (bool shouldUseOpenGL) noexcept
{
    openGLUnderSoftwareRendering.store (shouldUseOpenGL);
}

void Editor::parentHierarchyChanged()
{
    updateOpenGLAttachment();
}

void Editor::updateOpenGLAttachment()
{
    auto* parent = getParentComponent();
    const bool isSoftware = OpenGLRendererProbe::getKnownKind() == OpenGLRendererProbe::Kind::software;

    if (parent == nullptr || (isSoftware && ! openGLUnderSoftwareRendering.load()))
    {
        openGLContext.detach();
        return;
    }

    if (openGLContext.isAttached() && openGLContext.getTargetComponent() == parent)
        return;

    if (auto* peer = getPeer())
        peer->setCurrentRenderingEngine (0);

    openGLContext.detach();
    openGLContext.attachTo (*parent);
}

void Editor::resized()
{
    const auto scale = juce::AffineTransform::scale (static_cast<float> (getHeight()) / static_cast<float> (designHeight));

    // The content is laid out in design pixels; where the division lands just above a whole
    // number it gets one pixel more (913 x 601 at a height of 1125).
    content->setTransform (scale);
    content->setBounds (getLocalBounds().transformedBy (scale.inverted()));

    const auto grip = juce::Rectangle<int> (resizerSize, resizerSize).transformedBy (scale);
    resizer.setBounds (getWidth() - grip.getWidth(), getHeight() - grip.getHeight(), grip.getWidth(), grip.getHeight());

    // A stored height that the screen cannot show stays stored, for a larger screen: only the
    // window is smaller.
    if (heightBeingApplied.has_value() && getHeight() < *heightBeingApplied)
        return;

    // Nor is a size past the screen stored that the window was given around the size rules: a
    // host that keeps its window at the window's first size gives it that size back after
    // every smaller one. The window goes back within the screen instead, once: a host that
    // insists at once, inside that request, keeps its size.
    const auto largest = constrainer.largestSizeWhereItIs();

    if (largest.has_value() && (getWidth() > largest->x || getHeight() > largest->y))
    {
        if (! heightBeingApplied.has_value())
            updateSizeFromState();

        return;
    }

    // Notifies this editor too when the height changed; its request for the same size then
    // ends the exchange.
    state.setProperty (StateIds::lastHeight, getHeight(), nullptr);
}

void Editor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == StateIds::lastHeight)
        updateSizeFromState();
}
