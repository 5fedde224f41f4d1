#include "PopupMenu.h"

#include "AsyncDeleter.h"
#include "Palette.h"
#include "PopupMenuButton.h"
#include "SharedFonts.h"
#include "StyleHelpers.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>

namespace Voxim
{

namespace
{

/// Component property in which every entry carries its item's indent.
const juce::Identifier indentProperty { "popupItemIndent" };

/// Component ID of the entry whose item is the current choice.
const juce::Identifier initialSelectedId { "popupItemInitialSelected" };

constexpr float listCornerSize = 2.0f;

int widthOf (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (getStringWidth (font, text)));
}

/// Moves the keyboard focus among the menu's entries only, round and round, so the focus
/// never leaves the open menu for a control of the host.
class PopupItemTraverser : public juce::KeyboardFocusTraverser
{
public:
    ~PopupItemTraverser() override = default;

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override
    {
        if (parentComponent == nullptr)
            return nullptr;

        for (auto* child : parentComponent->getChildren())
            if (child->getComponentID() == initialSelectedId.toString())
                return child;

        return nullptr;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        return sibling (current, 1);
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        return sibling (current, -1);
    }

private:
    static juce::Component* sibling (juce::Component* current, int step)
    {
        if (current == nullptr)
            return nullptr;

        auto* parent = current->getParentComponent();

        if (parent == nullptr)
            return current;

        const int count = parent->getNumChildComponents();

        if (count == 0)
            return nullptr;

        // A component that is not among the children (index -1) steps from just before the
        // first one.
        const int index = parent->getIndexOfChildComponent (current);
        const int next = ((count + index + step) % count + count) % count;
        return parent->getChildComponent (next);
    }
};

bool hasAnyModifier (const juce::KeyPress& key)
{
    return key.getModifiers().isAnyModifierKeyDown();
}

} // namespace

void PopupMenu::show (juce::Component& owner, const std::vector<Item>& items)
{
    auto* hostComponent = &owner;

    while (hostComponent->getParentComponent() != nullptr
           && dynamic_cast<ParentComponent*> (hostComponent) == nullptr)
        hostComponent = hostComponent->getParentComponent();

    const auto anchor = hostComponent->getLocalArea (&owner, owner.getLocalBounds());

    // Owns itself from here on: it joins the host in its constructor and deletes itself when
    // it closes.
    new PopupMenu (*hostComponent, anchor, items);
}

PopupMenu::PopupMenu (juce::Component& hostToCover, const juce::Rectangle<int>& anchorArea, const std::vector<Item>& menuItems)
    : host (hostToCover),
      area (anchorArea)
{
    const bool anyIndented = std::any_of (menuItems.begin(), menuItems.end(),
                                          [] (const Item& item) { return item.indent >= 1; });
    const auto justification = anyIndented ? juce::Justification::centredLeft : juce::Justification::centred;
    const auto& font = getSharedFonts().bodyFont;

    for (size_t index = 0; index < menuItems.size(); ++index)
    {
        const auto& item = menuItems[index];
        std::unique_ptr<juce::Component> entry;
        int naturalWidth = 0;

        if (! item.onSelect)
        {
            auto label = std::make_unique<juce::Label>();
            setupLabel (*label, std::nullopt, Palette::foregroundOffColour);
            label->setText (item.text, juce::dontSendNotification);
            label->setJustificationType (justification);
            const auto border = label->getBorderSize();
            naturalWidth = widthOf (label->getFont(), item.text) + border.getLeft() + border.getRight();
            entry = std::move (label);
        }
        else
        {
            auto button = std::make_unique<PopupMenuButton> (item.text);
            button->font = font;
            button->justification = justification;
            button->isFirst = index == 0;
            button->isLast = index + 1 == menuItems.size();
            button->setToggleState (item.initialSelected, juce::dontSendNotification);
            button->setEnabled (item.enabled);

            // Choosing deletes the menu, and with it this very function object: everything
            // the choice needs after that point lives in locals.
            button->onClick = [this, onSelect = item.onSelect] {
                const auto chosen = onSelect;
                juce::Component::SafePointer<PopupMenu> menu (this);
                chosen();

                if (menu != nullptr)
                    menu->finishChoice();
            };

            naturalWidth = widthOf (button->font, button->getButtonText());
            entry = std::move (button);
        }

        entry->getProperties().set (indentProperty, item.indent);
        entry->setWantsKeyboardFocus (true);

        if (item.initialSelected)
            entry->setComponentID (initialSelectedId.toString());

        contentWidth = std::max (contentWidth, item.indent + naturalWidth);
        addAndMakeVisible (*entry);
        items.push_back (std::move (entry));
    }

    // An open list belongs above everything the host shows, a panel over the host included.
    setAlwaysOnTop (true);
    host.addAndMakeVisible (this);
    setBounds (host.getLocalBounds());
    host.addComponentListener (this);
}

