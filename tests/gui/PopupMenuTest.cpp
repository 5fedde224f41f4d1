// The popup menu: which component hosts it, where its list opens, how its entries are laid out
// and drawn, the keyboard and the mouse in a real window, and that it is deleted exactly once
// however its close requests and choices cross.

#include "ComponentImage.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PopupTestHost.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <PopupMenu.h>
#include <PopupMenuButton.h>
#include <SharedFonts.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace
{

using Item = Voxim::PopupMenu::Item;

// Rounds the body font's width of `text` up to whole pixels, so expected list and entry widths can
// be compared with integer component bounds; a text 41.2 wide counts as 42.
int measuredWidth (const juce::String& text)
{
    return static_cast<int> (std::ceil (getStringWidth (getSharedFonts().bodyFont, text)));
}

/// Items that count their choices in `chosen` (index by index) and hold `token`, so a test can
/// tell from its use count how many copies of the callbacks are still alive.
struct ChoiceRecorder
{
    // Holds the index each callback was built with, not its position in the menu, so a label
    // between buttons leaves a gap, as with "Fourth" given index 3 after a label at position 2.
    std::vector<int> chosen;
    // Every onSelect copies this pointer, so its use count is one for the recorder plus one per
    // callback copy still alive in an Item or a menu.
    std::shared_ptr<int> token = std::make_shared<int> (0);

    /// When set, each choice also records whether a menu was showing over this host then.
    const juce::Component* watchedHost = nullptr;
    // Filled only while `watchedHost` is set, with one value per entry pushed to `chosen`.
    std::vector<bool> menuShownDuringChoice;

    // The callback captures `this`, so the recorder must outlive any call of it; each test
    // declares the recorder beside the menu and closes the menu before the recorder goes out of
    // scope.
    Item button (const juce::String& text, int index)
    {
        Item item;
        item.text = text;
        item.onSelect = [this, index, held = token] {
            chosen.push_back (index);

            if (watchedHost != nullptr)
            {
                // The menu is looked up at the moment of the choice, so a false here means the
                // menu was already hidden or gone when the callback ran.
                const auto* menu = findOpenMenu (*watchedHost);
                menuShownDuringChoice.push_back (menu != nullptr && menu->isShowing());
            }
        };
        return item;
    }

    /// A button item that stands for the current choice.
    Item current (const juce::String& text, int index)
    {
        auto item = button (text, index);
        // With this flag the entry takes the keyboard focus when the menu opens, as the focus
        // tests check.
        item.initialSelected = true;
        return item;
    }

    // Subtracts the recorder's own reference; for example two Items built by button() and still
    // held in a vector give 3 - 1 = 2, and 0 means no callback survives anywhere.
    [[nodiscard]] long copiesAlive() const { return token.use_count() - 1; }
};

// An Item with text and no onSelect, which the menu shows as a juce::Label, as the justification
// test checks.
Item label (const juce::String& text)
{
    Item item;
    item.text = text;
    return item;
}

/// A host with one owner component in it, for menus to open against.
struct Scene
{
    // The default 300 x 200 host is the size the layout cases below count against.
    explicit Scene (juce::Rectangle<int> ownerBounds, int hostWidth = 300, int hostHeight = 200)
        : host (hostWidth, hostHeight)
    {
        owner.setBounds (ownerBounds);
        host.addAndMakeVisible (owner);
    }

    /// Shows the host in a real window and focuses it, as a click on the owner leaves it,
    /// then opens the menu.
    Voxim::PopupMenu& openInFocusedWindow (const std::vector<Item>& items)
    {
        // Kept in a member so the window, and with it the focus, lasts as long as the scene.
        window = std::make_unique<TestWindow> (host);

        // Throwing makes the test fail at once instead of running keyboard checks against a host
        // that never had the focus.
        if (! window->giveKeyboardFocusTo (host))
            throw std::runtime_error ("the host did not get the keyboard focus");

        return open (items);
    }

    Voxim::PopupMenu& open (const std::vector<Item>& items)
    {
        // show() builds the menu inside the host; it is found afterwards by searching the host,
        // and a missing menu throws so callers can always use the returned reference.
        Voxim::PopupMenu::show (owner, items);
        auto* menu = findOpenMenu (host);

        if (menu == nullptr)
            throw std::logic_error ("no menu opened");

        return *menu;
    }

    PopupTestHost host;
    juce::Component owner;
    std::unique_ptr<TestWindow> window;
};

// Starts from the first entry's bounds rather than from the empty rectangle, then grows to cover
// the rest; with no entries it returns an empty rectangle.
juce::Rectangle<int> listBoundsOf (const Voxim::PopupMenu& menu)
{
    juce::Rectangle<int> bounds;

    for (auto* entry : entriesOf (menu))
        bounds = bounds.isEmpty() ? entry->getBounds() : bounds.getUnion (entry->getBounds());

    return bounds;
}

/// Lets posted deletions run, then deletes a menu still open over `host` as its last owner
/// would, so no test leaves a menu behind for the next one.
void closeMenus (juce::Component& host)
{
    // Dispatching first lets a deletion that is already posted run, so only a menu still open
    // afterwards is deleted here; deleting a null pointer does nothing.
    dispatchPendingMessages();
    delete findOpenMenu (host);
}

// Passing false to hasKeyboardFocus counts only the entry itself, so the index is that of the
// focused entry; nullopt means the focus is elsewhere, for example on the host.
std::optional<int> focusedEntryIndex (const Voxim::PopupMenu& menu)
{
    const auto entries = entriesOf (menu);

    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index]->hasKeyboardFocus (false))
            return static_cast<int> (index);

    return std::nullopt;
}

} // namespace

