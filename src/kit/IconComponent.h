#pragma once

#include "Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace halvex
{

/// A component that shows one icon in the icon's own colours (logo, panel art, carrier
/// pictures): centred at its natural size, or scaled to fit. Draws nothing without an icon.
/// Threads: the message thread.
class IconComponent : public juce::Component
{
public:
    IconComponent() = default;
    ~IconComponent() override;

    /// Stores the icon (callers that keep theirs pass a copy) and repaints.
    void setIcon (Icon newIcon, bool shouldScaleToFit);

    void paint (juce::Graphics& g) override;

private:
    std::optional<Icon> icon;
    bool scaleToFit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconComponent)
};

} // namespace halvex
