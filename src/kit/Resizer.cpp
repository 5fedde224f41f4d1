#include "Resizer.h"

#include "Palette.h"

#include <algorithm>

namespace Voxim
{

Resizer::~Resizer() = default;

void Resizer::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (isColourSpecified (gripColourId) ? findColour (gripColourId) : Palette::resizerDefaultGripColour);

    const float thickness = 0.075f * std::min (width, height);

    // Each line runs one pixel past the bottom and the right edge: its square-cut ends fall
    // outside the component, so the line meets both edges at full thickness.
    for (const float start : { 0.0f, 0.3f, 0.6f })
        g.drawLine (start * width, height + 1.0f, width + 1.0f, start * height, thickness);
}

} // namespace Voxim
