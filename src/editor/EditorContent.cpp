/*
 * Builds the window's design surface, wires its controls to the processor's state and lays it out.
 * The constructor binds the preset selector's value to "presetIndexProperty", sends the header
 * buttons to the editor's view controller, and follows the "tooltipWindow" preference through a
 * value listener. A change of "presetModificationProperty" reaches onPresetModifiedChanged, which
 * swaps the selector's formatter and lays out again. resized then sizes the selector with
 * presetSelectorWidth, which measures every entry as the current formatter writes it, so the
 * header follows the modification mark.
 */
#include "EditorContent.h"

#include "EmbeddedResources.h"
#include "FactoryPresets.h"
#include "Icon.h"
#include "Palette.h"
#include "Processor.h"
#include "SharedFonts.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int tooltipDelayMs = 900;

// The tiles share the row's width in the ratio of their design widths, 240 : 414 : 120 : 120.
constexpr float carrierTileShare = 240.0f / 896.0f;
constexpr float bandsTileShare = 414.0f / 896.0f;
constexpr float sliderTileShare = 120.0f / 896.0f;

/// An icon button of the header: the icon centred at its natural size, in the dim foreground
/// colour, lighter under the pointer. The buttons never toggle, so only the off colours count.
void setUpHeaderButton (halvex::IconButton& button, EmbeddedIcon icon)
{
    using Icons = halvex::IconButton::Icons;
    // One icon for every state, drawn centred at its natural size and both filled and stroked.
    button.setIcons (Icons::single (Icon::fromSvg (getEmbeddedIconSvg (icon)), Icons::naturalSizeCentred, halvex::IconButton::fillAndStroke));

    button.setColour (halvex::IconButton::offColourId, Palette::foregroundDimColour);
    button.setColour (halvex::IconButton::offOverColourId, Palette::foregroundDimColour.brighter (0.4f));
}

} // namespace

Editor::Content::Content (Editor& editorToUse, Processor& processorToUse)
    : editor (editorToUse),
      processor (processorToUse),
      splitFrequencyBackground (editor),
      spectralView (editor),
      carrierTile (editor),
      bandsTile (processor),
      resolutionTile (*processor.resolution, ControlTileBase::Position::middle, &formatResolutionValue, juce::translate ("tooltipResolution")),
      mixTile (processor, editor.getBypassController()),
      tooltipWindowListener ([this] (juce::Value& value) { updateTooltipWindow (value); }),
      presetModifiedCallback (processor.presetModificationProperty.getPropertyAsValue(),
                              [this] (const bool& modified) { onPresetModifiedChanged (modified); })
{
    setWantsKeyboardFocus (true);

    presetSelector.placeholder = "Select Preset";
    presetSelector.repaint();
    presetSelector.onChange = [this] { loadSelectedPreset(); };
    presetSelector.value.referTo (processor.presetIndexProperty.getPropertyAsValue());
    // Brings the selector's look in line with a modification mark stored with the state.
    presetModifiedCallback.triggerAsyncUpdate();

    // Items are appended in the order of factoryPresets, so an item's index is the preset's index
    // there, which loadSelectedPreset relies on.
    for (const auto& preset : factoryPresets)
        presetSelector.items.push_back (preset.name);

    logo.setIcon (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::wordMark)), false);
    setUpHeaderButton (aboutButton, EmbeddedIcon::about);
    aboutButton.onClick = [this] { showAboutPanel(); };
    setUpHeaderButton (preferencesButton, EmbeddedIcon::preferences);
    preferencesButton.onClick = [this] { showPreferencePanel(); };

    // Stacking order, from the back.
    for (auto* child : std::initializer_list<juce::Component*> { &splitFrequencyBackground, &logo, &presetSelector, &preferencesButton,
                                                                 &aboutButton, &spectralView, &carrierTile, &bandsTile,
                                                                 &resolutionTile, &mixTile })
        addAndMakeVisible (child);

    auto tooltipSetting = processor.model.tooltipWindow.getPropertyAsValue();
    // The listener covers later changes only; the current setting is applied by the direct call
    // that follows.
    tooltipWindowListener.addValue (tooltipSetting, false);
    updateTooltipWindow (tooltipSetting);
}

Editor::Content::~Content()
{
    // The spectra stop being drawn before any view goes, not only before the spectral view.
    spectralView.getRenderer().stopJob();
}

void Editor::Content::showAboutPanel()
{
    editor.getViewController().showAboutPanel();
}

void Editor::Content::showPreferencePanel()
{
    editor.getViewController().showPreferencePanel();
}

void Editor::Content::loadSelectedPreset()
{
    const auto selected = presetSelector.getSelectedIndex();

    if (! selected.has_value())
        return;

    // An index at or past the end of factoryPresets applies nothing, records nothing and is not an
    // edit, but the formatter below is still reset.
    if (*selected < factoryPresets.size())
    {
        factoryPresets[*selected].apply (processor.parameters);
        processor.presetIndexProperty.set (*selected);
        // Every parameter the preset changed has marked it as modified meanwhile.
        processor.presetModificationProperty.set (false);
        // Picking the preset that is loaded already loads it again: an edit all the same, as it
        // undoes any change since.
        processor.userEdits.userEditFinished();
    }

    presetSelector.setItemFormatter ({});
}

