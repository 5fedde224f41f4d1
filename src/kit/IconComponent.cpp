/*
 * Holds an optional icon and a fit flag, and paints the icon over the whole component with a
 * placement chosen by that flag.
 */
#include "IconComponent.h"

namespace halvex
{

IconComponent::~IconComponent() = default;

void IconComponent::setIcon (Icon newIcon, bool shouldScaleToFit)
{
    icon = std::move (newIcon);
    scaleToFit = shouldScaleToFit;
    repaint();
}

void IconComponent::paint (juce::Graphics& g)
{
    if (! icon.has_value())
        return;

    // doNotResize makes drawIconWithin draw at natural size times icon.scale.
    const auto placement = scaleToFit ? juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                      : juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                                  | juce::RectanglePlacement::doNotResize);
    drawIconWithin (*icon, g, placement, getLocalBounds().toFloat());
}

} // namespace halvex
