#pragma once

#include "Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace halvex
{

/// A button drawn as an icon: the off icon while its toggle state is off, the on icon while it
/// is on, recoloured on every paint from four colour ids chosen by toggle state and highlight.
/// A click does not toggle it unless its user says so (`setClickingTogglesState`).
/// Threads: the message thread. Painting changes the icons' drawables (colours and transform).
class IconButton : public juce::Button
{
public:
    /// Which parts of the icon take the state colour; the other parts turn transparent (and
    /// stay so, since recolouring changes the icon for good).
    enum RecolourMode
    {
        fillOnly = 0,
        strokeOnly = 1,
        fillAndStroke = 2
    };

    struct Icons
    {
        Icon offIcon;
        std::optional<Icon> onIcon;                      ///< absent: a copy of `offIcon`
        juce::RectanglePlacement placement { juce::RectanglePlacement::centred };
        RecolourMode recolourMode = fillAndStroke;
        std::optional<RecolourMode> recolourModeWhenOn;  ///< absent: `recolourMode`

        /// One icon for both states, which is what most buttons show.
        static Icons single (Icon icon, juce::RectanglePlacement placement, RecolourMode mode)
        {
            Icons icons;
            icons.offIcon = std::move (icon);
            icons.placement = placement;
            icons.recolourMode = mode;
            return icons;
        }

        /// An icon drawn at its own size, centred: the small buttons of the header and the tiles.
        static constexpr int naturalSizeCentred = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
    };

    /// The state colours. An id counts as set when the button, one of its parents or the
    /// look-and-feel in effect for the button specifies it; it is read where it was found. With
    /// the chosen id set nowhere the icon keeps the colours it last had. A highlight id that is
    /// set nowhere leaves the highlighted button in its plain colour.
    enum ColourIds
    {
        offColourId = 0x4000100,     ///< toggle off
        onColourId = 0x4000101,      ///< toggle on
        offOverColourId = 0x4000102, ///< toggle off, under the pointer or held down
        onOverColourId = 0x4000103   ///< toggle on, under the pointer or held down
    };

    /// A button with an empty name and no icons; it draws nothing until `setIcons`.
    IconButton();
    ~IconButton() override;

    /// Replaces the icons and repaints. Without an on icon the button gets its own copy of the
    /// off icon, so the two states never share a tree.
    void setIcons (Icons newIcons);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void colourChanged() override;

private:
    std::optional<Icons> icons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace halvex

/// Sets a button's four state colours from an on and an off colour. The highlight colours are
/// fixed from the button's toggle state at the time of the call: 0.8 times the brightness while
/// it is on, 1.2 times (at most full brightness) while it is off; call again after each state
/// change.
void setIconButtonColours (halvex::IconButton& button, juce::Colour onColour, juce::Colour offColour);
