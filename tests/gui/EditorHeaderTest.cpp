// The header: the preset selector's place and width, picking presets through its menu in a
// real window, and the mark of a modified preset.

#include "ComponentImage.h"
#include "EditorFixture.h"
#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PopupTestHost.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <FactoryPresets.h>
#include <Palette.h>
#include <SharedFonts.h>
#include <compat/StringWidth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{

using EditorHeader = EditorFixture;

// Index of "Evil Whisper" in `factoryPresets`; the tests pick that entry by its name and compare
// against `factoryPresets[evilWhisper]`, so the index and the name must match.
constexpr std::size_t evilWhisper = 6;
// Index of "Voice Smurfs"; the stored-preset test reads `selector.items[voiceSmurfs]` and expects
// that name with the mark.
constexpr std::size_t voiceSmurfs = 13;

/// A text's width in the selector's font, rounded up, as the layout measures it.
float measured (const juce::String& text)
{
    // Rounding up with `std::ceil` keeps fractional widths in line with the layout, so a
    // 101.3-pixel text counts as 102.
    return std::ceil (getStringWidth (getSharedFonts().comboBoxFont, text));
}

/// The selector's width for the placeholder and the preset names, the entry `markedEntry` (if
/// any) written with the modified mark.
float selectorWidth (std::optional<std::size_t> markedEntry = std::nullopt)
{
    // The placeholder counts too, because the selector must fit it while nothing is picked.
    auto widest = measured ("Select Preset");

    // `markedEntry == i` compares an optional with a `size_t`. An empty optional never equals, so
    // by default no name gets the "*".
    for (std::size_t i = 0; i < factoryPresets.size(); ++i)
        widest = std::max (widest, measured (factoryPresets[i].name + (markedEntry == i ? "*" : "")));

    // The selector keeps 20 pixels beyond its widest text.
    return widest + 20.0f;
}

/// Where the header puts the selector of width `width`: the 880 pixels of the header box less
/// the logo (137), the buttons (24 each) and their gap (8) go to the two spacers 1 : 0.2.
juce::Rectangle<int> selectorBoundsFor (float width)
{
    // The left spacer takes 1 / 1.2 of the free space and the right one 0.2 / 1.2. For example,
    // width 147 leaves 540 free, so x = 16 + 137 + 450 = 603, and the right spacer's 90 ends
    // exactly at the about button's x of 840.
    const auto freeSpace = 880.0f - 137.0f - 24.0f - 8.0f - 24.0f - width;
    return juce::Rectangle<float> (16.0f + 137.0f + freeSpace / 1.2f, 24.0f, width, 24.0f).toNearestInt();
}

/// The most opaque pixel of the selector's text column, drawn on a transparent background:
/// the colour the text was drawn in.
juce::Colour selectorTextInk (Voxim::ComboBox& selector)
{
    // Pixels are taken from the right-hand arrow column onward, which the loop skips, so the
    // arrow's colour never counts as the text's.
    const auto image = renderComponent (selector);
    // Only a strictly higher alpha replaces the ink, so the first of equally opaque pixels wins. A
    // render with no drawn pixels returns transparent black.
    juce::Colour ink = juce::Colours::transparentBlack;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth() - Voxim::ComboBox::arrowColumnWidth; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > ink.getAlpha())
                ink = pixel;

    return ink;
}

