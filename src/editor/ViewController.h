#pragma once

#include "AsyncCallback.h"
#include "CallbackValueListener.h"
#include "ValueTreeProperty.h"

#include "PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class Editor;
class Processor;

/// Opens the editor's overlay panels: About and Preferences on request, and the sample-rate
/// warning whenever the processor's state property "sampleRateTooLow" says the host's rate is
/// below 11025 Hz. When the property turns true the warning replaces whatever panel is shown;
/// when it turns false the editor's current panel closes, whichever it is (the warning, or a
/// panel the user opened in its place). An editor that opens while the rate is already too low
/// shows the warning as soon as it is complete (after the first message-loop turn).
///
/// The warning has no Close button, but the header's buttons stay usable past the backdrop, so
/// the user may open About or Preferences in its place. When such a panel closes while the rate
/// is still too low, the warning comes back at once: the output stays muted, and nothing else
/// would tell the user why.
///
/// The property is followed on the processor's own state tree object, so the warning keeps
/// working after a restored state or an embedded factory preset has replaced the tree.
///
/// Threads: the message thread. Lifetime: owned by its editor, which it outlives only inside
/// the editor's destructor; destruction stops watching and drops a pending first check.
class ViewController
{
public:
    ViewController (Processor& processor, Editor& editor);
    ~ViewController();

    ViewController (const ViewController&) = delete;
    ViewController& operator= (const ViewController&) = delete;

    /// Shows the About panel with the running build's version line, in place of any panel.
    void showAboutPanel();

    /// Shows the Preferences panel, in place of any panel.
    void showPreferencePanel();

    /// Follows the property: true shows the warning, false closes the current panel.
    void onSampleRateTooLowChanged (juce::Value& value);

    /// "QUORAL - Version - <version> - <architecture> - <format>": the architecture is the
    /// build's ("x64" or "arm64"), the format the name JUCE gives `wrapperType` ("VST3", "LV2",
    /// "AU", ...; empty for a value it does not know, so the text then ends with " - ").
    [[nodiscard]] static juce::String composeVersionText (juce::AudioProcessor::WrapperType wrapperType);

private:
    /// Shows a panel the user asked for; closing it brings the warning back while it is due.
    void showRequestedPanel (std::unique_ptr<PanelBase> panel);

    /// `showPanel`, noting that the panel it closes is being replaced rather than dismissed.
    void replacePanel (std::unique_ptr<PanelBase> panel, std::function<void()> onClosed);

    void showSampleRateWarning();

    /// Shows the warning when the property is true and the editor does not show it already.
    void showWarningIfDue();

    Processor& processor;
    Editor& editor;
    ValueTreeProperty<bool> sampleRateTooLow;
    halvex::CallbackValueListener sampleRateListener;
    halvex::AsyncCallback firstWarningCheck;
    bool replacingPanel = false;
};
