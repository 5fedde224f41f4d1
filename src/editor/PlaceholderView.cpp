/*
 * Paints one rounded rectangle in the given colour over its bounds, or nothing when it was built
 * without a colour.
 */
#include "PlaceholderView.h"

PlaceholderView::PlaceholderView (std::optional<juce::Colour> fillColour)
    : fill (fillColour)
{
}

PlaceholderView::~PlaceholderView() = default;

void PlaceholderView::paint (juce::Graphics& g)
{
    if (! fill.has_value())
        return;

    g.setColour (*fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}