// Entries are 25 high. An owner bottom of 150 plus 50 for two entries ends at 200, the host's
// height, so the list fits below. At 151 it would end at 201, so it opens above at 126 - 50 = 76.
// Eight entries under an owner at 180 need 200 more, and above gives 180 - 200 = -20, with no
// clamping. A list wider than its owner keeps the owner's right edge: 10 + 20 = 30, so its x is 30
// - longWidth.
TEST (PopupMenu, OpensBelowTheOwnerUnlessOnePixelIsMissingAndGrowsToTheLeft)
{
    const juce::String longText = "A far longer entry than its owner";
    const int longWidth = measuredWidth (longText);
    const std::vector<juce::String> eight { "1", "2", "3", "4", "5", "6", "7", "8" };

    struct Case
    {
        juce::Rectangle<int> owner;
        std::vector<juce::String> texts;
        juce::Rectangle<int> expectedList;
        const char* why;
    };

    // Host 300 x 200; each entry is 25 high.
    const std::vector<Case> cases {
        { { 200, 125, 80, 25 }, { "One", "Two" }, { 200, 150, 80, 50 }, "exact fit: 150 + 50 = 200 opens below" },
        { { 200, 126, 80, 25 }, { "One", "Two" }, { 200, 76, 80, 50 }, "one pixel more opens above" },
        { { 10, 20, 20, 25 }, { longText, "B" }, { 30 - longWidth, 45, longWidth, 50 },
          "wider than the owner: right edges aligned, past the host's left edge" },
        { { 10, 180, 80, 20 }, eight, { 10, -20, 80, 200 }, "no room above either: opens above, not clamped" },
    };

    for (const auto& c : cases)
    {
        // A fresh scene and recorder per case, so no menu or callback carries over from the case
        // before.
        Scene scene (c.owner);
        ChoiceRecorder recorder;
        std::vector<Item> items;

        for (const auto& text : c.texts)
            items.push_back (recorder.button (text, static_cast<int> (items.size())));

        auto& menu = scene.open (items);
        // The menu spans its whole host, so a release anywhere in the host reaches it, while its
        // entries sit only in the list box.
        EXPECT_EQ (menu.getBounds(), scene.host.getLocalBounds()) << c.why << ": the menu covers its host";
        EXPECT_EQ (listBoundsOf (menu), c.expectedList) << c.why;

        const auto entries = entriesOf (menu);
        ASSERT_EQ (entries.size(), c.texts.size());

        // Entry k is the list's column at y + 25 * k, one row high, so the entries stack with no
        // gaps.
        for (size_t k = 0; k < entries.size(); ++k)
            EXPECT_EQ (entries[k]->getBounds(),
                       c.expectedList.withY (c.expectedList.getY() + 25 * static_cast<int> (k)).withHeight (25))
                << c.why << ", entry " << k;

        // Deletes this case's menu before its Scene is destroyed.
        closeMenus (scene.host);
    }
}