/// Every parameter of `processor` as `reference` has it.
::testing::AssertionResult sameParameters (const Processor& processor, const Processor& reference)
{
    // Parameters are matched by index, since both arguments are `Processor`s with the same list.
    // Normalised values may differ by at most 1e-6.
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        const auto* parameter = processor.getParameters()[i];
        const auto* expected = reference.getParameters()[i];

        if (std::abs (parameter->getValue() - expected->getValue()) > 1.0e-6f)
            return ::testing::AssertionFailure() << parameter->getName (100) << " is " << parameter->getCurrentValueAsText()
                                                 << ", expected " << expected->getCurrentValueAsText();
    }

    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F (EditorHeader, LayoutAndSelectorWidthAtTheDesignSize)
{
    const auto editor = createEditor();
    auto& content = editor->getContent();
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (912, 600));

    // The expected selector width comes from the preset names, so adding or renaming a factory
    // preset moves this position without breaking the test.
    EXPECT_TRUE (boundsNear (content.getPresetSelector().getBounds(), selectorBoundsFor (selectorWidth())));
    EXPECT_TRUE (boundsNear (content.getLogo().getBounds(), { 16, 24, 137, 24 }));
    EXPECT_TRUE (boundsNear (content.getAboutButton().getBounds(), { 840, 24, 24, 24 }));
    EXPECT_TRUE (boundsNear (content.getPreferencesButton().getBounds(), { 872, 24, 24, 24 }));
}

TEST_F (EditorHeader, AModifiedNameThatIsTheWidestWidensTheSelector)
{
    // The widest preset name, so that its "*" makes it the widest text of the selector.
    std::size_t widest = 0;

    // Starting from entry 0 with a strict `>` keeps the first of names that measure the same.
    for (std::size_t i = 1; i < factoryPresets.size(); ++i)
        if (measured (factoryPresets[i].name) > measured (factoryPresets[widest].name))
            widest = i;

    // This is set before the editor exists, so the window opens with that preset already selected.
    processor->presetIndexProperty.set (widest);
    const auto editor = createEditor();
    auto& content = editor->getContent();
    const auto plain = content.getPresetSelector().getBounds();
    ASSERT_TRUE (boundsNear (plain, selectorBoundsFor (selectorWidth())));

    processor->presetModificationProperty.set (true);
    // The modified flag reaches the selector and the layout through the message loop, so the
    // bounds are only read after the pending messages run.
    dispatchPendingMessages();

    const auto marked = content.getPresetSelector().getBounds();
    // This guard ensures the "*" really makes the widest text wider. Otherwise the width would not
    // change and the test would prove nothing.
    ASSERT_GT (selectorWidth (widest), selectorWidth());
    EXPECT_TRUE (boundsNear (marked, selectorBoundsFor (selectorWidth (widest))));
    EXPECT_LT (marked.getX(), plain.getX());
    // Both spacers shrink in the ratio 1 : 0.2, so the selector grows at both edges while the logo
    // and buttons keep their places.
    EXPECT_GT (marked.getRight(), plain.getRight()) << "both spacers give up width, 1 : 0.2";
    EXPECT_TRUE (boundsNear (content.getLogo().getBounds(), { 16, 24, 137, 24 }));
    EXPECT_TRUE (boundsNear (content.getAboutButton().getBounds(), { 840, 24, 24, 24 }));
    EXPECT_TRUE (boundsNear (content.getPreferencesButton().getBounds(), { 872, 24, 24, 24 }));

    processor->presetModificationProperty.set (false);
    dispatchPendingMessages();
    // Clearing the mark must restore the exact bounds, not just bounds within a pixel.
    EXPECT_EQ (content.getPresetSelector().getBounds(), plain);
}

TEST_F (EditorHeader, TheModifiedFormatterMarksOnlyTheSelectedName)
{
    // In these cases only `isSelected` adds the "*" and the italic. Hovering changes only the
    // colour.
    struct Case
    {
        bool isSelected;
        bool isMouseOver;
        const char* text;
        bool italic;
        juce::Colour colour;
    };

    for (const auto& c : { Case { true, false, "Evil Whisper*", true, Palette::foregroundOffColour },
                           Case { true, true, "Evil Whisper*", true, juce::Colour (0xff878b8e) },
                           Case { false, false, "Evil Whisper", false, Palette::foregroundOffColour },
                           Case { false, true, "Evil Whisper", false, juce::Colour (0xff878b8e) } })
    {
        SCOPED_TRACE (juce::String (c.isSelected ? "selected" : "not selected") + (c.isMouseOver ? ", hovered" : ""));
        // The formatter is static, so no editor is needed to check it.
        const auto formatted = Editor::Content::formatPresetName ("Evil Whisper", c.isSelected, c.isMouseOver);
        EXPECT_EQ (formatted.getText(), c.text);
        ASSERT_EQ (formatted.getNumAttributes(), 1);
        EXPECT_EQ (formatted.getAttribute (0).font.isItalic(), c.italic);
        EXPECT_EQ (formatted.getAttribute (0).font.getTypefaceName(), "Nunito Sans");
        EXPECT_EQ (formatted.getAttribute (0).font.getHeight(), 18.0f);
        EXPECT_EQ (formatted.getAttribute (0).colour, c.colour);
        EXPECT_EQ (formatted.getJustification(), juce::Justification (juce::Justification::centredRight));
    }
}

