#pragma once

#include "CarrierDisplayBase.h"

/// The carrier display of the white-noise carrier: a noise waveform.
/// Threads: the message thread.
class WhiteNoiseCarrierDisplay : public CarrierDisplayBase
{
public:
    WhiteNoiseCarrierDisplay();
    ~WhiteNoiseCarrierDisplay() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhiteNoiseCarrierDisplay)
};