TEST (PopupMenu, IsHostedByTheNearestMarkedAncestorElseByTheTopLevelComponent)
{
    // outer (marked) > inner (marked) > panel at (40, 30) > owner at (10, 5, 60, 20).
    struct MarkedComponent : juce::Component, Voxim::PopupMenu::ParentComponent
    {
    };

    // Run once with the inner component marked, where it hosts the menu, and once unmarked, where
    // the search goes on up to `outer`.
    for (const bool innerIsMarked : { true, false })
    {
        MarkedComponent outer;
        // Plain juce::Component does not derive from ParentComponent, so the unmarked case skips
        // this level.
        std::unique_ptr<juce::Component> inner = innerIsMarked ? std::make_unique<MarkedComponent>()
                                                               : std::make_unique<juce::Component>();
        juce::Component panel, owner;
        outer.setSize (400, 300);
        inner->setBounds (20, 20, 300, 200);
        panel.setBounds (40, 30, 200, 100);
        owner.setBounds (10, 5, 60, 20);
        outer.addAndMakeVisible (*inner);
        inner->addAndMakeVisible (panel);
        panel.addAndMakeVisible (owner);

        Voxim::PopupMenu::show (owner, { label ("Entry") });

        auto& expectedHost = innerIsMarked ? *inner : static_cast<juce::Component&> (outer);
        auto* menu = findOpenMenu (expectedHost);
        ASSERT_NE (menu, nullptr) << (innerIsMarked ? "the nearest marked ancestor" : "the next marked one up");

        // With inner as host, the owner sits at (40 + 10, 30 + 5) = (50, 35), so the list opens at
        // y 55; with outer as host the extra (20, 20) offset gives (70, 55) and y 75. The width
        // stays the owner's 60.
        const auto anchorInHost = expectedHost.getLocalArea (&owner, owner.getLocalBounds());
        EXPECT_EQ (listBoundsOf (*menu), anchorInHost.withY (anchorInHost.getBottom()).withHeight (25))
            << "the owner's bounds are converted into the host's coordinates";

        // The menu lives inside the host found above, so that is the host that is searched and
        // cleaned up.
        closeMenus (expectedHost);
    }

    // No marked ancestor: the owner's top-level component hosts the menu.
    juce::Component topLevel, owner;
    // `topLevel` has no parent and no marker, so it is the only place the menu can be hosted.
    topLevel.setSize (200, 100);
    owner.setBounds (100, 10, 50, 20);
    topLevel.addAndMakeVisible (owner);
    Voxim::PopupMenu::show (owner, { label ("Entry") });
    EXPECT_NE (findOpenMenu (topLevel), nullptr);
    closeMenus (topLevel);
}

TEST (PopupMenu, JustifiesEveryEntryAlikeAndIndentsFromTheListsLeftEdge)
{
    struct Case
    {
        std::vector<int> indents;
        juce::Justification expected;
        const char* why;
    };

    const std::vector<Case> cases {
        { { 0, 0, 0 }, juce::Justification::centred, "no indent: every entry centred" },
        { { 0, 12, 0 }, juce::Justification::centredLeft, "one indent: every entry left-aligned" },
        { { 1, 0, 30 }, juce::Justification::centredLeft, "indent 1 counts" },
    };

    // The widths of these texts together with the indents decide the list width, so the same three
    // are used in every case.
    const std::vector<juce::String> texts { "Noise", "Sidechain", "n/a" };

    for (const auto& c : cases)
    {
        // A narrow owner, so the list is as wide as its widest entry with its indent.
        Scene scene ({ 250, 10, 10, 20 });
        ChoiceRecorder recorder;
        std::vector<Item> items;
        // Becomes the widest indent plus text width, which is the list width when the owner is
        // narrower than every entry.
        int expectedWidth = 0;

        for (size_t k = 0; k < texts.size(); ++k)
        {
            // The last entry is a label: labels follow the same rules.
            auto item = k + 1 < texts.size() ? recorder.button (texts[k], static_cast<int> (k)) : label (texts[k]);
            // Any nonzero indent, even 1, switches every entry to left alignment, including the
            // entries that are not indented.
            item.indent = c.indents[k];
            items.push_back (item);
            expectedWidth = std::max (expectedWidth, c.indents[k] + measuredWidth (texts[k]));
        }

        auto& menu = scene.open (items);
        const auto entries = entriesOf (menu);
        // The owner's right edge at 250 + 10 = 260 is kept, the list opens below the owner at 10 +
        // 20 = 30, and three rows give 75.
        const juce::Rectangle<int> list { 260 - expectedWidth, 30, expectedWidth, 75 };

        for (size_t k = 0; k < entries.size(); ++k)
        {
            // An indented entry is moved right by its indent and narrowed by the same amount, so
            // all entries still end at the list's right edge.
            const int indent = c.indents[k];
            EXPECT_EQ (entries[k]->getBounds(),
                       juce::Rectangle<int> (list.getX() + indent, list.getY() + 25 * static_cast<int> (k), list.getWidth() - indent, 25))
                << c.why << ", entry " << k;

            // Buttons and labels keep their justification in different places, so each kind is
            // read through its own type.
            if (auto* button = dynamic_cast<Voxim::PopupMenuButton*> (entries[k]))
                EXPECT_EQ (button->justification.getFlags(), c.expected.getFlags()) << c.why << ", entry " << k;
            else if (auto* labelEntry = dynamic_cast<juce::Label*> (entries[k]))
                EXPECT_EQ (labelEntry->getJustificationType().getFlags(), c.expected.getFlags()) << c.why << ", label";
            else
                ADD_FAILURE() << "entry " << k << " is neither a button nor a label";
        }

        closeMenus (scene.host);
    }
}

