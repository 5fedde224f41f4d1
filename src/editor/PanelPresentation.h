#pragma once

#include "OverlayPlacer.h"
#include "PanelBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class Editor;

/// How panels are shown over the editor: one at a time, over the editor's content (the
/// 912 x 600 design surface, so panels scale with the window), on a dimmed backdrop.
/// Threads: the message thread.

/// Closes the panel the editor shows (it goes in the next message-loop turn), then shows `panel`
/// in its place and records its container as the editor's current overlay. With no panel it
/// only closes the current one.
///
/// The backdrop lets clicks through to the editor's controls and passes keys on to the editor:
/// neither a click beside the panel nor Escape closes it. A panel closes through its Close
/// button, when another panel is shown, or when its owner closes the editor's current overlay.
///
/// `onClosed`, when set, runs once as the panel starts to close, whichever way it closes (also
/// inside a later `showPanel` that replaces it, before the new panel is placed); it does not
/// run when the editor's deletion takes the panel. It may show another panel.
void showPanel (Editor& editor, std::unique_ptr<PanelBase> panel, std::function<void()> onClosed = {});

/// The place of a panel in a target W x H: (H - 30) wide (the width follows the height),
/// min(height, H - 60) high (H - 60 without a height), centred (halves rounded toward zero), in
/// the target's coordinates. In the 912 x 600 content: (171, 30, 570, 540).
[[nodiscard]] std::function<halvex::OverlayPlacer::Coordinates (const juce::Component& target)> calculatePanelBounds (std::optional<int> height);

/// The backdrop: the whole container in black at alpha 0x80.
void paintPanelBackdrop (const juce::Component& container, juce::Graphics& g);
