/*
 * Lets the user step through or pick the carrier source, and shows the parameter's state back.
 * Both arrows and the popup list end in assign, which writes the choice parameter. The
 * attachment's callback then takes the label from the parameter's own index. Colours follow two
 * more parameters through value callbacks that both call updateColours.
 */
#include "CarrierSelector.h"

#include "Editor.h"
#include "EmbeddedResources.h"
#include "Palette.h"
#include "PopupMenu.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "StyleHelpers.h"

namespace
{

constexpr float arrowWidth = 20.0f;
constexpr float panelCornerSize = 4.0f;
const juce::Colour panelColour { 0x05ffffff };

void setUpArrow (halvex::IconButton& arrow, EmbeddedIcon icon)
{
    using Icons = halvex::IconButton::Icons;
    arrow.setIcons (Icons::single (Icon::fromSvg (getEmbeddedIconSvg (icon)), Icons::naturalSizeCentred, halvex::IconButton::fillAndStroke));
}

/// The name of choice `index`; empty when the list is shorter.
juce::String choiceName (const juce::AudioParameterChoice& parameter, int index)
{
    // Guards the choices list, so an index past its end gives an empty label instead of reading
    // out of range.
    return index < parameter.choices.size() ? parameter.choices[index] : juce::String();
}

} // namespace

CarrierSelector::CarrierSelector (Editor& editorToUse)
    : editor (editorToUse),
      carrierSource (*editor.getProcessor().carrierSource),
      carrierSourceAttachment (carrierSource, [this] (float value) { onCarrierSourceChanged (value); }),
      carrierEnabledValue (makeParameterValue (*editor.getProcessor().carrierEnabled)),
      carrierEnabledCallback (carrierEnabledValue, [this] (const juce::Value&) { updateColours(); }),
      bypassValue (makeParameterValue (*editor.getProcessor().bypass)),
      bypassCallback (bypassValue, [this] (const juce::Value&) { updateColours(); })
{
    previousButton.onClick = [this] { selectPrevious(); };
    setUpArrow (previousButton, EmbeddedIcon::arrowLeft);
    addAndMakeVisible (previousButton);

    nextButton.onClick = [this] { selectNext(); };
    setUpArrow (nextButton, EmbeddedIcon::arrowRight);
    addAndMakeVisible (nextButton);

    setupLabel (nameLabel);
    nameLabel.setJustificationType (juce::Justification::centred);
    // The selector listens to the label's mouse events so that its own mouseUp can open the list;
    // the destructor removes this listener again.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);
    // Sets the name once now, because the label has only just been set up.
    onCarrierSourceChanged (static_cast<float> (carrierSource.getIndex()));

    const auto tip = juce::translate ("tooltipCarrierDisplay");
    setTooltip (tip);
    previousButton.setTooltip (tip);
    nextButton.setTooltip (tip);
    nameLabel.setTooltip (tip);

    // The colours follow shortly, once the editor exists; until then the arrows keep their
    // pictures' own colour.
    bypassCallback.triggerAsyncUpdate();
}

CarrierSelector::~CarrierSelector()
{
    nameLabel.removeMouseListener (this);
}

int CarrierSelector::effectiveCarrierIndex (const juce::AudioParameterChoice& parameter) noexcept
{
    const int index = parameter.getIndex();
    // Example: a stored index of 2 or 3 reads as 0, so the arrows, the label and the list mark all
    // treat it as noise.
    return index > sidechainIndex ? noiseIndex : index;
}

void CarrierSelector::selectPrevious()
{
    const int current = effectiveCarrierIndex (carrierSource);
    // With two real carriers both arrows toggle: from 0 this gives 1, from 1 it gives 0, and a
    // stored 2 counts as 0 and so gives 1.
    assign (current == noiseIndex ? sidechainIndex : current - 1);
}

void CarrierSelector::selectNext()
{
    const int current = effectiveCarrierIndex (carrierSource);
    assign (current == sidechainIndex ? noiseIndex : current + 1);
}

void CarrierSelector::onPopupItemChosen (int index)
{
    assign (index);
}

void CarrierSelector::assign (int index)
{
    // The comparison uses the raw index, not the effective one. A parameter resting above the
    // sidechain's index, which reads as noise, is still rewritten to 0 when noise is chosen.
    if (index != carrierSource.getIndex())
        carrierSource = index;
}

void CarrierSelector::onCarrierSourceChanged (float)
{
    nameLabel.setText (choiceName (carrierSource, effectiveCarrierIndex (carrierSource)), juce::dontSendNotification);
}

void CarrierSelector::updateColours()
{
    const bool isEnabled = static_cast<bool> (carrierEnabledValue.getValue());
    const bool isBypassed = static_cast<bool> (bypassValue.getValue());

    // On: full foreground text with dim accents. Off: dim text with off accents. Either pair is
    // greyed out while bypassed.
    const auto text = greyedOutColour (isEnabled ? Palette::foregroundColour : Palette::foregroundDimColour, isBypassed);
    const auto dim = greyedOutColour (isEnabled ? Palette::foregroundDimColour : Palette::foregroundOffColour, isBypassed);

    setIconButtonColours (previousButton, text, dim);
    setIconButtonColours (nextButton, text, dim);
    nameLabel.setColour (juce::Label::textColourId, text);
}

void CarrierSelector::mouseUp (const juce::MouseEvent& event)
{
    // The selector also gets mouse events on its own panel, and only a release on the name label
    // opens the list.
    if (event.eventComponent != &nameLabel)
        return;

    const int current = effectiveCarrierIndex (carrierSource);
    // Item callbacks hold a SafePointer instead of this. If the selector is deleted before a
    // choice is made, the choice is dropped.
    const juce::Component::SafePointer<CarrierSelector> safeThis (this);
    std::vector<Voxim::PopupMenu::Item> items;

    for (const int index : { noiseIndex, sidechainIndex })
    {
        Voxim::PopupMenu::Item item;
        item.text = choiceName (carrierSource, index);
        item.onSelect = [safeThis, index] {
            if (safeThis != nullptr)
                safeThis->onPopupItemChosen (index);
        };
        item.initialSelected = current == index;
        items.push_back (std::move (item));
    }

    Voxim::PopupMenu::show (nameLabel, items);
}

void CarrierSelector::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), panelCornerSize);
}

void CarrierSelector::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox row;
    row.flexDirection = FlexBox::Direction::row;
    row.items = { FlexItem (previousButton).withWidth (arrowWidth),
                  FlexItem (nameLabel).withFlex (1.0f),
                  FlexItem (nextButton).withWidth (arrowWidth) };
    // Each arrow takes 20 px and the name takes the rest: a selector 200 px wide leaves the label
    // 160 px.
    row.performLayout (getLocalBounds());
}
