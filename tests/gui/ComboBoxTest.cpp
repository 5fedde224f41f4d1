// The combo box: which value selects which entry, what it draws in each state, how its menu
// opens, and what a pick writes and calls. The menu opens over a stand-in for the editor
// content (PopupTestHost.h).

#include "ComponentImage.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PopupTestHost.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <ComboBox.h>
#include <Palette.h>
#include <PopupMenuButton.h>
#include <SharedFonts.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{

// Three names, so valid selections are the indices 0 to 2.
const std::vector<juce::String> presetNames { "Default", "Bass Subbasement", "Evil Whisper" };

/// The most opaque pixel of `area`, as a colour without premultiplied alpha: on a transparent
/// background, the colour a shape was drawn in even where it is anti-aliased.
juce::Colour inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Keeps the pixel with the highest alpha, and on a tie the first one in row order. The area is
    // clipped to the image first, and if it is empty the result stays transparent black.
    juce::Colour ink = juce::Colours::transparentBlack;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > ink.getAlpha())
                ink = pixel;

    return ink;
}

::testing::AssertionResult inkIs (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected)
{
    // Pixels of 128 alpha or less fail, so faint anti-aliased edges alone cannot match. The ink's
    // colour is compared with the expected colour at the expected alpha, within a distance of 4.
    const auto ink = inkIn (image, area);

    if (ink.getAlpha() > 128 && colourDistance (ink.withAlpha (expected.getAlpha()), expected) <= 4)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "the ink in " << area.toString() << " is " << ink.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/// A box of three preset names in a host, as the header holds the preset selector.
struct Scene
{
    // A 180 x 24 box at (100, 20) in a 300 x 200 host. The placeholder is the text drawn when no
    // entry is selected.
    Scene()
    {
        box.setBounds (100, 20, 180, 24);
        box.items = presetNames;
        box.placeholder = "Select Preset";
        host.addAndMakeVisible (box);
    }

    PopupTestHost host { 300, 200 };
    Voxim::ComboBox box;
};

std::vector<juce::String> entryTexts (const Voxim::PopupMenu& menu)
{
    std::vector<juce::String> texts;

    // Entries that are not buttons are skipped, so the returned texts can be fewer than the
    // entries.
    for (auto* entry : entriesOf (menu))
        if (auto* button = dynamic_cast<juce::Button*> (entry))
            texts.push_back (button->getButtonText());

    return texts;
}

std::vector<bool> entryToggleStates (const Voxim::PopupMenu& menu)
{
    std::vector<bool> states;

    for (auto* entry : entriesOf (menu))
        if (auto* button = dynamic_cast<juce::Button*> (entry))
            states.push_back (button->getToggleState());

    return states;
}

void clickEntry (Voxim::PopupMenu& menu, size_t index)
{
    // at() throws on an index past the entries instead of reading outside the vector.
    auto* entry = entriesOf (menu).at (index);
    click (*entry, entry->getLocalBounds().getCentre().toFloat());
}

} // namespace

TEST (ComboBox, OnlyAnIntegerWithinTheEntriesSelectsOne)
{
    struct Case
    {
        juce::var value;
        size_t itemCount;
        std::optional<size_t> expected;
        const char* why;
    };

    // Only an integer var, int or int64, in the range [0, count) selects an entry. A double 2.0,
    // the string "1" and true select nothing. 1 << 32 is 4294967296, far past three entries.
    const std::vector<Case> cases {
        { juce::var(), 3, std::nullopt, "void" },
        { 0, 3, 0u, "int, first" },
        { 2, 3, 2u, "int, last" },
        { 3, 3, std::nullopt, "int, the number of entries" },
        { -1, 3, std::nullopt, "int, negative" },
        { juce::int64 { 2 }, 3, 2u, "int64 within range, as an int" },
        { juce::int64 { 1 } << 32, 3, std::nullopt, "int64 far beyond the entries" },
        { juce::int64 { -1 }, 3, std::nullopt, "int64, negative" },
        { 2.0, 3, std::nullopt, "double" },
        { "1", 3, std::nullopt, "string" },
        { true, 3, std::nullopt, "bool" },
        { 0, 0, std::nullopt, "no entries" },
    };

    for (const auto& c : cases)
    {
        Voxim::ComboBox box;
        // Fills the box with itemCount copies of the same text. Only the number of entries matters
        // for selection.
        box.items.assign (c.itemCount, "Entry");
        box.value = c.value;
        EXPECT_EQ (box.getSelectedIndex(), c.expected) << c.why;
    }
}

