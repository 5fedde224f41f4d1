#include "StyleHelpers.h"

#include "Palette.h"
#include "SharedFonts.h"

#include <algorithm>

juce::Colour greyedOutColour (juce::Colour colour, bool greyedOut) noexcept
{
    if (! greyedOut)
        return colour;

    const auto red = colour.getRed();
    const auto green = colour.getGreen();
    const auto blue = colour.getBlue();
    const auto largest = std::max ({ red, green, blue });
    const auto smallest = std::min ({ red, green, blue });

    const float saturation = largest == 0 ? 0.0f
                                          : static_cast<float> (largest - smallest) / static_cast<float> (largest);
    const float factor = saturation > 0.1f ? 1.0f / 1.4f : 1.0f / 1.2f;

    // Kept in a float on purpose: the product must be rounded to single precision before it
    // is truncated (0.8333333f * 102 is 85.0f, but 84.99999... in double).
    const float level = factor * static_cast<float> (largest);
    const auto grey = static_cast<juce::uint8> (level);

    return juce::Colour (grey, grey, grey, colour.getAlpha());
}

std::unique_ptr<juce::DrawablePath> createArcIconPath()
{
    constexpr float centre = 7.0f;
    constexpr float radius = 6.25f;
    constexpr float gapHalfWidthRadians = 0.6981317f; // 40 degrees either side of twelve o'clock

    juce::Path path;
    path.addCentredArc (centre, centre, radius, radius, 0.0f,
                        gapHalfWidthRadians, juce::MathConstants<float>::twoPi - gapHalfWidthRadians, true);
    path.startNewSubPath (centre, 0.75f);
    path.lineTo (centre, centre);
    path.closeSubPath();

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (path);
    drawable->setStrokeType (juce::PathStrokeType (1.5f));
    return drawable;
}

void setupLabel (juce::Label& label, std::optional<juce::Font> font, std::optional<juce::Colour> colour)
{
    // The label's setters repaint only when a value changes.
    label.setBorderSize ({ 0, 0, 0, 0 });
    label.setMinimumHorizontalScale (1.0f);
    label.setFont (font.value_or (getSharedFonts().bodyFont));
    label.setColour (juce::Label::textColourId, colour.value_or (Palette::foregroundDimColour));
}
