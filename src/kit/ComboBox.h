#pragma once

#include "ComboBoxDefaults.h"
#include "Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace Voxim
{

/// The kit's drop-down selector. Shows the selected entry (or `placeholder`) as formatted text
/// with a down-arrow in a 20-pixel column at its right edge; a mouse-up on it opens a
/// `Voxim::PopupMenu` with one row per entry over its host (the nearest enclosing
/// `Voxim::PopupMenu::ParentComponent`), and picking row i writes i into `value`.
///
/// The box keeps no selection of its own: `value`, which the owner binds to its model with
/// `juce::Value::referTo`, is the selection, read whenever the box paints or opens the menu.
/// Only an int or int64 below the number of `items` and not negative selects an entry;
/// anything else (void, bool, double, string, out of range) reads as no selection.
///
/// Picking row i: `value` becomes the int i (void if `items` has shrunk below i + 1 since the
/// menu opened), the box repaints, then `onChange` runs. Picking the selected row again does
/// all of that again. Closing the menu without a pick changes nothing. The menu holds only a
/// safe pointer to the box: a box deleted while its menu is open is simply not written to.
///
/// Owners set `onChange`, `font`, `placeholder`, `value` and `items` directly and swap the
/// text formatter with `setItemFormatter`. `font` is only for the owner's measuring of
/// formatted entries (the box draws in the formatter's fonts). Change `items` or `placeholder`
/// and call `repaint()`; a change of `value` repaints by itself.
/// Threads: the message thread only.
class ComboBox : public juce::Component,
                 public juce::Value::Listener
{
public:
    using ItemFormatter = ComboBoxDefaults::ItemFormatter;

    /// Empty, with no selection and the default formatter.
    ComboBox();
    ~ComboBox() override;

    /// The entry `value` selects, or none (see the class comment for the rules).
    [[nodiscard]] std::optional<size_t> getSelectedIndex() const;

    /// Replaces the formatter and repaints; an empty function installs the default
    /// (`ComboBoxDefaults::itemFormatter`), so the formatter is never empty.
    void setItemFormatter (ItemFormatter formatter);

    /// The formatter in use; never empty. Owners format entries with it to measure them.
    [[nodiscard]] const ItemFormatter& getItemFormatter() const noexcept { return itemFormatter; }

    /// Width of the arrow column at the right edge; a narrower box is all arrow column.
    static constexpr int arrowColumnWidth = 20;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void valueChanged (juce::Value& changedValue) override;

    /// Called after a pick has written `value` and repainted the box; may be empty.
    std::function<void()> onChange;

    /// The font owners measure formatted entries in (the shared combo box font).
    juce::Font font;

    /// The arrow, drawn at its natural size in the arrow column: `icon` normally, `hoverIcon`
    /// while the mouse is over the box.
    Icon icon;
    Icon hoverIcon;

    /// Shown when `value` selects no entry.
    juce::String placeholder;

    /// The selected entry's index (see the class comment).
    juce::Value value;

    /// The entry texts in display order; an entry's index is its position.
    std::vector<juce::String> items;

private:
    /// Row i of an open menu was chosen.
    void pick (size_t index);

    ItemFormatter itemFormatter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBox)
};

} // namespace Voxim