TEST (PopupMenu, PaintsOnlyItsListBoxWithALightTopAndADarkBottomEdge)
{
    // Owner bottom 40 + 20 = 60, so the two empty labels give a list 120 wide and 50 high at y 60.
    Scene scene ({ 100, 40, 120, 20 });
    auto& menu = scene.open ({ label (""), label ("") });

    // The menu alone, on nothing: what it leaves unpainted stays transparent.
    const auto image = renderComponent (menu);
    // Empty texts keep the list at the owner's width, 120.
    const juce::Rectangle<int> list { 100, 60, 120, 50 };
    const auto fill = Palette::popupMenuBackgroundColour;

    // Reduced by 2 so the edge lines and the rounded corners are excluded from the exact fill
    // check.
    EXPECT_TRUE (regionIsNear (image, list.reduced (2), fill, 0)) << "the box, filled";
    EXPECT_TRUE (regionIsNear (image, { 0, 0, 300, 59 }, juce::Colours::transparentBlack, 0)) << "transparent above";
    EXPECT_TRUE (regionIsNear (image, { 0, 111, 300, 89 }, juce::Colours::transparentBlack, 0)) << "and below";
    // These three regions leave a one-pixel ring around the box unchecked: row 59, row 110 and
    // column 99.
    EXPECT_TRUE (regionIsNear (image, { 0, 59, 99, 52 }, juce::Colours::transparentBlack, 0)) << "and beside";

    // Sampled on the box's first and last rows at x 160, the middle of the list.
    const auto top = image.getPixelAt (160, list.getY());
    const auto bottom = image.getPixelAt (160, list.getBottom() - 1);
    EXPECT_GT (top.getPerceivedBrightness(), fill.getPerceivedBrightness()) << "white at alpha 0x1A along the top";
    EXPECT_LT (bottom.getPerceivedBrightness(), fill.getPerceivedBrightness()) << "black at alpha 0x1A along the bottom";

    // Corner size 2: the outermost corner pixels are only partly covered.
    for (const auto corner : { list.getTopLeft(), list.getTopRight() - juce::Point<int> (1, 0),
                               list.getBottomLeft() - juce::Point<int> (0, 1), list.getBottomRight() - juce::Point<int> (1, 1) })
        EXPECT_LT (image.getPixelAt (corner.x, corner.y).getAlpha(), 200) << "rounded at " << corner.toString();

    closeMenus (scene.host);
}

TEST (PopupMenu, HoverFillRoundsOnlyTheListsOuterCorners)
{
    struct Case
    {
        int itemCount;
        int entry;
        bool roundTop;
        bool roundBottom;
        const char* why;
    };

    const std::vector<Case> cases {
        { 3, 0, true, false, "first of three: top corners" },
        { 3, 1, false, false, "middle: square" },
        { 3, 2, false, true, "last of three: bottom corners" },
        { 1, 0, true, true, "single: all four" },
    };

    // Within each case, the entry under test is hovered and then rendered alone to check which of
    // its corners are rounded.
    for (const auto& c : cases)
    {
        Scene scene ({ 100, 10, 120, 20 });
        ChoiceRecorder recorder;
        std::vector<Item> items;

        for (int k = 0; k < c.itemCount; ++k)
            items.push_back (recorder.button ("", k));

        // A real window is needed for moveMouse to leave the entry hovered; the assertion below
        // stops a case whose hover did not take, before the pixel checks.
        TestWindow window (scene.host);
        auto& menu = scene.open (items);
        auto& entry = *entriesOf (menu)[static_cast<size_t> (c.entry)];
        moveMouse (entry, entry.getLocalBounds().getCentre().toFloat());
        ASSERT_TRUE (entry.isMouseOver (false)) << c.why;

        const auto image = renderComponent (entry);
        const auto hover = Palette::foregroundOffColour;
        const int right = entry.getWidth() - 1;
        const int bottom = entry.getHeight() - 1;

        // Row 2 in the middle of the entry lies clear of every corner, so it must show the hover
        // colour exactly.
        EXPECT_TRUE (pixelIsNear (image, right / 2, 2, hover, 0)) << c.why << ": filled";

        for (const auto& [x, y, rounded] : { std::tuple { 0, 0, c.roundTop }, std::tuple { right, 0, c.roundTop },
                                             std::tuple { 0, bottom, c.roundBottom }, std::tuple { right, bottom, c.roundBottom } })
        {
            // Only the list's outer corners are rounded, so an entry's corner pixel is either
            // partly covered or the full hover colour.
            if (rounded)
                EXPECT_LT (image.getPixelAt (x, y).getAlpha(), 200) << c.why << " at (" << x << ", " << y << ")";
            else // JUCE's rasteriser leaves the last column of a filled path at alpha 0xFD
                EXPECT_TRUE (pixelIsNear (image, x, y, hover, 3)) << c.why << " at (" << x << ", " << y << ")";
        }

        closeMenus (scene.host);
    }
}