TEST (ComboBox, DefaultFormatterColoursBySelectionAndBrightensUnderTheMouse)
{
    struct Case
    {
        bool isSelected;
        bool isMouseOver;
        juce::Colour expected;
    };

    const std::vector<Case> cases {
        { false, false, juce::Colour (0xff585d61) },
        { false, true, juce::Colour (0xff878b8e) },
        { true, false, juce::Colour (0xffa2abb2) },
        { true, true, juce::Colour (0xffbcc3c8) },
    };

    for (const auto& c : cases)
    {
        // One attribute must cover the whole text, with the box font, right alignment and word
        // wrap. Only its colour varies between the four selection and mouse states.
        const auto formatted = Voxim::ComboBoxDefaults::itemFormatter ("Evil Whisper", c.isSelected, c.isMouseOver);
        ASSERT_EQ (formatted.getNumAttributes(), 1);
        const auto& attribute = formatted.getAttribute (0);

        EXPECT_EQ (formatted.getText(), "Evil Whisper");
        EXPECT_EQ (attribute.colour, c.expected) << "selected " << c.isSelected << ", over " << c.isMouseOver;
        EXPECT_EQ (attribute.font, getSharedFonts().comboBoxFont);
        EXPECT_EQ (formatted.getJustification().getFlags(), juce::Justification::centredRight);
        EXPECT_EQ (formatted.getWordWrap(), juce::AttributedString::byWord);
    }

    // An empty formatter puts the default back, so the box never paints without one.
    Voxim::ComboBox box;
    box.setItemFormatter ([] (const juce::String&, bool, bool) { return juce::AttributedString ("custom"); });
    EXPECT_EQ (box.getItemFormatter() ("x", false, false).getText(), "custom");
    // Clearing the formatter must bring back the default. The check relies on the default giving a
    // selected entry that is not hovered the plain foreground colour.
    box.setItemFormatter ({});
    ASSERT_TRUE (box.getItemFormatter());
    EXPECT_EQ (box.getItemFormatter() ("x", true, false).getAttribute (0).colour, Palette::foregroundColour);
}

TEST (ComboBox, FormatsTheSelectedEntryOrThePlaceholderWithTheMouseState)
{
    struct Call
    {
        juce::String text;
        bool isSelected;
        bool isMouseOver;
    };

    struct Case
    {
        juce::var value;
        bool hovered;
        juce::String expectedText;
        bool expectedSelected;
    };

    // Index 7 is out of range for three names, so the placeholder is formatted with isSelected
    // false, exactly as for void.
    const std::vector<Case> cases {
        { juce::var(), false, "Select Preset", false },
        { 2, false, "Evil Whisper", true },
        { 7, false, "Select Preset", false },
        { 1, true, "Bass Subbasement", true },
        { juce::var(), true, "Select Preset", false },
    };

    for (const auto& c : cases)
    {
        Scene scene;
        std::vector<Call> calls;
        // Records each call and delegates to the default formatter, so the drawing stays the same.
        scene.box.setItemFormatter ([&calls] (const juce::String& text, bool isSelected, bool isMouseOver) {
            calls.push_back ({ text, isSelected, isMouseOver });
            return Voxim::ComboBoxDefaults::itemFormatter (text, isSelected, isMouseOver);
        });
        scene.box.value = c.value;

        // The box is shown in a real window so that moving the mouse over it produces hover state.
        TestWindow window (scene.host);

        if (c.hovered)
            moveMouse (scene.box, { 10.0f, 10.0f });

        // Calls from the window's own painting are discarded, so exactly one call must come from
        // the render below.
        calls.clear();
        (void) renderComponent (scene.box);
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0].text, c.expectedText);
        EXPECT_EQ (calls[0].isSelected, c.expectedSelected) << c.expectedText;
        EXPECT_EQ (calls[0].isMouseOver, c.hovered) << c.expectedText;
    }
}

