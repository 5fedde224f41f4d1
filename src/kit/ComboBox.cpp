/*
 * Paints the selection read from value, opens a popup menu of the items on mouse-up, and writes a
 * picked row back into value; the box listens to value, so a change made elsewhere repaints it.
 * Each menu row captures its index and a SafePointer to the box, and pick checks the index again
 * against the current items, which may change while the menu is open.
 */
#include "ComboBox.h"

#include "EmbeddedResources.h"
#include "Palette.h"
#include "PopupMenu.h"
#include "SharedFonts.h"

#include <algorithm>

namespace Voxim
{

namespace
{

Icon makeArrow (juce::Colour colour)
{
    return Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::arrowDown), colour);
}

} // namespace

ComboBox::ComboBox()
    : font (getSharedFonts().comboBoxFont),
      icon (makeArrow (Palette::foregroundOffColour)),
      hoverIcon (makeArrow (Palette::foregroundDimColour))
{
    // The empty function falls back to the default formatter, so the formatter is set before the
    // first paint.
    setItemFormatter ({});
    value.addListener (this);
    setRepaintsOnMouseActivity (true);
}

ComboBox::~ComboBox() = default;

std::optional<size_t> ComboBox::getSelectedIndex() const
{
    const auto selection = value.getValue();

    // A double or bool selects nothing, even when it holds a whole number.
    if (! selection.isInt() && ! selection.isInt64())
        return std::nullopt;

    const auto index = static_cast<juce::int64> (selection);

    // Negative values are rejected before the unsigned cast, so the size comparison only sees
    // non-negative indices.
    if (index < 0 || static_cast<juce::uint64> (index) >= items.size())
        return std::nullopt;

    return static_cast<size_t> (index);
}

void ComboBox::setItemFormatter (ItemFormatter formatter)
{
    itemFormatter = formatter ? std::move (formatter) : ComboBoxDefaults::itemFormatter;
    repaint();
}

void ComboBox::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    const auto selected = getSelectedIndex();
    const auto& text = selected.has_value() ? items[*selected] : placeholder;
    const auto attributed = itemFormatter (text, selected.has_value(), isMouseOver (false));

    // E.g. a box 200 wide gives 180 for text and 20 for the arrow; a box 15 wide gives the arrow
    // all 15 and the text none.
    const float iconWidth = static_cast<float> (std::min (width, arrowColumnWidth));
    const float textWidth = static_cast<float> (width) - iconWidth;

    attributed.draw (g, { 0.0f, 0.0f, textWidth, static_cast<float> (height) });

    drawIconWithin (isMouseOver (false) ? hoverIcon : icon, g,
                    juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize),
                    { textWidth, 0.0f, iconWidth, static_cast<float> (height) });
}

void ComboBox::mouseUp (const juce::MouseEvent&)
{
    const auto selected = getSelectedIndex();
    std::vector<PopupMenu::Item> menuItems;
    menuItems.reserve (items.size());

    for (size_t index = 0; index < items.size(); ++index)
    {
        PopupMenu::Item item;
        item.text = items[index];
        item.onSelect = [box = juce::Component::SafePointer<ComboBox> (this), index] {
            if (box != nullptr)
                box->pick (index);
        };
        item.indent = 0;
        // An empty selection compares unequal to every index, so no row starts selected.
        item.initialSelected = selected == index;
        item.enabled = true;
        menuItems.push_back (std::move (item));
    }

    PopupMenu::show (*this, menuItems);
}

void ComboBox::pick (size_t index)
{
    // A row beyond the items that remain writes void, which reads as no selection.
    if (index < items.size())
        value = static_cast<int> (index);
    else
        value = juce::var();

    repaint();

    // Runs on every pick, including a pick of the row already selected.
    if (onChange)
        onChange();
}

void ComboBox::valueChanged (juce::Value&)
{
    repaint();
}

} // namespace Voxim