TEST (PopupMenu, EntryTextIsDimWhenOffBrightWhenCurrentAndBrightensUnderTheMouse)
{
    const juce::String text = "HIHI";
    // A colour set on the entry itself, which must override the look-and-feel's on-text colour,
    // both plain and brightened.
    const juce::Colour ownOnColour { 0xff47a0ff };

    struct Case
    {
        bool current;
        bool hovered;
        std::optional<juce::Colour> setOnEntry;
        juce::Colour expected;
        const char* why;
    };

    // The shared look-and-feel keeps the dark scheme's white for the on-text colour.
    const std::vector<Case> cases {
        { false, false, std::nullopt, Palette::foregroundOffColour, "off" },
        { false, true, std::nullopt, juce::Colour (0xff878b8e), "off, hovered: brightened by 0.4" },
        { true, false, std::nullopt, juce::Colours::white, "current: the look-and-feel's on-text colour" },
        { true, false, ownOnColour, ownOnColour, "current, colour set on the entry itself" },
        { true, true, ownOnColour, ownOnColour.brighter (0.4f), "current, own colour, hovered" },
    };

    for (const auto& c : cases)
    {
        Scene scene ({ 100, 10, 160, 20 });
        ChoiceRecorder recorder;
        // `current` sets the item's initial selection, which decides whether the off or the on
        // text colour is used.
        auto item = c.current ? recorder.current (text, 0) : recorder.button (text, 0);

        // A real window, so the mouse move in the hovered cases leaves the entry under the mouse.
        TestWindow window (scene.host);
        auto& menu = scene.open ({ std::move (item) });
        auto& entry = *entriesOf (menu).front();

        // Large type, so that some pixels of the strokes are fully covered and show the
        // colour itself.
        dynamic_cast<Voxim::PopupMenuButton&> (entry).font = getSharedFonts().bodyFont.withHeight (48.0f);
        // Enlarged to fit the 48-pixel text, so the strokes are not clipped.
        entry.setSize (400, 60);

        // Set after the menu has opened, directly on the entry component, so only that entry's
        // colour changes.
        if (c.setOnEntry.has_value())
            entry.setColour (juce::TextButton::textColourOnId, *c.setOnEntry);

        // (2, 2) lies inside the entry's bounds, so the entry counts as hovered.
        if (c.hovered)
            moveMouse (entry, { 2.0f, 2.0f });

        // Rendered over the menu's own background, so the partly covered edges of the letters
        // blend as they do in the menu.
        const auto image = renderComponent (entry, Palette::popupMenuBackgroundColour);
        // Some pixel in the entry must match the expected colour within 1, which only fully
        // covered stroke pixels can do.
        EXPECT_TRUE (regionContains (image, entry.getLocalBounds(), c.expected, 1)) << c.why;
        closeMenus (scene.host);
    }
}

