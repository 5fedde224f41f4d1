/*
 * Shows one panel at a time over the editor's content by handing it to the overlay placer with
 * centred bounds, a dimmed backdrop and keyboard focus. The container the placer returns is kept
 * as the editor's current overlay, so the next call can close it.
 */
#include "PanelPresentation.h"

#include "Editor.h"
#include "EditorContent.h"
#include "OverlayPlacerContainer.h"

#include <algorithm>

void showPanel (Editor& editor, std::unique_ptr<PanelBase> panel, std::function<void()> onClosed)
{
    // The old overlay exits first, so its onExit runs before the new panel is placed.
    if (auto* current = editor.getCurrentOverlay())
        current->exit (true);

    if (panel == nullptr)
        return;

    halvex::OverlayPlacer::Callbacks callbacks;
    callbacks.mode = 0;
    callbacks.coordinates = calculatePanelBounds (std::nullopt);
    callbacks.paintBackground = paintPanelBackdrop;
    callbacks.onExit = std::move (onClosed);
    callbacks.grabKeyboardFocus = true;

    // Ownership of the panel passes to the placer; the returned container replaces the editor's
    // record of the current overlay.
    editor.setCurrentOverlay (halvex::OverlayPlacer::place (editor.getContent(), std::move (panel), std::move (callbacks)));
}

std::function<halvex::OverlayPlacer::Coordinates (const juce::Component& target)> calculatePanelBounds (std::optional<int> height)
{
    // The height is captured by value; the target is measured on each call, so the bounds follow
    // the content's size.
    return [height] (const juce::Component& target) {
        const auto targetHeight = target.getHeight();
        const auto width = targetHeight - 30;
        // Example: height 700 in a 600-high target gives min (700, 540) = 540.
        const auto panelHeight = height.has_value() ? std::min (*height, targetHeight - 60) : targetHeight - 60;

        return halvex::OverlayPlacer::Coordinates { { (target.getWidth() - width) / 2, (targetHeight - panelHeight) / 2, width, panelHeight }, 0 };
    };
}

void paintPanelBackdrop (const juce::Component& container, juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRect (0, 0, container.getWidth(), container.getHeight());
}
