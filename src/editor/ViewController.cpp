/*
 * Routes panel requests and the sample-rate property to the editor's overlay. Requested panels go
 * through showRequestedPanel and the warning through showSampleRateWarning; both end in
 * replacePanel, which raises replacingPanel while showPanel closes the previous panel. A requested
 * panel's close callback runs showWarningIfDue only when that close was not a replacement, so
 * swapping one panel for another never brings the warning back in between. A listener follows the
 * property, and a warning already due at construction waits for firstWarningCheck.
 */
#include "ViewController.h"

#include "AboutPanel.h"
#include "Editor.h"
#include "OverlayPlacerContainer.h"
#include "PanelPresentation.h"
#include "PreferencePanel.h"
#include "Processor.h"
#include "ProductVersion.h"
#include "SampleRateWarningPanel.h"

namespace
{

// Chosen at compile time from the compiler's predefined target macros; any other target reads
// "unknown".
constexpr const char* buildArchitecture =
#if defined(__x86_64__) || defined(_M_X64)
    "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "arm64";
#else
    "unknown";
#endif

} // namespace

ViewController::ViewController (Processor& processorToShow, Editor& editorToShowOver)
    : processor (processorToShow),
      editor (editorToShowOver),
      sampleRateTooLow (processorToShow.parameters.state, StateIds::sampleRateTooLow, false),
      sampleRateListener ([this] (juce::Value& value) { onSampleRateTooLowChanged (value); }),
      firstWarningCheck ([this] { showWarningIfDue(); })
{
    // false: registering does not call the listener for the current value, so the state at
    // construction is handled just below instead.
    sampleRateListener.addValue (sampleRateTooLow.getPropertyAsValue(), false);

    // The editor is still being built: a warning already due shows once it is complete.
    if (sampleRateTooLow.get())
        firstWarningCheck.triggerAsyncUpdate();
}

ViewController::~ViewController() = default;

juce::String ViewController::composeVersionText (juce::AudioProcessor::WrapperType wrapperType)
{
    // Only values from wrapperType_Undefined to wrapperType_LV2 reach getWrapperTypeDescription;
    // any other value leaves the format empty.
    const bool isKnownFormat = wrapperType >= juce::AudioProcessor::wrapperType_Undefined
                               && wrapperType <= juce::AudioProcessor::wrapperType_LV2;
    const juce::String format = isKnownFormat ? juce::AudioProcessor::getWrapperTypeDescription (wrapperType) : "";

    return "QUORAL - Version - " + productVersionText() + " - " + buildArchitecture + " - " + format;
}

void ViewController::showAboutPanel()
{
    showRequestedPanel (std::make_unique<AboutPanel> (AboutPanel::Config { composeVersionText (processor.wrapperType) }));
}

void ViewController::showPreferencePanel()
{
    showRequestedPanel (std::make_unique<PreferencePanel> (editor));
}

void ViewController::showRequestedPanel (std::unique_ptr<PanelBase> panel)
{
    // The editor deletes its current panel before its members go, without running this: the
    // controller outlives every panel that can still call it.
    replacePanel (std::move (panel), [this] {
        // replacingPanel is true while replacePanel closes this panel to show another one, which
        // takes its place, so the warning is re-checked only when the user dismissed the panel.
        if (! replacingPanel)
            showWarningIfDue();
    });
}

void ViewController::replacePanel (std::unique_ptr<PanelBase> panel, std::function<void()> onClosed)
{
    // The setter restores the flag's previous value on return, so a replacement started from
    // inside another leaves it as it was.
    const juce::ScopedValueSetter<bool> replacing (replacingPanel, true);
    showPanel (editor, std::move (panel), std::move (onClosed));
}

void ViewController::onSampleRateTooLowChanged (juce::Value& value)
{
    if (static_cast<bool> (value.getValue()))
    {
        showSampleRateWarning();
        return;
    }

    // Closes whatever overlay is current, not only the warning.
    if (auto* current = editor.getCurrentOverlay())
        current->exit (true);
}

void ViewController::showSampleRateWarning()
{
    // The warning gets no close callback, so its own closing never calls showWarningIfDue.
    replacePanel (std::make_unique<SampleRateWarningPanel>(), {});
}

void ViewController::showWarningIfDue()
{
    if (! sampleRateTooLow.get())
        return;

    // A warning already on screen is not replaced by a second one.
    if (auto* current = editor.getCurrentOverlay(); current != nullptr && dynamic_cast<SampleRateWarningPanel*> (current->getOverlay()) != nullptr)
        return;

    showSampleRateWarning();
}