TEST (PopupMenu, OutlinesTheFocusedEntryUnlessItIsTheCurrentOne)
{
    Scene scene ({ 100, 10, 160, 20 });
    ChoiceRecorder recorder;
    // The current entry gets the focus when the menu opens, as the assertion just below confirms.
    auto& menu = scene.openInFocusedWindow ({ recorder.current ("Current", 0), recorder.button ("Other", 1) });
    const auto entries = entriesOf (menu);
    ASSERT_TRUE (entries[0]->hasKeyboardFocus (false));

    const auto outline = Palette::foregroundOffColour;
    // The middle of the left edge, where an outline would cross a vertical edge away from the
    // corners.
    const auto midLeft = [] (const juce::Image& image) { return juce::Point<int> (0, image.getHeight() / 2); };

    auto image = renderComponent (*entries[0], Palette::popupMenuBackgroundColour);
    EXPECT_TRUE (pixelIsNear (image, midLeft (image).x, midLeft (image).y, Palette::popupMenuBackgroundColour, 0))
        << "the current entry, focused: no outline";

    // Moves the focus from the current entry to the one below it.
    pressKey (menu, juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (entries[1]->hasKeyboardFocus (false));
    image = renderComponent (*entries[1], Palette::popupMenuBackgroundColour);
    // The whole left column and, in the next check, the whole top row carry the outline colour.
    EXPECT_TRUE (regionIsNear (image, { 0, 0, 1, image.getHeight() }, outline, 0)) << "a focused entry that is off: outlined";
    EXPECT_TRUE (regionIsNear (image, { 0, 0, image.getWidth(), 1 }, outline, 0));

    // Entry 0 is still the current entry but no longer focused, and must still have no outline.
    image = renderComponent (*entries[0], Palette::popupMenuBackgroundColour);
    EXPECT_TRUE (pixelIsNear (image, 0, image.getHeight() / 2, Palette::popupMenuBackgroundColour, 0)) << "no longer focused";
    closeMenus (scene.host);
}

TEST (PopupMenu, CursorKeysMoveTheFocusRoundTheEntriesAndEveryKeyIsUsed)
{
    Scene scene ({ 100, 10, 160, 20 });
    ChoiceRecorder recorder;
    // The label at position 2 is part of the focus cycle, as the first step shows.
    auto& menu = scene.openInFocusedWindow ({ recorder.button ("Noise", 0), recorder.current ("Sidechain", 1),
                                              label ("A label"), recorder.button ("Fourth", 3) });
    EXPECT_EQ (focusedEntryIndex (menu), 1) << "the current entry takes the focus on opening";

    using Key = juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    struct Step
    {
        Key key;
        int expectedFocus;
        const char* why;
    };

    // From entry 1: down gives 2, right 3, down wraps to 0, up wraps to 3, and left gives 2. Every
    // key with a modifier, and any key not listed, leaves the focus on 2.
    const std::vector<Step> steps {
        { Key (Key::downKey), 2, "down: next, a label too" },
        { Key (Key::rightKey), 3, "right: next" },
        { Key (Key::downKey), 0, "down from the last: the first" },
        { Key (Key::upKey), 3, "up from the first: the last" },
        { Key (Key::leftKey), 2, "left: previous" },
        { Key (Key::downKey, shift, 0), 2, "shift held: nothing" },
        { Key (Key::upKey, ctrl, 0), 2, "ctrl held: nothing" },
        { Key (Key::leftKey, alt, 0), 2, "alt held: nothing" },
        { Key (Key::escapeKey, shift, 0), 2, "shift+escape: nothing" },
        { Key ('a'), 2, "any other key: nothing" },
    };

    for (const auto& step : steps)
    {
        // pressKey reports whether the key was used; every step must be used, so none of them
        // reaches the host.
        EXPECT_TRUE (pressKey (menu, step.key)) << step.why << ": reported as used";
        EXPECT_EQ (focusedEntryIndex (menu), step.expectedFocus) << step.why;
    }

    // Runs any posted messages, so a close that one of the keys had posted would already have
    // taken effect here.
    dispatchPendingMessages();
    EXPECT_EQ (findOpenMenu (scene.host), &menu) << "still open";
    EXPECT_TRUE (scene.host.keysReceived.empty()) << "no key passed on to the host";
    EXPECT_TRUE (recorder.chosen.empty());

    // Escape only posts the close, so the menu is still found until the queue runs.
    EXPECT_TRUE (pressKey (menu, Key (Key::escapeKey)));
    EXPECT_EQ (findOpenMenu (scene.host), &menu) << "escape closes through the message queue";
    dispatchPendingMessages();
    EXPECT_EQ (findOpenMenu (scene.host), nullptr);
    EXPECT_TRUE (recorder.chosen.empty());
    // Deleting the menu released every copy of the callbacks, so only the recorder's own reference
    // is left.
    EXPECT_EQ (recorder.copiesAlive(), 0) << "the menu and its callbacks are gone";
}

TEST (PopupMenu, ReturnChoosesTheFocusedEntry)
{
    struct Case
    {
        bool enabled;
        std::vector<int> expectedChosen;
        bool expectClosed;
        const char* why;
    };

    const std::vector<Case> cases {
        { true, { 2 }, true, "an enabled entry is chosen and the menu closes" },
        { false, {}, false, "a disabled entry takes no focus; Return goes on to the host" },
    };

    for (const auto& c : cases)
    {
        Scene scene ({ 100, 10, 160, 20 });
        ChoiceRecorder recorder;
        // The current entry takes the focus only while it is enabled, so `enabled` decides whether
        // Return reaches the menu or the host.
        auto third = recorder.current ("Third", 2);
        third.enabled = c.enabled;
        auto& menu = scene.openInFocusedWindow ({ recorder.button ("First", 0), recorder.button ("Second", 1), std::move (third) });

        pressKey (menu, juce::KeyPress (juce::KeyPress::returnKey));
        // Return posts the click instead of running it at once, so nothing is chosen before the
        // queue runs.
        EXPECT_TRUE (recorder.chosen.empty()) << c.why << ": the click is delivered later";
        dispatchPendingMessages();

        EXPECT_EQ (recorder.chosen, c.expectedChosen) << c.why;
        EXPECT_EQ (findOpenMenu (scene.host) == nullptr, c.expectClosed) << c.why;
        // In the disabled case the menu is still open, and this deletes it before the copy count
        // is checked.
        closeMenus (scene.host);
        EXPECT_EQ (recorder.copiesAlive(), 0) << c.why;
    }
}

TEST (PopupMenu, WithNoCurrentEntryTheFocusGoesToTheHost)
{
    Scene scene ({ 100, 10, 160, 20 });
    ChoiceRecorder recorder;
    // With no current entry no item takes the focus, so the host keeps the focus its window gave
    // it.
    auto& menu = scene.openInFocusedWindow ({ recorder.button ("First", 0), recorder.button ("Second", 1) });
    EXPECT_EQ (focusedEntryIndex (menu), std::nullopt);
    EXPECT_TRUE (scene.host.hasKeyboardFocus (false));

    // The key goes to the focused host instead of the menu, so the menu stays open and the host
    // records the key.
    pressKey (menu, juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchPendingMessages();
    EXPECT_EQ (findOpenMenu (scene.host), &menu) << "Escape reached the host, not the menu";
    EXPECT_EQ (scene.host.keysReceived.size(), 1u);

    // (5, 5) lies on the menu's backdrop, which covers the host, away from the list.
    click (scene.host, { 5.0f, 5.0f });
    dispatchPendingMessages();
    EXPECT_EQ (findOpenMenu (scene.host), nullptr) << "a click elsewhere still closes it";
}

TEST (PopupMenu, MouseChoosesAnEnabledButtonAndAnyOtherReleaseClosesOrDoesNothing)
{
    enum class Target
    {
        entry,
        indentMargin,
        elsewhereInHost
    };

    struct Case
    {
        // A plain function pointer; the captureless lambdas below convert to it, so each case
        // builds new items for its own recorder.
        std::vector<Item> (*items) (ChoiceRecorder&);
        Target target;
        size_t entry;
        std::vector<int> expectedChosen;
        bool expectClosed;
        const char* why;
    };

    const auto threeButtons = [] (ChoiceRecorder& r) {
        return std::vector<Item> { r.button ("Noise", 0), r.button ("Sidechain", 1), r.button ("Third", 2) };
    };
    const auto withLabel = [] (ChoiceRecorder& r) { return std::vector<Item> { r.button ("Noise", 0), label ("A label") }; };
    const auto withDisabled = [] (ChoiceRecorder& r) {
        auto disabled = r.button ("Disabled", 1);
        disabled.enabled = false;
        return std::vector<Item> { r.button ("Noise", 0), disabled };
    };
    const auto indented = [] (ChoiceRecorder& r) {
        auto item = r.button ("Indented", 1);
        item.indent = 20;
        return std::vector<Item> { r.button ("Noise", 0), item };
    };
    // An empty list, where any release can only land on the backdrop.
    const auto none = [] (ChoiceRecorder&) { return std::vector<Item> {}; };

    const std::vector<Case> cases {
        { threeButtons, Target::entry, 1, { 1 }, true, "a button entry: chosen, menu gone" },
        { withLabel, Target::entry, 1, {}, false, "a label entry: nothing" },
        { withDisabled, Target::entry, 1, {}, false, "a disabled entry: nothing" },
        { indented, Target::indentMargin, 1, {}, true, "the margin left of an indented entry: closes, chooses nothing" },
        { threeButtons, Target::elsewhereInHost, 0, {}, true, "elsewhere in the host: closes, chooses nothing" },
        { none, Target::elsewhereInHost, 0, {}, true, "no entries: the first release closes" },
    };

    for (const auto& c : cases)
    {
        Scene scene ({ 100, 10, 160, 20 });
        ChoiceRecorder recorder;
        // Set before the items are built, so each choice records whether the menu was still
        // showing.
        recorder.watchedHost = &scene.host;
        // A real window, so the clicks are delivered to the components under the mouse.
        TestWindow window (scene.host);
        auto& menu = scene.open (c.items (recorder));
        const auto entries = entriesOf (menu);

        // The default point is on the backdrop: left of the owner at x 100 and below the list,
        // which ends at y 105 for three entries.
        juce::Point<float> where { 5.0f, 190.0f };

        if (c.target == Target::entry)
            where = entries[c.entry]->getBounds().getCentre().toFloat();
        else if (c.target == Target::indentMargin)
            where = entries[c.entry]->getBounds().getPosition().toFloat() + juce::Point<float> (-10.0f, 12.0f);

        click (scene.host, where);
        // Choices and closes are posted, so the queue runs before the results are checked.
        dispatchPendingMessages();

        EXPECT_EQ (recorder.chosen, c.expectedChosen) << c.why;
        EXPECT_EQ (findOpenMenu (scene.host) == nullptr, c.expectClosed) << c.why;

        // One true per expected choice, showing that each choice ran before the menu was hidden;
        // with no choice the vector stays empty.
        EXPECT_EQ (recorder.menuShownDuringChoice, std::vector<bool> (c.expectedChosen.size(), true))
            << c.why << ": the choice runs while the menu is still shown";

        closeMenus (scene.host);
        // Whether it closed itself or was deleted by closeMenus, the menu must take every callback
        // copy with it.
        EXPECT_EQ (recorder.copiesAlive(), 0) << c.why;
    }
}

TEST (PopupMenu, IsDeletedExactlyOnceWhenCloseRequestsAndChoicesCrossItsDeletion)
{
    // Each case sends its actions without letting the message loop run between them, so every
    // action after the first finds the menu's deletion already posted (or, for Return, posts
    // a click that is delivered after it). Deleting the menu twice crashes the test.
    enum class Action
    {
        escape,
        returnKey,
        releaseOnBackdrop,
        releaseOnEntry,
        deleteHost
    };

    enum class Press
    {
        none,
        onBackdrop,
        onEntry
    };

    struct Case
    {
        Press press;
        std::vector<Action> actions;
        std::vector<int> expectedChosen;
        const char* why;
    };

    const std::vector<Case> cases {
        { Press::none, { Action::escape, Action::escape }, {}, "Escape twice" },
        { Press::onBackdrop, { Action::escape, Action::releaseOnBackdrop }, {}, "Escape, then a release on the backdrop" },
        { Press::onEntry, { Action::escape, Action::releaseOnEntry }, { 1 }, "Escape, then a click on an entry" },
        { Press::none, { Action::returnKey, Action::escape }, { 1 }, "Return, then Escape before the click arrives" },
        { Press::none, { Action::escape, Action::deleteHost }, {}, "Escape, then the host is deleted" },
        { Press::none, { Action::deleteHost }, {}, "the host is deleted" },
    };

    for (const auto& c : cases)
    {
        // The window's content is separate from the host, so deleting the host leaves the window
        // and the event target in place.
        juce::Component windowContent;
        windowContent.setSize (300, 200);
        auto host = std::make_unique<PopupTestHost>();
        juce::Component owner;
        owner.setBounds (100, 10, 160, 20);
        host->addAndMakeVisible (owner);
        windowContent.addAndMakeVisible (*host);

        TestWindow window (windowContent);
        // Without the focus on the host, the current entry could not take the focus and the keys
        // would not reach the menu.
        ASSERT_TRUE (window.giveKeyboardFocusTo (*host));

        ChoiceRecorder recorder;
        Voxim::PopupMenu::show (owner, { recorder.button ("Noise", 0), recorder.current ("Sidechain", 1) });

        // SafePointer turns null once the menu is deleted, so the checks below can tell whether it
        // is gone without touching freed memory.
        juce::Component::SafePointer<Voxim::PopupMenu> menu (findOpenMenu (*host));
        ASSERT_NE (menu.getComponent(), nullptr);
        auto* entry = entriesOf (*menu)[1];
        ASSERT_TRUE (entry->hasKeyboardFocus (false)) << c.why;

        // Events are sent to the window's content, so the entry's centre is converted into the
        // content's coordinates.
        const auto entryCentre = windowContent.getLocalArea (entry, entry->getLocalBounds()).getCentre().toFloat();
        const juce::Point<float> backdrop { 5.0f, 190.0f };

        // Releases need a press first: a press on the entry makes the later release a click on it,
        // while a press on the backdrop makes the release a click elsewhere.
        if (c.press == Press::onEntry)
        {
            moveMouse (windowContent, entryCentre);
            pressMouse (windowContent, entryCentre);
        }
        else if (c.press == Press::onBackdrop)
        {
            pressMouse (windowContent, backdrop);
        }

        // All actions run before the message loop, so an action after the first meets a menu whose
        // deletion is already posted; a release on the entry still chooses 1, and a Return click
        // still arrives after the Escape.
        for (const auto action : c.actions)
        {
            switch (action)
            {
                case Action::escape: pressKey (windowContent, juce::KeyPress (juce::KeyPress::escapeKey)); break;
                case Action::returnKey: pressKey (windowContent, juce::KeyPress (juce::KeyPress::returnKey)); break;
                case Action::releaseOnBackdrop: releaseMouse (windowContent, backdrop); break;
                case Action::releaseOnEntry: releaseMouse (windowContent, entryCentre); break;
                // Deleting the host also takes the menu over it, with or without an Escape already
                // posted.
                case Action::deleteHost: host.reset(); break;
            }
        }

        // Called twice, so that anything posted while the first call runs is also handled before
        // the checks.
        dispatchPendingMessages();
        dispatchPendingMessages();

        EXPECT_EQ (menu.getComponent(), nullptr) << c.why << ": deleted";
        EXPECT_EQ (recorder.chosen, c.expectedChosen) << c.why;
        EXPECT_EQ (recorder.copiesAlive(), 0) << c.why << ": nothing of the menu left";

        // The host is gone in the cases that delete it, so only the other cases can still search
        // it.
        if (host != nullptr)
        {
            EXPECT_EQ (findOpenMenu (*host), nullptr) << c.why;
        }
    }
}
