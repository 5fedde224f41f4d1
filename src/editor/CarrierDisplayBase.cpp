/*
 * Draws the carrier picture's rounded panel and switches between the two pictures. setActive
 * changes the picture and the whole component's opacity together, and records the state that
 * isShowingActivePicture reports.
 */
#include "CarrierDisplayBase.h"

#include "Palette.h"

#include <algorithm>

namespace
{

constexpr float cornerSize = 4.0f;
constexpr float inactiveAlpha = 0.8f;
constexpr juce::uint8 outerRimAlpha = 0x33;
constexpr float innerRimDarkening = 0.05f;

} // namespace

CarrierDisplayBase::CarrierDisplayBase (Icon active, Icon inactive)
    : activeIcon (std::move (active)),
      inactiveIcon (std::move (inactive))
{
    setAlpha (1.0f);
    iconComponent.setIcon (activeIcon, false);
    addAndMakeVisible (iconComponent);
    iconComponent.setInterceptsMouseClicks (false, false);
}

CarrierDisplayBase::~CarrierDisplayBase() = default;

void CarrierDisplayBase::setActive (bool isActive)
{
    setAlpha (isActive ? 1.0f : inactiveAlpha);
    iconComponent.setIcon (isActive ? activeIcon : inactiveIcon, false);
    showsActive = isActive;
}

void CarrierDisplayBase::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto background = Palette::carrierDisplayBackgroundColour;

    // Three layers, each offset by a pixel: the faint one shows along the right and bottom
    // edges, the darker one along the top and left edges.
    const auto fillRounded = [&g] (juce::Rectangle<float> area, juce::Colour colour) {
        juce::Path path;
        path.addRoundedRectangle (area, cornerSize);
        g.setColour (colour);
        g.fillPath (path);
    };

    // Painted back to front. For a 100 × 40 display the faint layer covers x 1–99 and y 1–39, the
    // darker layer x 0–98 and y 0–38, and the background x 1–98 and y 1–38. That leaves column 99
    // and row 39 faint and column 0 and row 0 dark. The max calls keep each size at zero or above
    // on an empty display.
    fillRounded ({ 1.0f, 1.0f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f) }, background.withAlpha (outerRimAlpha));
    fillRounded ({ 0.0f, 0.0f, std::max (1.0f, w) - 1.0f, std::max (1.0f, h) - 1.0f }, background.darker (innerRimDarkening));
    fillRounded ({ 1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f) }, background);
}

void CarrierDisplayBase::resized()
{
    iconComponent.setBounds (getLocalBounds());
}