TEST_F (EditorHeader, PickingPresetsInTheMenuAppliesThemAndClearsTheMark)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& selector = editor->getContent().getPresetSelector();

    // A fresh processor has no preset index, so the selector shows its placeholder in the off
    // colour.
    EXPECT_EQ (selector.getSelectedIndex(), std::nullopt) << "a new instance has picked nothing";
    EXPECT_EQ (selector.placeholder, "Select Preset");
    EXPECT_TRUE (colourDistance (selectorTextInk (selector), Palette::foregroundOffColour) <= 3);
    EXPECT_EQ (selector.items.size(), 14u);

    ASSERT_TRUE (pickPreset (*editor, "Evil Whisper"));
    // The reference gets the preset applied directly, without any editor, so the parameter values
    // reached through the menu can be compared with it.
    Processor reference;
    factoryPresets[evilWhisper].apply (reference.parameters);
    EXPECT_TRUE (sameParameters (*processor, reference));
    EXPECT_EQ (processor->presetIndexProperty.get(), std::optional<unsigned long> (evilWhisper));
    EXPECT_FALSE (processor->presetModificationProperty.get());
    EXPECT_EQ (selector.getSelectedIndex(), std::optional<size_t> (evilWhisper));
    EXPECT_TRUE (colourDistance (selectorTextInk (selector), Palette::foregroundColour) <= 3) << "a plain selected name";

    // Any knob turned afterwards marks the name.
    processor->dryWet->setValueNotifyingHost (0.3f);
    // The knob change sets the modified flag through the message loop, so the flag is read only
    // after dispatching.
    dispatchPendingMessages();
    EXPECT_TRUE (processor->presetModificationProperty.get());
    // The formatter is called as it would be for the selected, unhovered entry, which is the case
    // that shows the mark.
    EXPECT_EQ (selector.getItemFormatter() ("Evil Whisper", true, false).getText(), "Evil Whisper*");
    EXPECT_TRUE (colourDistance (selectorTextInk (selector), Palette::foregroundOffColour) <= 3) << "a marked name";

    // The same entry again applies the preset anew and takes the mark away.
    ASSERT_TRUE (pickPreset (*editor, "Evil Whisper"));
    EXPECT_TRUE (sameParameters (*processor, reference));
    EXPECT_FALSE (processor->presetModificationProperty.get());
    EXPECT_EQ (selector.getItemFormatter() ("Evil Whisper", true, false).getText(), "Evil Whisper");

    ASSERT_TRUE (pickPreset (*editor, "Default"));
    // "Default" is entry 0 and resets every parameter to its default, including the changed
    // dry/wet value.
    for (auto* parameter : processor->getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);

    EXPECT_EQ (processor->presetIndexProperty.get(), std::optional<unsigned long> (0));
    EXPECT_EQ (selector.getSelectedIndex(), std::optional<size_t> (0));
}

