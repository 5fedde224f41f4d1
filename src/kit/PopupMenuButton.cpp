/*
 * Paints one popup-menu entry by hand: a hover fill whose corners round only at the list's two
 * ends, text coloured by the toggle state and brightened on hover, and an outline for a focused
 * entry that is not current.
 */
#include "PopupMenuButton.h"

#include "Palette.h"
#include "SharedFonts.h"

namespace Voxim
{

namespace
{

constexpr float cornerSize = 2.0f;
constexpr float hoverBrightening = 0.4f;

} // namespace

PopupMenuButton::PopupMenuButton (const juce::String& itemText)
    : juce::TextButton (itemText),
      font (getSharedFonts().bodyFont)
{
}

PopupMenuButton::~PopupMenuButton() = default;

void PopupMenuButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    // Children do not count: only the entry's own rectangle decides whether it is drawn as
    // hovered.
    const bool isHovered = isMouseOver (false);
    const bool isCurrent = getToggleState();

    if (isHovered)
    {
        // Only the list's outer corners are rounded, so a hovered row never shows a notch
        // against its neighbours.
        juce::Path fill;
        fill.addRoundedRectangle (static_cast<float> (bounds.getX()), static_cast<float> (bounds.getY()),
                                  static_cast<float> (bounds.getWidth()), static_cast<float> (bounds.getHeight()),
                                  cornerSize, cornerSize,
                                  isFirst, isFirst, isLast, isLast);
        g.setColour (Palette::foregroundOffColour);
        g.fillPath (fill);
    }

    auto textColour = Palette::foregroundOffColour;

    // The palette colour applies unless `textColourOnId` is set on the entry itself or in its
    // look-and-feel.
    if (isCurrent)
    {
        const auto onId = juce::TextButton::textColourOnId;
        textColour = isColourSpecified (onId) || getLookAndFeel().isColourSpecified (onId)
                         ? findColour (onId)
                         : Palette::foregroundColour;
    }

    // Brightening comes after the state's colour is chosen, so a hovered current entry shows a
    // brighter on colour and a hovered plain entry a brighter off colour.
    if (isHovered)
        textColour = textColour.brighter (hoverBrightening);

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (getButtonText(), bounds, justification, false);

    if (hasKeyboardFocus (false) && ! isCurrent)
    {
        g.setColour (Palette::foregroundOffColour);
        g.drawRect (bounds, 1);
    }
}

} // namespace Voxim
