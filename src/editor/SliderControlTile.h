#pragma once

#include "ControlTileBase.h"
#include "FiniteSliderParameterAttachment.h"
#include "RotarySliderQuoralV1.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/// A control tile with one rotary knob bound to one float parameter and the parameter's name
/// as caption under it (the resolution tile; the mix tile builds on it). The knob's arc starts
/// at the minimum; a double-click on its ring returns the parameter to its default. While the
/// tile is inactive the arc and the caption take their inactive colours.
/// Threads: the message thread. Host changes reach the knob through its slider attachment,
/// which passes on finite values only.
class SliderControlTile : public ControlTileBase
{
public:
    /// The knob shows its value through `valueToText` and has `tooltip`; the caption is the
    /// parameter's name. `parameter` outlives the tile.
    SliderControlTile (juce::RangedAudioParameter& parameter,
                       Position tilePosition,
                       std::function<juce::String (double)> valueToText,
                       const juce::String& tooltip);
    ~SliderControlTile() override;

    /// The knob in a centred column under a free space, 60 px high, then the caption 35 px
    /// below it, within 16 px left and right and 15 px above and below; the knob component is
    /// then grown to hold its shadow.
    void resized() override;

    /// Arc and caption in their active or inactive colours.
    void bypassStateChanged() override;

    [[nodiscard]] halvex::RotarySliderQuoralV1& getSlider() noexcept { return slider; }
    [[nodiscard]] juce::Label& getLabel() noexcept { return label; }

    /// The options of the tiles' knobs: a shadow of radius 24 offset 4 px down, the ring 4 px
    /// outside the knob and 2 px wide, the arc from `arcOrigin` (empty: from the minimum).
    [[nodiscard]] static halvex::RotarySliderQuoralV1::Options knobOptions (std::optional<double> arcOrigin);

    /// The bounds a tile knob's component needs for a knob laid out in `knobArea`: grown so that
    /// the shadow fits round it (by radius + offset x / 2 left and right, radius + offset y / 4
    /// above and below).
    [[nodiscard]] static juce::Rectangle<int> growForShadow (juce::Rectangle<int> knobArea,
                                                             const halvex::RotarySliderQuoralV1::Options& options);

private:
    halvex::RotarySliderQuoralV1 slider;
    juce::Label label;
    FiniteSliderParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderControlTile)
};

/// The resolution knob's text: the value rounded to the nearest whole number (halves to the
/// even one), without unit: 20.4 gives "20", 99.6 gives "100".
[[nodiscard]] juce::String formatResolutionValue (double value);