PopupMenu::~PopupMenu()
{
    stopListeningToHost();

    while (! items.empty())
        items.pop_back();
}

juce::Rectangle<int> PopupMenu::getListBounds() const noexcept
{
    const int height = entryHeight * static_cast<int> (items.size());
    const int width = std::max (contentWidth, area.getWidth());
    const int x = area.getRight() - width;
    // The menu took the host's size when it opened and keeps it, so its own height stands for
    // the host's (and stays readable after the host is gone).
    const int y = area.getBottom() + height > getHeight() ? area.getY() - height : area.getBottom();
    return { x, y, width, height };
}

void PopupMenu::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto& entry : items)
    {
        const auto indent = static_cast<float> (static_cast<double> (entry->getProperties().getWithDefault (indentProperty, 0)));
        box.items.add (juce::FlexItem (*entry)
                           .withHeight (static_cast<float> (entryHeight))
                           .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, indent)));
    }

    box.items.add (juce::FlexItem().withFlex (1.0f));
    box.performLayout (getListBounds().toFloat());
}

void PopupMenu::paint (juce::Graphics& g)
{
    const auto list = getListBounds().toFloat();

    g.setColour (Palette::popupMenuBackgroundColour);
    g.fillRoundedRectangle (list, listCornerSize);

    // A faint light top edge and dark bottom edge lift the list off whatever lies under it.
    g.setGradientFill (juce::ColourGradient::vertical (Palette::popupMenuTopEdgeColour, list.getY(),
                                                       Palette::popupMenuBottomEdgeColour, list.getBottom()));
    g.drawRoundedRectangle (list, listCornerSize, 1.0f);
}

void PopupMenu::mouseUp (const juce::MouseEvent&)
{
    close();
}

void PopupMenu::parentHierarchyChanged()
{
    if (getParentComponent() != nullptr)
        grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> PopupMenu::createKeyboardFocusTraverser()
{
    return std::make_unique<PopupItemTraverser>();
}

bool PopupMenu::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (! hasAnyModifier (key))
            close();

        return true;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused->getParentComponent() != this || hasAnyModifier (key))
        return true;

    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::rightKey))
        focused->moveKeyboardFocusToSibling (true);
    else if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::leftKey))
        focused->moveKeyboardFocusToSibling (false);

    return true;
}

void PopupMenu::componentChildrenChanged (juce::Component& component)
{
    // Something laid over the list afterwards (a panel opening) would hide it, half covered,
    // and leave it open after the panel has gone: it closes instead.
    if (&component == &host && host.getIndexOfChildComponent (this) < host.getNumChildComponents() - 1)
        close();
}

void PopupMenu::componentBeingDeleted (juce::Component& component)
{
    if (&component != &host)
        return;

    // The host is going: never touch it again, not even from the destructor.
    stopListeningToHost();
    close();
}

void PopupMenu::close()
{
    if (deletionPosted)
        return;

    deletionPosted = true;
    halvex::AsyncDeleter<PopupMenu>::post (std::unique_ptr<PopupMenu> (this));
}

void PopupMenu::finishChoice()
{
    if (! deletionPosted)
    {
        delete this;
        return;
    }

    // The posted message owns the menu now. Leave the host so the menu can be neither seen
    // nor chosen from again before that message deletes it.
    stopListeningToHost();

    if (auto* currentParent = getParentComponent())
        currentParent->removeChildComponent (this);
}

void PopupMenu::stopListeningToHost() noexcept
{
    if (! listeningToHost)
        return;

    listeningToHost = false;
    host.removeComponentListener (this);
}

} // namespace Voxim
