#include "EditorContent.h"

#include "EmbeddedResources.h"
#include "Icon.h"
#include "Palette.h"
#include "Processor.h"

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
    halvex::IconButton::Icons icons;
    icons.offIcon = Icon::fromSvg (getEmbeddedIconSvg (icon));
    icons.placement = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    icons.recolourMode = halvex::IconButton::fillAndStroke;
    button.setIcons (std::move (icons));

    button.setColour (halvex::IconButton::offColourId, Palette::foregroundDimColour);
    button.setColour (halvex::IconButton::offOverColourId, Palette::foregroundDimColour.brighter (0.4f));
}

} // namespace

Editor::Content::Content (Editor& editor, Processor& processorToUse)
    : processor (processorToUse),
      splitFrequencyBackground (editor),
      carrierTile (Palette::tileBackgroundColour),
      bandsTile (Palette::tileBackgroundColour),
      resolutionTile (Palette::tileBackgroundColour),
      mixTile (Palette::tileBackgroundColour),
      tooltipWindowListener ([this] (juce::Value& value) { updateTooltipWindow (value); })
{
    setWantsKeyboardFocus (true);

    logo.setIcon (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::wordMark)), false);
    setUpHeaderButton (aboutButton, EmbeddedIcon::about);
    setUpHeaderButton (preferencesButton, EmbeddedIcon::preferences);

    // Stacking order, from the back.
    for (auto* child : std::initializer_list<juce::Component*> { &splitFrequencyBackground, &logo, &preferencesButton,
                                                                 &aboutButton, &spectralView, &carrierTile, &bandsTile,
                                                                 &resolutionTile, &mixTile })
        addAndMakeVisible (child);

    auto tooltipSetting = processor.model.tooltipWindow.getPropertyAsValue();
    tooltipWindowListener.addValue (tooltipSetting, false);
    updateTooltipWindow (tooltipSetting);
}

Editor::Content::~Content() = default;

void Editor::Content::updateTooltipWindow (juce::Value&)
{
    if (! processor.model.tooltipWindow.get())
    {
        tooltipWindow.reset();
        return;
    }

    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    tooltipWindow->setOpaque (false);
}

void Editor::Content::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox headerBox;
    headerBox.flexDirection = FlexBox::Direction::row;
    headerBox.items = { FlexItem (logo).withWidth (137.0f),
                        FlexItem().withFlex (1.0f),
                        FlexItem (aboutButton).withWidth (24.0f),
                        FlexItem().withWidth (8.0f),
                        FlexItem (preferencesButton).withWidth (24.0f) };

    FlexBox headerRow;
    headerRow.flexDirection = FlexBox::Direction::row;
    headerRow.alignItems = FlexBox::AlignItems::center;
    headerRow.items = { FlexItem (headerBox).withFlex (1.0f).withHeight (24.0f).withMargin ({ 4.0f, 16.0f, 4.0f, 16.0f }) };

    FlexBox spectralColumn;
    spectralColumn.flexDirection = FlexBox::Direction::column;
    spectralColumn.items = { FlexItem (spectralView).withFlex (1.0f).withWidth (static_cast<float> (getWidth())) };

    FlexBox tileRow;
    tileRow.flexDirection = FlexBox::Direction::row;
    tileRow.items = { FlexItem (carrierTile).withFlex (carrierTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (bandsTile).withFlex (bandsTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (resolutionTile).withFlex (sliderTileShare),
                      FlexItem().withWidth (2.0f),
                      FlexItem (mixTile).withFlex (sliderTileShare) };

    FlexBox mainColumn;
    mainColumn.flexDirection = FlexBox::Direction::column;
    mainColumn.items = { FlexItem().withHeight (14.0f),
                         FlexItem (headerRow).withHeight (44.0f),
                         FlexItem (spectralColumn).withFlex (1.0f),
                         FlexItem().withHeight (6.0f),
                         FlexItem (tileRow).withHeight (180.0f).withMargin ({ 0.0f, 16.0f, 16.0f, 16.0f }) };

    mainColumn.performLayout (getLocalBounds());
    splitFrequencyBackground.setBounds (getLocalBounds());
}
