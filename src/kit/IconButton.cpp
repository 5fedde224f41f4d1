/*
 * Paints an IconButton by choosing the on or off icon and colour id from its toggle state, using
 * the over colour when highlighted. It recolours that icon's drawable according to the recolour
 * mode and draws it over the whole button. setIcons makes sure both states have their own tree,
 * and setIconButtonColours fills the four colour ids.
 */
#include "IconButton.h"

#include "ColourLookup.h"

namespace halvex
{

IconButton::IconButton()
    : juce::Button (juce::String())
{
}

IconButton::~IconButton() = default;

void IconButton::setIcons (Icons newIcons)
{
    // Icon's copy constructor deep-copies the tree.
    if (! newIcons.onIcon.has_value())
        newIcons.onIcon = newIcons.offIcon;

    icons = std::move (newIcons);
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    if (! icons.has_value())
        return;

    const bool toggledOn = getToggleState();
    // setIcons always fills onIcon, so it can be dereferenced here.
    auto& icon = toggledOn ? *icons->onIcon : icons->offIcon;

    auto colour = findSpecifiedColour (*this, toggledOn ? onColourId : offColourId);

    if (shouldDrawButtonAsHighlighted)
        if (auto overColour = findSpecifiedColour (*this, toggledOn ? onOverColourId : offOverColourId))
            colour = overColour;

    if (colour.has_value() && icon.drawable != nullptr)
    {
        const auto mode = toggledOn ? icons->recolourModeWhenOn.value_or (icons->recolourMode) : icons->recolourMode;
        // The excluded part is set to transparent black; after that, recolourDrawable treats it as
        // invisible and never colours it again.
        const auto fillColour = mode == strokeOnly ? juce::Colours::transparentBlack : *colour;
        const auto strokeColour = mode == fillOnly ? juce::Colours::transparentBlack : *colour;
        recolourDrawable (*icon.drawable, fillColour, strokeColour);
    }

    // Drawn even without a colour, in the icon's last colours.
    drawIconWithin (icon, g, icons->placement, getLocalBounds().toFloat());
}

void IconButton::colourChanged()
{
    // Any setColour on the button repaints it, so the new state colour shows.
    repaint();
}

} // namespace halvex

void setIconButtonColours (halvex::IconButton& button, juce::Colour onColour, juce::Colour offColour)
{
    // Darker under the pointer while on, brighter while off, so hovering always shows.
    const float highlightBrightness = button.getToggleState() ? 0.8f : 1.2f;

    button.setColour (halvex::IconButton::onColourId, onColour);
    button.setColour (halvex::IconButton::onOverColourId, onColour.withMultipliedBrightness (highlightBrightness));
    button.setColour (halvex::IconButton::offColourId, offColour);
    button.setColour (halvex::IconButton::offOverColourId, offColour.withMultipliedBrightness (highlightBrightness));
}
