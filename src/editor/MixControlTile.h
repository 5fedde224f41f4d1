#pragma once

#include "IconButton.h"
#include "SliderControlTile.h"

class BypassController;
class Processor;

/// The rightmost control tile: the dry/wet knob with its caption, and the bypass button at the
/// top right. The button keeps its own colours while the plug-in is bypassed; only the knob and
/// the caption dim.
/// Threads: the message thread.
class MixControlTile : public SliderControlTile
{
public:
    /// Binds the knob to "dryWet" and has `bypassController` bind the bypass button. Both
    /// outlive the tile.
    MixControlTile (Processor& processor, BypassController& bypassController);
    ~MixControlTile() override;

    /// The slider tile's layout, and the bypass button (30 x 15) 16 px from the right edge,
    /// centred in the band from y 8 to 28.
    void resized() override;

    [[nodiscard]] halvex::IconButton& getBypassButton() noexcept { return bypassButton; }

    /// The dry/wet knob's text: the value rounded to the nearest whole number, without unit
    /// (100.0 gives "100").
    [[nodiscard]] static juce::String formatDryWetValue (double value);

private:
    halvex::IconButton bypassButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixControlTile)
};