TEST_F (EditorHeader, AStoredPresetAndMarkShowWhenTheWindowOpens)
{
    {
        // The saved processor lives only in this scope. Its state round-trips through
        // `getStateInformation` and `setStateInformation`, as when a host reopens a session.
        Processor saved;
        saved.presetIndexProperty.set (voiceSmurfs);
        saved.presetModificationProperty.set (true);
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    const auto editor = createEditor();
    auto& selector = editor->getContent().getPresetSelector();
    // The selected index is set while the editor is built. The mark and the wider bounds only
    // follow after the first message dispatch below.
    EXPECT_EQ (selector.getSelectedIndex(), std::optional<size_t> (voiceSmurfs));

    dispatchPendingMessages(); // the first update, after the editor is complete
    const auto shown = selector.getItemFormatter() (selector.items[voiceSmurfs], true, false);
    EXPECT_EQ (shown.getText(), "Voice Smurfs*");
    EXPECT_TRUE (shown.getAttribute (0).font.isItalic());
    // The marked "Voice Smurfs*" counts in the width, as the modified preset does in the live
    // case.
    EXPECT_TRUE (boundsNear (selector.getBounds(), selectorBoundsFor (selectorWidth (voiceSmurfs))));
}

TEST_F (EditorHeader, ScreenshotsOfAMarkedPresetAndOfTheOpenMenu)
{
    auto editor = createEditor();
    const TestWindow window (*editor);
    auto& content = editor->getContent();
    auto& selector = content.getPresetSelector();

    // This is only the text column: the arrow column is trimmed off so the arrow's own colour does
    // not decide the result.
    const auto nameArea = selector.getBounds().withTrimmedRight (Voxim::ComboBox::arrowColumnWidth);
    const auto nameOnScreenIsPlain = [&] {
        return regionContains (captureScreen (editor->getScreenBounds()), nameArea, Palette::foregroundColour, 12);
    };

    // The screen follows through OpenGL a few frames later: the plain name is seen first, so
    // that its going away is this change and not an older frame.
    ASSERT_TRUE (pickPreset (*editor, "Evil Whisper"));
    // The mouse is moved off the selector onto the spectral view. A hovered name is drawn in a
    // different colour, which would spoil the colour checks.
    moveMouse (content.getSpectralView(), { 400.0f, 150.0f });
    ASSERT_TRUE (runMessageLoopUntil (nameOnScreenIsPlain));

    processor->dryWet->setValueNotifyingHost (0.3f);
    dispatchPendingMessages();
    juce::Image marked;

    // The loop captures the screen until the plain colour leaves the name area. The last capture
    // is kept for the PNG and the next check.
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        marked = captureScreen (editor->getScreenBounds());
        return ! regionContains (marked, nameArea, Palette::foregroundColour, 12);
    })) << "the marked name is not in the plain selected colour";
    writePng (marked, "editor-preset-modified");
    // A marked name is drawn in the off colour, the same as the placeholder.
    EXPECT_TRUE (regionContains (marked, nameArea, Palette::foregroundOffColour, 12));

    // Clicking the centre of the selector opens its menu over the content, which `findOpenMenu`
    // then finds.
    click (selector, selector.getLocalBounds().getCentre().toFloat());
    ASSERT_NE (findOpenMenu (content), nullptr);

    // The list hangs below the selector, right-aligned with it, one 25-pixel row per preset.
    const auto listBottom = selector.getBottom() + 25 * static_cast<int> (factoryPresets.size());
    juce::Image menuShot;

    EXPECT_TRUE (runMessageLoopUntil ([&] {
        menuShot = captureScreen (editor->getScreenBounds());
        // A pixel 5 above the computed bottom must show the menu background, which also signals
        // that the menu has been drawn.
        return pixelIsNear (menuShot, selector.getRight() - 30, listBottom - 5, Palette::popupMenuBackgroundColour, 2);
    }));
    writePng (menuShot, "editor-preset-menu");
    // Five pixels below the list's bottom the high-band background shows again, which confirms the
    // list is one 25-pixel row per preset long.
    EXPECT_TRUE (pixelIsNear (menuShot, selector.getRight() - 30, listBottom + 5, Palette::highBandAreaColour, 1));

    // Escape closes the menu. The loop then waits until no menu is left open over the content.
    EXPECT_TRUE (pressKey (content, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runMessageLoopUntil ([&content] { return findOpenMenu (content) == nullptr; }));
}