TEST (ComboBox, DrawsTheTextRightAlignedBesideTheArrowColumnAndTheArrowCentredInIt)
{
    struct Case
    {
        juce::var value;
        bool hovered;
        juce::Colour textColour;
        juce::Colour arrowColour;
        const char* why;
    };

    const std::vector<Case> cases {
        { juce::var(), false, Palette::foregroundOffColour, Palette::foregroundOffColour, "placeholder" },
        { 2, false, Palette::foregroundColour, Palette::foregroundOffColour, "selected" },
        { juce::var(), true, juce::Colour (0xff878b8e), Palette::foregroundDimColour, "placeholder, hovered" },
        { 2, true, juce::Colour (0xffbcc3c8), Palette::foregroundDimColour, "selected, hovered" },
    };

    for (const auto& c : cases)
    {
        Scene scene;
        scene.box.value = c.value;
        TestWindow window (scene.host);

        if (c.hovered)
            moveMouse (scene.box, { 10.0f, 10.0f });

        const auto image = renderComponent (scene.box);
        // In the 180 px box, the arrow takes the last 20 px (x 160 to 180), centred at (170, 12).
        // The text lies to its left.
        const juce::Rectangle<int> textColumn { 0, 0, 160, 24 };
        const juce::Rectangle<int> arrowColumn { 160, 0, 20, 24 };

        EXPECT_TRUE (inkIs (image, textColumn, c.textColour)) << c.why;
        EXPECT_TRUE (inkIs (image, arrowColumn, c.arrowColour)) << c.why;

        // The arrow: 10 x 6 at its natural size, centred in the column.
        const auto arrow = boundsOfPixelsUnlike (image.getClippedImage (arrowColumn), juce::Colours::transparentBlack, 20)
                           + arrowColumn.getPosition();
        EXPECT_NEAR (arrow.getCentreX(), 170, 1) << c.why;
        EXPECT_NEAR (arrow.getCentreY(), 12, 1) << c.why;
        EXPECT_LE (arrow.getWidth(), 11) << c.why;

        // The text ends against the arrow column and is centred vertically.
        const auto text = boundsOfPixelsUnlike (image.getClippedImage (textColumn), juce::Colours::transparentBlack, 20);
        // The text's right edge must fall between 155 and 160, ending within 5 px of the arrow
        // column.
        EXPECT_GE (text.getRight(), 155) << c.why;
        EXPECT_LE (text.getRight(), 160) << c.why;
        EXPECT_NEAR (text.getCentreY(), 12, 3) << c.why;
    }
}

TEST (ComboBox, ANarrowBoxIsAllArrowColumnAndAnEmptyOneShowsOnlyTheArrow)
{
    struct Case
    {
        int width;
        std::vector<juce::String> items;
        juce::var value;
        const char* why;
    };

    const std::vector<Case> cases {
        { 15, presetNames, 2, "15 pixels wide: no room for text" },
        { 120, {}, juce::var(), "no entries, empty placeholder" },
    };

    for (const auto& c : cases)
    {
        Voxim::ComboBox box;
        box.setSize (c.width, 24);
        box.items = c.items;
        box.value = c.value;

        const auto image = renderComponent (box);
        const auto drawn = boundsOfPixelsUnlike (image, juce::Colours::transparentBlack, 20);
        // The arrow column is min(width, 20) wide at the right edge. For width 15 its centre is at
        // 15 - 7.5 = 7.5, and for width 120 it is at 110.
        const float columnCentre = static_cast<float> (c.width) - std::min (static_cast<float> (c.width), 20.0f) / 2.0f;

        EXPECT_LE (drawn.getWidth(), 11) << c.why << ": only the arrow, " << drawn.toString();
        EXPECT_LE (drawn.getHeight(), 7) << c.why;
        EXPECT_NEAR (static_cast<float> (drawn.getCentreX()), columnCentre, 1.0f) << c.why;
    }
}