void Editor::Content::onPresetModifiedChanged (const bool& modified)
{
    // While modified, formatPresetName writes the entries; otherwise an empty formatter leaves the
    // selector's own drawing.
    presetSelector.setItemFormatter (modified ? Voxim::ComboBox::ItemFormatter (&formatPresetName) : Voxim::ComboBox::ItemFormatter());
    // The layout calls presetSelectorWidth, which depends on the formatter just set: the selected
    // entry gains a "*".
    resized();
}

juce::AttributedString Editor::Content::formatPresetName (const juce::String& text, bool isSelected, bool isMouseOver)
{
    auto font = getSharedFonts().comboBoxFont;
    // Only the selected entry is italic, and only while a formatter is in use.
    font.setStyleFlags (isSelected ? juce::Font::italic : juce::Font::plain);

    const auto colour = isMouseOver ? Palette::foregroundOffColour.brighter (0.4f) : Palette::foregroundOffColour;

    juce::AttributedString formatted;
    // A selected "Default" is written as "Default*".
    formatted.append (isSelected ? text + "*" : text, font, colour);
    formatted.setJustification (juce::Justification::centredRight);
    return formatted;
}

float Editor::Content::presetSelectorWidth() const
{
    const auto& format = presetSelector.getItemFormatter();
    const auto selected = presetSelector.getSelectedIndex();

    // Measured in the plain font even where the formatter asks for italics.
    const auto widthOf = [this] (const juce::AttributedString& formatted) {
        return std::ceil (getStringWidth (presetSelector.font, formatted.getText()));
    };

    // The placeholder is measured as not selected, so the selector is never narrower than "Select
    // Preset".
    auto widest = widthOf (format (presetSelector.placeholder, false, false));

    for (std::size_t i = 0; i < presetSelector.items.size(); ++i)
        widest = std::max (widest, widthOf (format (presetSelector.items[i], selected == i, false)));

    return widest + static_cast<float> (Voxim::ComboBox::arrowColumnWidth);
}

void Editor::Content::updateTooltipWindow (juce::Value&)
{
    if (! processor.model.tooltipWindow.get())
    {
        tooltipWindow.reset();
        return;
    }

    // Each call makes a new window, replacing any existing one.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    tooltipWindow->setOpaque (false);
}

void Editor::Content::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox headerBox;
    headerBox.flexDirection = FlexBox::Direction::row;
    // The two flex spacers share the free width 1 : 0.2, so the space left of the selector is five
    // times the space right of it.
    headerBox.items = { FlexItem (logo).withWidth (137.0f),
                        FlexItem().withFlex (1.0f),
                        FlexItem (presetSelector).withWidth (presetSelectorWidth()),
                        FlexItem().withFlex (0.2f),
                        FlexItem (aboutButton).withWidth (24.0f),
                        FlexItem().withWidth (8.0f),
                        FlexItem (preferencesButton).withWidth (24.0f) };

    FlexBox headerRow;
    headerRow.flexDirection = FlexBox::Direction::row;
    headerRow.alignItems = FlexBox::AlignItems::center;
    // The 24-high box plus its 4-pixel margins is 32 high, centred vertically in the 44-high
    // header row.
    headerRow.items = { FlexItem (headerBox).withFlex (1.0f).withHeight (24.0f).withMargin ({ 4.0f, 16.0f, 4.0f, 16.0f }) };

    FlexBox spectralColumn;
    spectralColumn.flexDirection = FlexBox::Direction::column;
    spectralColumn.items = { FlexItem (spectralView).withFlex (1.0f).withWidth (static_cast<float> (getWidth())) };

    FlexBox tileRow;
    tileRow.flexDirection = FlexBox::Direction::row;
    // Only the ratio of the flex values counts, as the tiles grow from nothing. At the design
    // width the row has 912 − 32 = 880 pixels, 874 after the three 2-pixel gaps, and the carrier
    // tile gets 874 · 240 / 894 ≈ 234.6 of them.
    tileRow.items = { FlexItem (carrierTile).withFlex (carrierTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (bandsTile).withFlex (bandsTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (resolutionTile).withFlex (sliderTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (mixTile).withFlex (sliderTileShare) };

    FlexBox mainColumn;
    mainColumn.flexDirection = FlexBox::Direction::column;
    // The fixed heights add up to 14 + 44 + 6 + 180 + 16 = 260, so at the design height the
    // spectral view gets 600 − 260 = 340.
    mainColumn.items = { FlexItem().withHeight (14.0f),
                         FlexItem (headerRow).withHeight (44.0f),
                         FlexItem (spectralColumn).withFlex (1.0f),
                         FlexItem().withHeight (6.0f),
                         FlexItem (tileRow).withHeight (180.0f).withMargin ({ 0.0f, 16.0f, 16.0f, 16.0f }) };

    mainColumn.performLayout (getLocalBounds());
    // Set outside the flex layout, the background covers the whole surface; it was added first, so
    // it stays behind every view.
    splitFrequencyBackground.setBounds (getLocalBounds());
}
