/*
 * Shows a titled, fixed warning text across the whole content area, with no Close button, so the
 * panel stays until something else closes it.
 */
#include "SampleRateWarningPanel.h"

#include "Palette.h"
#include "StyleHelpers.h"

SampleRateWarningPanel::SampleRateWarningPanel()
    : PanelBase (false)
{
    setTitle ("SAMPLE RATE MISMATCH");

    setupLabel (message, std::nullopt, Palette::foregroundColour);
    // Top-left, so the text starts at the content area's corner rather than centred in its height.
    message.setJustificationType (juce::Justification::topLeft);
    message.setText ("Audio muted - sample rate too low!\nPlease set your host's sample rate to a minimum of 11025 Hz.",
                     juce::dontSendNotification);
    addAndMakeVisible (message);
}

SampleRateWarningPanel::~SampleRateWarningPanel() = default;

void SampleRateWarningPanel::layoutContent (juce::Rectangle<int> area)
{
    message.setBounds (area);
}