TEST (ComboBox, EveryReleaseOpensAMenuOfItsEntriesWithTheSelectedOneCurrent)
{
    struct Case
    {
        std::vector<juce::String> items;
        juce::var value;
        std::vector<bool> expectedStates;
        bool drag;
        juce::ModifierKeys button;
        const char* why;
    };

    // Used to tell the right-button case from a plain click in the branches below.
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    const std::vector<Case> cases {
        { presetNames, 1, { false, true, false }, false, left, "a click; entry 1 current" },
        { presetNames, juce::var(), { false, false, false }, false, left, "no selection: no entry current" },
        { presetNames, 2.0, { false, false, false }, false, left, "a double: no entry current" },
        { presetNames, 0, { true, false, false }, true, left, "the release after a drag" },
        { presetNames, 0, { true, false, false }, false, right, "a right-button release" },
        { {}, juce::var(), {}, false, left, "no entries: a menu without rows" },
    };

    for (const auto& c : cases)
    {
        Scene scene;
        scene.box.items = c.items;
        scene.box.value = c.value;
        TestWindow window (scene.host);

        if (c.drag)
            drag (scene.box, { 10.0f, 10.0f }, { 60.0f, 40.0f });
        else if (c.button == right)
        {
            // The harness presses only the left button; the box reads nothing of the event, so
            // it is handed a right-button release directly.
            const auto now = juce::Time::getCurrentTime();
            // Arguments after the tilt values: event and originating component, event time,
            // mouse-down position, mouse-down time, click count 1 and not dragged.
            const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, right,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                            juce::MouseInputSource::defaultTiltY, &scene.box, &scene.box, now,
                                            { 10.0f, 10.0f }, now, 1, false);
            scene.box.mouseUp (release);
        }
        else
            click (scene.box, { 10.0f, 10.0f });

        auto* menu = findOpenMenu (scene.host);
        ASSERT_NE (menu, nullptr) << c.why;
        EXPECT_EQ (entryTexts (*menu), c.items) << c.why;
        EXPECT_EQ (entryToggleStates (*menu), c.expectedStates) << c.why;
        // Entry count equals item count, and entryTexts counts only buttons, so every entry must
        // be a button.
        EXPECT_EQ (entriesOf (*menu).size(), c.items.size()) << c.why << ": every entry a button";

        if (! c.items.empty())
        {
            // The list hangs under the box, right-aligned with it.
            const auto first = entriesOf (*menu).front()->getBounds();
            EXPECT_EQ (first.getRight(), scene.box.getRight()) << c.why;
            EXPECT_EQ (first.getY(), scene.box.getBottom()) << c.why;
        }

        // Deletes the open menu here, before the next case builds a new scene.
        delete menu;
    }
}

