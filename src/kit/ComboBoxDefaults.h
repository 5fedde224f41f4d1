#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Voxim
{

/// The kit-wide defaults of `Voxim::ComboBox`.
struct ComboBoxDefaults
{
    /// Makes the attributed text a combo box draws for `text`. `isSelected`: the text is the
    /// selected entry (false for the placeholder, and for entries an owner measures);
    /// `isMouseOver`: the mouse is over the box (false when measuring).
    using ItemFormatter = std::function<juce::AttributedString (const juce::String& text, bool isSelected, bool isMouseOver)>;

    /// The text in the shared combo box font, right-aligned and vertically centred, in
    /// `Palette::foregroundColour` when selected, else `Palette::foregroundOffColour`;
    /// brightened by 0.4 (`juce::Colour::brighter`) while the mouse is over the box.
    [[nodiscard]] static juce::AttributedString formatItem (const juce::String& text, bool isSelected, bool isMouseOver);

    /// `formatItem` as a formatter. Defined in this header (inline), so it is built before the
    /// static objects of any file that includes it, which may copy it.
    static inline const ItemFormatter itemFormatter { &formatItem };
};

} // namespace Voxim
