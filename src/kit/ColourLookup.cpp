/*
 * Walks from the component up its parents to the first that sets the colour, then falls back to
 * the look-and-feel.
 */
#include "ColourLookup.h"

std::optional<juce::Colour> findSpecifiedColour (const juce::Component& component, int colourId)
{
    for (auto* holder = &component; holder != nullptr; holder = holder->getParentComponent())
        if (holder->isColourSpecified (colourId))
            return holder->findColour (colourId);

    auto& lookAndFeel = component.getLookAndFeel();

    if (lookAndFeel.isColourSpecified (colourId))
        return lookAndFeel.findColour (colourId);

    return std::nullopt;
}