TEST (ComboBox, APickWritesTheIndexThenCallsOnChange)
{
    struct Case
    {
        juce::var initial;
        size_t pick;
        bool withOnChange;
        juce::String expectedText;
        const char* why;
    };

    // Picking the already selected entry still writes the index and calls onChange again. Without
    // onChange, the pick only writes.
    const std::vector<Case> cases {
        { juce::var(), 2, true, "Evil Whisper", "from no selection" },
        { 1, 1, true, "Bass Subbasement", "the selected entry again: written and called again" },
        { 1, 0, false, "Default", "no onChange: only written" },
    };

    for (const auto& c : cases)
    {
        Scene scene;
        juce::Value model (c.initial);
        // The box's value refers to the model, so the test reads exactly what a pick writes.
        scene.box.value.referTo (model);

        std::vector<juce::var> valuesSeenByOnChange;

        if (c.withOnChange)
            scene.box.onChange = [&] { valuesSeenByOnChange.push_back (model.getValue()); };

        TestWindow window (scene.host);
        click (scene.box, { 10.0f, 10.0f });
        auto* menu = findOpenMenu (scene.host);
        ASSERT_NE (menu, nullptr);
        clickEntry (*menu, c.pick);
        // Lets any queued messages from the pick be handled before the menu's closing and the
        // written value are checked.
        dispatchPendingMessages();

        EXPECT_EQ (findOpenMenu (scene.host), nullptr) << c.why << ": the menu closed";
        EXPECT_TRUE (model.getValue().isInt()) << c.why << ": the index is written as an int";
        EXPECT_EQ (static_cast<int> (model.getValue()), static_cast<int> (c.pick)) << c.why;
        EXPECT_EQ (scene.box.getSelectedIndex(), c.pick) << c.why;

        if (c.withOnChange)
        {
            ASSERT_EQ (valuesSeenByOnChange.size(), 1u) << c.why;
            EXPECT_EQ (static_cast<int> (valuesSeenByOnChange[0]), static_cast<int> (c.pick)) << c.why << ": after the write";
        }

        // What the box shows now: the picked entry's text, in the selected colour.
        std::vector<juce::String> formattedTexts;
        // Records the text drawn after the pick, so the box shows the picked entry and not the
        // placeholder.
        scene.box.setItemFormatter ([&formattedTexts] (const juce::String& text, bool isSelected, bool isMouseOver) {
            formattedTexts.push_back (text);
            return Voxim::ComboBoxDefaults::itemFormatter (text, isSelected, isMouseOver);
        });
        formattedTexts.clear();
        (void) renderComponent (scene.box);
        EXPECT_EQ (formattedTexts, std::vector<juce::String> { c.expectedText }) << c.why;
    }
}

TEST (ComboBox, APickAfterTheEntriesShrankWritesVoidAndABoxDeletedMeanwhileIsLeftAlone)
{
    PopupTestHost host;
    auto box = std::make_unique<Voxim::ComboBox>();
    box->setBounds (100, 20, 180, 24);
    box->items = presetNames;
    box->value = 0;
    host.addAndMakeVisible (*box);
    int changes = 0;
    box->onChange = [&changes] { ++changes; };

    TestWindow window (host);

    click (*box, { 10.0f, 10.0f });
    auto* menu = findOpenMenu (host);
    ASSERT_NE (menu, nullptr);
    // The entries shrink to one while the menu is open, so the later pick of entry 2 has no
    // matching item.
    box->items.resize (1);
    clickEntry (*menu, 2);
    // onChange is still called for that pick, once.
    EXPECT_TRUE (box->value.getValue().isVoid()) << "entry 2 is gone: void, not a dangling index";
    EXPECT_EQ (changes, 1);

    click (*box, { 10.0f, 10.0f });
    menu = findOpenMenu (host);
    ASSERT_NE (menu, nullptr);
    // The box is destroyed while its menu stays open.
    box.reset();
    clickEntry (*menu, 0);
    dispatchPendingMessages();
    EXPECT_EQ (findOpenMenu (host), nullptr) << "the menu still closes";
    // changes staying at 1 shows the pick in the menu called nothing on the deleted box.
    EXPECT_EQ (changes, 1) << "and nothing reaches the deleted box";
}

