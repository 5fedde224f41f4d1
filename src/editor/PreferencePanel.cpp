/*
 * Builds the Preferences panel's rows and keeps each control tied to stored state. Both toggles
 * share their state with the processor or model through referred juce::Values. The default-size
 * button reads the model's saved height when clicked and again through a value listener, so its
 * label follows changes made from anywhere. layoutContent places the rows in one column inside the
 * area PanelBase computes.
 */
#include "PreferencePanel.h"

#include "Editor.h"
#include "Palette.h"
#include "Processor.h"
#include "SharedFonts.h"
#include "StyleHelpers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{

void setUpTitle (juce::Label& label, const juce::String& text)
{
    // Every row title shares this font and colour.
    setupLabel (label, getSharedFonts().preferenceTitleFont, Palette::preferenceTitleColour);
    label.setText (text, juce::dontSendNotification);
}

} // namespace

// The listener is the last member, so the editor and the button it updates already exist when it
// is built.
PreferencePanel::PreferencePanel (Editor& editorToChange)
    : PanelBase (true),
      editor (editorToChange),
      defaultSizeListener ([this] (juce::Value& value) { updateDefaultSizeButton (value); })
{
    setTitle ("PREFERENCES");
    // Lets the panel hold keyboard focus while it is shown.
    setWantsKeyboardFocus (true);

    auto& processor = editor.getProcessor();
    auto& model = processor.model;

    setUpTitle (gateTitle, "Sidechain Input Gate Threshold");
    setupLabel (gateDescription, getSharedFonts().preferenceTextFont, Palette::preferenceTextColour);
    gateDescription.setText ("Prevents unwanted noise in some DAWs,\nwhen no sidechain signal is present.", juce::dontSendNotification);
    // referTo shares the value both ways: a click writes the state property, and a change made
    // elsewhere moves the toggle.
    gateToggle.getToggleStateValue().referTo (processor.isSideChainGateEnabled.getPropertyAsValue());
    // Only the gate toggle reports a finished user edit; the tooltips toggle writes its value and
    // nothing more.
    gateToggle.onClick = [&userEdits = processor.userEdits] { userEdits.userEditFinished(); };

    setUpTitle (tooltipsTitle, "Show tooltips");
    tooltipsToggle.getToggleStateValue().referTo (model.tooltipWindow.getPropertyAsValue());

    defaultSizeButton.onClick = [this] { toggleDefaultSize(); };
    setUpTitle (defaultSizeTitle, "Use current UI size as default for new instances (global)");

    auto defaultHeight = model.customDefaultEditorHeight.getPropertyAsValue();
    defaultSizeListener.addValue (defaultHeight, false);
    // Called once directly so the button matches the stored height before the first change
    // arrives.
    updateDefaultSizeButton (defaultHeight);

    // Added in this order; none of these children overlap.
    for (auto* child : std::initializer_list<juce::Component*> { &gateTitle, &gateDescription, &gateToggle, &tooltipsTitle,
                                                                 &tooltipsToggle, &defaultSizeButton, &defaultSizeTitle })
        addAndMakeVisible (child);
}

PreferencePanel::~PreferencePanel() = default;

void PreferencePanel::toggleDefaultSize()
{
    auto& height = editor.getProcessor().model.customDefaultEditorHeight;

    // Example: with nothing saved and the editor 600 high, a click saves 600 and the next one
    // clears it. The button is not updated here: the model change reaches it through the listener.
    if (height.get().has_value())
        height = std::nullopt;
    else
        height = editor.getHeight();
}

void PreferencePanel::updateDefaultSizeButton (juce::Value&)
{
    if (editor.getProcessor().model.customDefaultEditorHeight.get().has_value())
    {
        defaultSizeButton.setButtonText ("Clear");
        // Setting textColourOnId on the button itself is what makes PanelButton draw its outline;
        // removing it turns the outline off.
        defaultSizeButton.setColour (juce::TextButton::textColourOnId, savedOutlineColour);
    }
    else
    {
        defaultSizeButton.setButtonText ("Save");
        defaultSizeButton.removeColour (juce::TextButton::textColourOnId);
    }
}

void PreferencePanel::layoutContent (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    const auto toggleRow = [] (juce::Label& rowTitle, juce::Component& toggle) {
        // The toggle is a square 0.68 times the title's font height: a 25-pixel font gives a
        // 17-pixel toggle.
        const auto side = 0.68f * rowTitle.getFont().getHeight();

        FlexBox row;
        row.flexDirection = FlexBox::Direction::row;
        // Each row is 400 + 15 + the control wide and starts at the content area's left edge.
        row.items = { FlexItem (rowTitle).withWidth (400.0f),
                      FlexItem().withWidth (15.0f),
                      FlexItem (toggle).withWidth (side).withHeight (side).withAlignSelf (FlexItem::AlignSelf::center) };
        return row;
    };

    auto gateRow = toggleRow (gateTitle, gateToggle);
    auto tooltipsRow = toggleRow (tooltipsTitle, tooltipsToggle);

    FlexBox defaultSizeRow;
    defaultSizeRow.flexDirection = FlexBox::Direction::row;
    defaultSizeRow.items = { FlexItem (defaultSizeTitle).withWidth (400.0f),
                             FlexItem().withWidth (15.0f),
                             FlexItem (defaultSizeButton).withWidth (60.0f).withHeight (22.0f).withAlignSelf (FlexItem::AlignSelf::center) };

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    // Six fixed 30-pixel rows, 180 pixels in all, from the top of the area; with no flexible item,
    // any extra height stays empty below.
    column.items = { FlexItem (gateRow).withHeight (30.0f),
                     FlexItem (gateDescription).withHeight (30.0f),
                     FlexItem().withHeight (30.0f),
                     FlexItem (tooltipsRow).withHeight (30.0f),
                     FlexItem().withHeight (30.0f),
                     FlexItem (defaultSizeRow).withHeight (30.0f) };

    column.performLayout (area);

    // The description's two lines are taller than its 30-pixel row: rather than being cut, it
    // grows about the row's centre into the empty room around it.
    const auto lines = juce::StringArray::fromLines (gateDescription.getText()).size();
    // Example: two lines at a 17.5-pixel font height give 35, so the row grows by 5 and the label
    // reaches a few pixels into the neighbouring rows.
    const auto textHeight = juce::roundToInt (std::ceil (static_cast<float> (lines) * gateDescription.getFont().getHeight()));
    const auto rowBounds = gateDescription.getBounds();
    // The max keeps the label at least its row's height when the text is shorter.
    gateDescription.setBounds (rowBounds.withSizeKeepingCentre (rowBounds.getWidth(), std::max (rowBounds.getHeight(), textHeight)));
}
