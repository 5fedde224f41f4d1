#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Voxim
{

/// The kit's drop-down list. Not a window: a transparent component laid over the whole of a
/// host component, with a small list box drawn against the component that opened it (the
/// owner), right-aligned with it, below it or, when there is no room below, above it. Each
/// entry is a button that can be chosen or a plain label.
///
/// Opening: `show`; the menu lies above everything the host shows, panels over it included.
/// Closing: choosing an entry (its `onSelect` runs, then the menu is deleted at once), a
/// mouse-up anywhere in the host outside the entries, Escape, anything laid over the menu in
/// the host afterwards (a panel opening), or the host's deletion; all but the first delete the
/// menu through the message queue, so it stays shown and usable until that message arrives. However many of these come before the deletion runs,
/// the menu is deleted exactly once and `onSelect` runs at most once per choice.
///
/// Keys: the entry marked `initialSelected` takes the keyboard focus when the menu opens;
/// Return chooses the focused entry, the cursor keys move the focus from entry to entry with
/// wrap-around (down and right forwards, up and left backwards), Escape closes. Every key that
/// reaches the menu is used, so none passes on to the host while the menu has the focus. With
/// no marked entry nothing in the menu is focused, and the keys go where the framework puts
/// the focus (the host, when it wants it).
///
/// Ownership: a menu owns itself. Nobody holds a pointer to it after `show` returns and the
/// owner is not told when it closes; an owner that needs the choice gets it through
/// `onSelect`. Callbacks that refer to the owner should hold a `juce::Component::SafePointer`
/// to it: the owner may go while the menu is open.
/// Threads: the message thread only.
class PopupMenu : public juce::Component,
                  private juce::ComponentListener
{
public:
    /// One entry, copied from the caller's list.
    struct Item
    {
        juce::String text;
        /// Called when the entry is chosen, while the menu is still shown. Empty: the entry is
        /// a label that cannot be chosen.
        std::function<void()> onSelect;
        /// Left indentation in pixels. One indented item left-aligns every entry of the menu.
        int indent = 0;
        /// The entry stands for the current choice: drawn in the on state, focused on opening.
        bool initialSelected = false;
        /// Whether a button entry can be chosen (a disabled one is drawn but ignores clicks
        /// and Return).
        bool enabled = true;
    };

    /// Marker base: a component that derives from it (besides `juce::Component`) hosts every
    /// menu opened by one of its descendants. Without one, the owner's top-level component
    /// hosts the menu.
    class ParentComponent
    {
    protected:
        ParentComponent() = default;
        ~ParentComponent() = default;
    };

    /// Opens a menu over the owner's host: the nearest ancestor-or-self of `owner` that is a
    /// `ParentComponent`, else its top-level component. The list is placed against the owner's
    /// bounds as they are now; later moves of the owner or size changes of the host do not
    /// move it. An empty `items` gives an invisible list: the first mouse-up anywhere in the
    /// host closes it.
    static void show (juce::Component& owner, const std::vector<Item>& items);

    ~PopupMenu() override;

    /// Every entry is this high, in pixels.
    static constexpr int entryHeight = 25;

    void mouseUp (const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    /// Builds the entries, covers `host` and joins it as its front-most child. `area` is the
    /// owner's bounds in the host's coordinates.
    PopupMenu (juce::Component& hostToCover, const juce::Rectangle<int>& area, const std::vector<Item>& items);

    void componentChildrenChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    /// Where the list box lies, in the host's coordinates (which are the menu's).
    [[nodiscard]] juce::Rectangle<int> getListBounds() const noexcept;

    /// Posts the menu's deletion unless it is posted already. May delete the menu before it
    /// returns (when nothing can be posted): touch nothing of it afterwards.
    void close();

    /// After an entry's `onSelect`: deletes the menu at once, or, when its deletion is posted
    /// already, only takes it out of the host and leaves the deletion to that message.
    void finishChoice();

    void stopListeningToHost() noexcept;

    juce::Component& host;
    bool listeningToHost = true;
    bool deletionPosted = false;
    juce::Rectangle<int> area;
    std::vector<std::unique_ptr<juce::Component>> items;
    int contentWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenu)
};

} // namespace Voxim
