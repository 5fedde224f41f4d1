/*
 * Paints the shared tile background as one closed path of four corner arcs, with radii taken from
 * the tile's Position. bypassStateChanged is an empty hook for subclasses.
 */
#include "ControlTileBase.h"

#include "Palette.h"

namespace
{

constexpr float outerCornerRadius = 4.0f;
constexpr float innerCornerRadius = 2.0f;

} // namespace

ControlTileBase::ControlTileBase (Position tilePosition)
    : position (tilePosition)
{
}

ControlTileBase::~ControlTileBase() = default;

void ControlTileBase::paint (juce::Graphics& g)
{
    using juce::MathConstants;

    // Example: the mix tile (right) gets 2 on the left and 4 on the right. At 200 × 100 its
    // top-right arc is centred at (196, 4) and its bottom-left arc at (2, 98).
    const float left = position == Position::left ? outerCornerRadius : innerCornerRadius;
    const float right = position == Position::right ? outerCornerRadius : innerCornerRadius;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // Four quarter arcs, clockwise from the top-left corner; the straight edges are the joins
    // between their end points.
    juce::Path outline;
    // Angles run clockwise from twelve o'clock, so 1.5π to 2π sweeps the top-left corner from the
    // left edge to the top edge.
    outline.addCentredArc (left, left, left, left, 0.0f, 1.5f * MathConstants<float>::pi, MathConstants<float>::twoPi, true);
    outline.addCentredArc (w - right, right, right, right, 0.0f, 0.0f, 0.5f * MathConstants<float>::pi);
    outline.addCentredArc (w - right, h - right, right, right, 0.0f, 0.5f * MathConstants<float>::pi, MathConstants<float>::pi);
    outline.addCentredArc (left, h - left, left, left, 0.0f, MathConstants<float>::pi, 1.5f * MathConstants<float>::pi);
    outline.closeSubPath();

    g.setColour (Palette::tileBackgroundColour);
    g.fillPath (outline);
}

void ControlTileBase::bypassStateChanged()
{
}
