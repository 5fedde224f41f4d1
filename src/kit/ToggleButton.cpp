/*
 * Stores both texts as component properties and turns on click toggling; painting hands all
 * drawing to the replaceable function.
 */
#include "ToggleButton.h"

#include "Palette.h"

namespace halvex::Components
{

const juce::Identifier ToggleButton::onTextId { "hvx::OnTextId" };
const juce::Identifier ToggleButton::offTextId { "hvx::OffTextId" };

ToggleButton::ToggleButton (const juce::String& onText, const juce::String& offText)
    : juce::Button (onText),
      drawFunction (drawToggleBox)
{
    // Kept for the drawing function, which receives only a juce::Button; drawToggleBox does not
    // read them.
    getProperties().set (onTextId, onText);
    getProperties().set (offTextId, offText);
    setClickingTogglesState (true);
}

void ToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The highlight and down flags are dropped: the look depends only on what the function reads
    // from the button.
    drawFunction (g, *this);
}

void drawToggleBox (juce::Graphics& g, juce::Button& button)
{
    const auto bounds = button.getLocalBounds().toFloat();

    g.setColour (Palette::preferenceCheckOutlineColour);
    g.fillRoundedRectangle (bounds, 2.0f);

    if (button.getToggleState())
    {
        g.setColour (Palette::preferenceCheckColour);
        g.fillRoundedRectangle (bounds.withSizeKeepingCentre (bounds.getWidth() * 0.75f, bounds.getHeight() * 0.75f), 1.5f);
    }
}

} // namespace halvex::Components
