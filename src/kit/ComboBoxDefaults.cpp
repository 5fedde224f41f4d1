/*
 * Builds the attributed text kit combo boxes draw for an entry, choosing its colour from selection
 * and hover and using the shared combo box font.
 */
#include "ComboBoxDefaults.h"

#include "Palette.h"
#include "SharedFonts.h"

namespace Voxim
{

juce::AttributedString ComboBoxDefaults::formatItem (const juce::String& text, bool isSelected, bool isMouseOver)
{
    auto colour = isSelected ? Palette::foregroundColour : Palette::foregroundOffColour;

    // Hover brightens whichever base colour was chosen, so selected and unselected text stay
    // apart.
    if (isMouseOver)
        colour = colour.brighter (0.4f);

    juce::AttributedString attributed;
    attributed.append (text, getSharedFonts().comboBoxFont, colour);
    attributed.setJustification (juce::Justification::centredRight);
    return attributed;
}

} // namespace Voxim