TEST (ComboBox, PicturesOfItsStatesAndOfItsOpenMenu)
{
    // For a person to compare with the design: the box closed in each state, and open with the
    // current entry, a hovered entry and the keyboard focus on another. Enlarged three times
    // as well, to judge colours and the arrow.
    struct State
    {
        const char* name;
        juce::var value;
        bool hovered;
    };

    const std::vector<State> states {
        { "placeholder", juce::var(), false },
        { "placeholder-hovered", juce::var(), true },
        { "selected", 2, false },
        { "selected-hovered", 2, true },
    };

    constexpr int cellHeight = 40;
    // The sheet holds one 40 px row per state, four rows for 160 px in all. The state's name is
    // drawn at x 8 and the box image at (110, y + 8).
    juce::Image sheet (juce::Image::ARGB, 300, cellHeight * static_cast<int> (states.size()), true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (Palette::highBandAreaColour);

    for (size_t index = 0; index < states.size(); ++index)
    {
        Scene scene;
        scene.box.value = states[index].value;
        TestWindow window (scene.host);

        if (states[index].hovered)
            moveMouse (scene.box, { 40.0f, 12.0f });

        const auto image = renderComponent (scene.box);
        // Each state must draw something on the transparent background before it goes on the
        // sheet.
        EXPECT_FALSE (boundsOfPixelsUnlike (image, juce::Colours::transparentBlack).isEmpty()) << states[index].name;

        const int y = static_cast<int> (index) * cellHeight;
        sheetGraphics.setColour (Palette::foregroundDimColour);
        sheetGraphics.setFont (getSharedFonts().bodyFont.withHeight (12.0f));
        sheetGraphics.drawText (states[index].name, 8, y, 100, cellHeight, juce::Justification::centredLeft);
        sheetGraphics.drawImageAt (image, 110, y + 8);
    }

    writePng (sheet, "combo-box-states");
    // Low resampling quality keeps the enlarged pixels hard-edged, so colours and the arrow's
    // edges can be judged.
    writePng (sheet.rescaled (sheet.getWidth() * 3, sheet.getHeight() * 3, juce::Graphics::lowResamplingQuality),
              "combo-box-states-x3");

    // Open, as the preset selector opens it: all names, "Evil Whisper" current, the mouse on
    // "Bass Subbasement".
    PopupTestHost host (420, 340);
    Voxim::ComboBox box;
    box.setBounds (200, 20, 180, 24);
    box.items = { "Default", "Bass Subbasement", "Drums Bus HiFi", "Evil Whisper", "Voice Smurfs" };
    box.placeholder = "Select Preset";
    // Index 3 of five names is "Evil Whisper".
    box.value = 3;
    host.addAndMakeVisible (box);

    TestWindow window (host);
    // The host needs keyboard focus so that opening the menu can put the focus on its current
    // entry.
    ASSERT_TRUE (window.giveKeyboardFocusTo (host));
    click (box, { 40.0f, 12.0f });
    auto* menu = findOpenMenu (host);
    ASSERT_NE (menu, nullptr);
    const auto entries = entriesOf (*menu);
    EXPECT_TRUE (entries[3]->hasKeyboardFocus (false)) << "the current entry has the focus";
    moveMouse (*entries[1], entries[1]->getLocalBounds().getCentre().toFloat());

    // Rendered after the mouse moves onto entry 1, so the picture shows the current entry, the
    // hovered entry and the focus together.
    const auto open = renderComponent (host);
    writePng (open, "popup-menu-open");
    writePng (open.rescaled (open.getWidth() * 3, open.getHeight() * 3, juce::Graphics::lowResamplingQuality),
              "popup-menu-open-x3");

    // The focus moved down to an entry that is not current: it is outlined.
    pressKey (host, juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (entries[4]->hasKeyboardFocus (false));
    writePng (renderComponent (host), "popup-menu-focus-moved");

    // Checked in the picture taken before the key press, while entry 1 was under the mouse and
    // showed its hover fill.
    EXPECT_TRUE (regionContains (open, entries[1]->getBounds(), Palette::foregroundOffColour, 0)) << "hover fill";
    delete menu;
}
