#pragma once

#include "PanelBase.h"

/// The panel shown while the host runs the plug-in below 11025 Hz, where the processor mutes
/// its output: the title "SAMPLE RATE MISMATCH" and a message from the top-left corner of the
/// content area. It has no Close button: it goes when the rate is valid again, or when the user
/// shows another panel in its place, and comes back when that panel closes while the rate is
/// still too low.
/// Threads: the message thread.
class SampleRateWarningPanel : public PanelBase
{
public:
    SampleRateWarningPanel();
    ~SampleRateWarningPanel() override;

    [[nodiscard]] juce::Label& getMessageLabel() noexcept { return message; }

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    juce::Label message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRateWarningPanel)
};
