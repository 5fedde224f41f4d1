/*
 * Builds the control tile for two bands: each has a power button, a solo button, a shift knob and
 * a caption, and a link button sits between the bands. Controls bind to the processor's parameters
 * through slider attachments, Value references and ValueChangedCallbacks. Changes to the band
 * switches, solo or link call back into updateColours and updateLinkedHover. While linked, the
 * AudioParameterFloatLink makes the other knob follow edits, mouseDoubleClick resets both knobs
 * together, and paint draws a capsule round both rings. The capsule also shows while the pointer
 * is over the link button, which mouseEnter and mouseExit trigger by repainting. resized lays
 * everything out with nested FlexBoxes and then enlarges the knobs.
 */
#include "BandsControlTile.h"

#include "EmbeddedResources.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "SharedFonts.h"
#include "SliderControlTile.h"
#include "StyleHelpers.h"
#include "ValueAdapter.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float knobSize = 92.0f;
constexpr float powerButtonSize = 14.0f;
constexpr float soloButtonSize = 13.0f;
constexpr float headerGap = 14.0f;
constexpr float linkButtonGap = 28.0f;
// The capsule is drawn at full alpha while linked and at half alpha when it shows only because the
// link button is hovered.
constexpr float linkedOutlineAlpha = 1.0f;
constexpr float hoveredOutlineAlpha = 0.5f;

using Icons = halvex::IconButton::Icons;

/// The circle along the middle of a knob's value ring, in the coordinates of the knob's parent.
struct RingCircle
{
    juce::Point<float> centre;
    float radius;
};

// computeGeometry works in the knob's own coordinates. Adding the knob's position moves the centre
// into the tile's frame, so paint can join both rings in one path. The radius is half the ring's
// width.
RingCircle ringCircleOf (const halvex::RotarySliderQuoralV1& knob)
{
    const auto geometry = halvex::RotarySliderQuoralV1::computeGeometry (knob.getWidth(), knob.getHeight(), knob.getOptions());
    return { geometry.ring.getCentre() + knob.getPosition().toFloat(), geometry.ring.getWidth() / 2.0f };
}

/// A column of a band: the knob, 20 px below it its caption, then 7 px free; the free space
/// above the knob takes the rest.
juce::FlexBox knobColumn (juce::Component& knob, juce::Component& caption)
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The flexible top item pushes the knob down, and the fixed items add up to 92+20+13+7 = 132
    // px. In a 200 px column, the space above the knob is therefore 68 px.
    column.items = { juce::FlexItem().withFlex (1.0f),
                     juce::FlexItem (knob).withHeight (knobSize),
                     juce::FlexItem().withHeight (20.0f),
                     juce::FlexItem (caption).withHeight (13.0f),
                     juce::FlexItem().withHeight (7.0f) };
    return column;
}

/// A band's group: its header row on top, its knob column below, pushed towards the tile's
/// centre (`knobSide`: end for the low band, start for the high band).
juce::FlexBox bandGroup (juce::FlexBox& header, juce::FlexBox& knobs, juce::FlexItem::AlignSelf knobSide)
{
    juce::FlexBox group;
    group.flexDirection = juce::FlexBox::Direction::column;
    // The knob column is given knobSize as its width so that alignSelf can move it. flexEnd puts
    // the low band's knob at its right edge and flexStart puts the high band's at its left, so
    // both sit next to the link button.
    group.items = { juce::FlexItem (header).withHeight (20.0f),
                    juce::FlexItem().withHeight (3.0f),
                    juce::FlexItem (knobs).withFlex (1.0f).withWidth (knobSize).withAlignSelf (knobSide) };
    return group;
}

} // namespace

// The header declares the sliders before their attachments, so each slider exists when its
// attachment binds to it. The band switch and solo callbacks all go to onBandStateChanged, which
// only recolours.
BandsControlTile::BandsControlTile (Processor& processorToUse)
    : ControlTileBase (Position::middle),
      processor (processorToUse),
      lowShiftSlider (SliderControlTile::knobOptions (0.0)),
      highShiftSlider (SliderControlTile::knobOptions (0.0)),
      lowShiftAttachment (*processor.lowBandShift, lowShiftSlider),
      highShiftAttachment (*processor.highBandShift, highShiftSlider),
      linkCallback (processor.isBandLinkEnabled.getPropertyAsValue(), [this] (const bool& isLinked) { onLinkChanged (isLinked); }),
      highOnOffCallback (makeParameterValue (*processor.highBandOnOff), [this] (const bool& isOn) { onBandStateChanged (isOn); }),
      lowOnOffCallback (makeParameterValue (*processor.lowBandOnOff), [this] (const bool& isOn) { onBandStateChanged (isOn); }),
      soloCallback (makeParameterValue (*processor.soloBand), [this] (const bool& isSoloed) { onBandStateChanged (isSoloed); }),
      link (*processor.lowBandShift, *processor.highBandShift,
            processor.isBandLinkEnabled.getPropertyAsValue(), processor.presetIndexProperty.getPropertyAsValue())
{
    // Each power button's toggle refers to a Value of its parameter. A click therefore writes the
    // parameter, and a change from the host shows on the button.
    for (auto [button, onOff] : { std::pair { &lowPowerButton, processor.lowBandOnOff }, std::pair { &highPowerButton, processor.highBandOnOff } })
    {
        button->setIcons (Icons::single (Icon (createArcIconPath()), Icons::naturalSizeCentred, halvex::IconButton::strokeOnly));
        button->setClickingTogglesState (true);
        button->getToggleStateValue().referTo (makeParameterValue (*onOff));
        button->setColour (halvex::IconButton::offColourId, Palette::foregroundDimColour);
        addAndMakeVisible (button);
    }

    setupSoloButton (lowSoloButton, SoloMode::lowBand);
    setupSoloButton (highSoloButton, SoloMode::highBand);

    // Passing true also delivers events from the knobs' child components. mouseDoubleClick then
    // compares originalComponent with each knob, so a double-click on a child, such as the value
    // text, matches neither knob and is ignored.
    lowShiftSlider.addMouseListener (this, true);
    highShiftSlider.addMouseListener (this, true);

    for (auto* knob : { &lowShiftSlider, &highShiftSlider })
    {
        knob->textBoxFont = getSharedFonts().knobValueFont;
        // The new font only takes effect after lookAndFeelChanged rebuilds the knob's text box.
        knob->lookAndFeelChanged();
        // Replaces the text the attachment installed; the knob shows it once it has a parent.
        knob->textFromValueFunction = &BandsControlTile::formatShiftValue;
        addAndMakeVisible (knob);
    }

    for (auto [caption, text] : { std::pair { &lowShiftLabel, "Low Shift" }, std::pair { &highShiftLabel, "High Shift" } })
    {
        setupLabel (*caption);
        caption->setText (text, juce::dontSendNotification);
        caption->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (caption);
    }

    linkButton.setIcons (Icons::single (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::link)), Icons::naturalSizeCentred, halvex::IconButton::fillAndStroke));
    linkButton.setClickingTogglesState (true);
    linkButton.getToggleStateValue().referTo (processor.isBandLinkEnabled.getPropertyAsValue());
    // A click only: a restored state sets the toggle without one and is no edit.
    linkButton.onClick = [&userEdits = processor.userEdits] { userEdits.userEditFinished(); };
    // If the link is already on when the tile is built, this registers the cross-hover straight
    // away.
    updateLinkedHover();
    addAndMakeVisible (linkButton);

    updateColours();

    const auto powerAndSoloTip = juce::translate ("tooltipBandPowerAndSolo");
    for (auto* button : { &lowPowerButton, &lowSoloButton, &highSoloButton, &highPowerButton })
        button->setTooltip (powerAndSoloTip);

    const auto shiftTip = juce::translate ("tooltipBandShift");
    lowShiftSlider.setTooltip (shiftTip);
    highShiftSlider.setTooltip (shiftTip);
    linkButton.setTooltip (juce::translate ("tooltipBandLink"));

    // Only the button itself: the capsule shows while the pointer is over it.
    linkButton.addMouseListener (this, false);
}

BandsControlTile::~BandsControlTile()
{
    linkButton.removeMouseListener (this);
    highShiftSlider.removeMouseListener (this);
    lowShiftSlider.removeMouseListener (this);
}

void BandsControlTile::setupSoloButton (halvex::IconButton& button, SoloMode mode)
{
    // Each solo button sees the shared "soloBand" choice through a ValueAdapter for its own mode.
    // Switching the high button on writes the high index, and the low button's adapter then reads
    // false, so at most one solo button is lit.
    juce::Value soloBand (makeParameterValue (*processor.soloBand));
    button.getToggleStateValue().referTo (juce::Value (new ValueAdapter (
        soloBand,
        [mode] (const juce::var& choice) { return choiceToSoloButton (choice, mode); },
        [mode] (const juce::var& isOn) { return soloButtonToChoice (isOn, mode); })));

    button.setClickingTogglesState (true);

    button.setIcons (Icons::single (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::solo)), juce::RectanglePlacement::centred, halvex::IconButton::strokeOnly));
    button.setColour (halvex::IconButton::offColourId, Palette::foregroundDimColour);
    addAndMakeVisible (button);
}

juce::var BandsControlTile::choiceToSoloButton (const juce::var& choice, SoloMode mode)
{
    // The choice is compared as an int, so the button is on only when the choice equals this
    // mode's index.
    return static_cast<int> (choice) == toSoloBandIndex (mode);
}

juce::var BandsControlTile::soloButtonToChoice (const juce::var& isOn, SoloMode mode)
{
    // Switching a button off writes 0 whichever band it belongs to, which ends soloing.
    return static_cast<bool> (isOn) ? toSoloBandIndex (mode) : 0;
}

juce::String BandsControlTile::formatShiftValue (double value)
{
    // The sign is picked before rounding, so -0.04 gives "-0.0" while 0.04 gives "+0.0".
    return juce::String (value >= 0.0 ? "+" : "-") + juce::String (std::abs (value), 1);
}

void BandsControlTile::onLinkChanged (const bool&)
{
    // A link change alters the link button's state and whether the knobs share hover, so it needs
    // both updates.
    updateColours();
    updateLinkedHover();
}

void BandsControlTile::onBandStateChanged (const bool&)
{
    // The buttons' highlight colours are fixed from their state when they are set.
    updateColours();
}

void BandsControlTile::bypassStateChanged()
{
    updateColours();
}

void BandsControlTile::updateColours()
{
    // The tile is inactive while the plug-in is bypassed, and every colour below then passes
    // through greyedOutColour.
    const bool greyedOut = ! isActive();
    const auto g = [greyedOut] (juce::Colour colour) { return greyedOutColour (colour, greyedOut); };

    const auto colourBand = [&g] (halvex::IconButton& power, halvex::IconButton& solo, juce::Slider& knob, juce::Label& caption,
                                  juce::Colour bandColour, bool isOn) {
        setIconButtonColours (power, g (bandColour), g (Palette::foregroundOffColour));
        setIconButtonColours (solo, g (bandColour), g (Palette::foregroundOffColour));
        // A band that is off shows its knob arc in the inactive colour instead of the band's
        // colour.
        knob.setColour (juce::Slider::thumbColourId, g (isOn ? bandColour : Palette::knobArcInactiveColour));
        caption.setColour (juce::Label::textColourId, g (isOn ? Palette::foregroundDimColour : Palette::foregroundOffColour));
    };

    colourBand (lowPowerButton, lowSoloButton, lowShiftSlider, lowShiftLabel, Palette::lowBandColour, processor.lowBandOnOff->get());
    colourBand (highPowerButton, highSoloButton, highShiftSlider, highShiftLabel, Palette::highBandColour, processor.highBandOnOff->get());
    setIconButtonColours (linkButton, g (Palette::linkButtonOnColour), g (Palette::linkButtonOffColour));
}

void BandsControlTile::updateLinkedHover()
{
    const bool shouldLink = processor.isBandLinkEnabled.get();

    // The link can be switched on while it is on already (the "Default" preset switches it off
    // and back within one delivery); only a real change touches the registrations.
    if (shouldLink != isHoverLinked)
    {
        if (shouldLink)
        {
            lowShiftSlider.addHoverComponent (highShiftSlider);
            highShiftSlider.addHoverComponent (lowShiftSlider);
        }
        else
        {
            lowShiftSlider.removeHoverComponent (highShiftSlider);
            highShiftSlider.removeHoverComponent (lowShiftSlider);
        }

        isHoverLinked = shouldLink;
    }

    repaint();
}

void BandsControlTile::mouseEnter (const juce::MouseEvent& event)
{
    if (event.originalComponent == &linkButton)
        repaint();
}

void BandsControlTile::mouseExit (const juce::MouseEvent& event)
{
    if (event.originalComponent == &linkButton)
        repaint();
}

void BandsControlTile::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The reset of both knobs applies only while linked. Otherwise the double-click stays a
    // one-knob reset.
    if (! processor.isBandLinkEnabled.get())
        return;

    // The knob has already returned to its default (JUCE's slider handles the double-click
    // first); the link moves the other knob by the same amount, which keeps their difference.
    // Resetting one knob means resetting both, so that move is made now, before the other knob
    // is set, rather than landing on top of it later.
    link.moveFollowerNow();
    // Any other originalComponent, such as a knob's child, gives nullptr and returns below. That
    // happens after moveFollowerNow has already run.
    auto* other = event.originalComponent == &lowShiftSlider    ? &highShiftSlider
                  : event.originalComponent == &highShiftSlider ? &lowShiftSlider
                                                                : nullptr;

    if (other == nullptr)
        return;

    const auto& clicked = other == &highShiftSlider ? lowShiftSlider : highShiftSlider;
    // The other knob takes the clicked knob's fresh value, and the notification reaches its
    // attachment asynchronously.
    other->setValue (clicked.getValue(), juce::sendNotificationAsync);
    // The link's start values are cleared once both knobs have been set.
    link.clearStartValues();
}

void BandsControlTile::paint (juce::Graphics& g)
{
    ControlTileBase::paint (g);

    const bool isLinked = processor.isBandLinkEnabled.get();

    // With no link and no hover on the link button, only the base tile is painted.
    if (! isLinked && ! linkButton.isMouseOver (false))
        return;

    // A capsule round both rings: the low ring's left half, the high ring's right half, and
    // the straight lines between their tops and bottoms.
    const auto low = ringCircleOf (lowShiftSlider);
    const auto high = ringCircleOf (highShiftSlider);
    constexpr auto pi = juce::MathConstants<float>::pi;

    juce::Path capsule;
    bool started = false;

    // Angles in addCentredArc run clockwise from twelve o'clock. pi to 2pi traces the low ring's
    // left half from bottom to top, and 0 to pi traces the high ring's right half from top to
    // bottom. Because the high arc is not a new sub-path, a line joins the two tops, and
    // closeSubPath joins the two bottoms. A ring of radius zero, such as a knob not yet laid out,
    // is skipped. If the low ring is skipped, the high arc starts its own sub-path.
    if (low.radius > 0.0f)
    {
        capsule.addCentredArc (low.centre.x, low.centre.y, low.radius, low.radius, 0.0f, pi, 2.0f * pi, true);
        started = true;
    }

    if (high.radius > 0.0f)
        capsule.addCentredArc (high.centre.x, high.centre.y, high.radius, high.radius, 0.0f, 0.0f, pi, ! started);

    capsule.closeSubPath();

    g.setColour (Palette::bandLinkLineColour.withMultipliedAlpha (isLinked ? linkedOutlineAlpha : hoveredOutlineAlpha));
    g.strokePath (capsule, juce::PathStrokeType (1.0f));
}

void BandsControlTile::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox lowHeader;
    lowHeader.flexDirection = FlexBox::Direction::row;
    lowHeader.alignItems = FlexBox::AlignItems::center;
    // The low header packs power, a 14 px gap and solo from the left, with both buttons centred
    // vertically.
    lowHeader.items = { FlexItem (lowPowerButton).withWidth (powerButtonSize).withHeight (powerButtonSize),
                        FlexItem().withWidth (headerGap),
                        FlexItem (lowSoloButton).withWidth (soloButtonSize).withHeight (soloButtonSize) };

    // The mirror image, packed to the right.
    FlexBox highHeader;
    highHeader.flexDirection = FlexBox::Direction::row;
    highHeader.alignItems = FlexBox::AlignItems::center;
    highHeader.items = { FlexItem().withFlex (1.0f),
                         FlexItem (highSoloButton).withWidth (soloButtonSize).withHeight (soloButtonSize),
                         FlexItem().withWidth (headerGap),
                         FlexItem (highPowerButton).withWidth (powerButtonSize).withHeight (powerButtonSize) };

    auto lowKnobs = knobColumn (lowShiftSlider, lowShiftLabel);
    auto highKnobs = knobColumn (highShiftSlider, highShiftLabel);
    auto lowGroup = bandGroup (lowHeader, lowKnobs, FlexItem::AlignSelf::flexEnd);
    auto highGroup = bandGroup (highHeader, highKnobs, FlexItem::AlignSelf::flexStart);

    FlexBox topRow;
    topRow.flexDirection = FlexBox::Direction::row;
    topRow.items = { FlexItem (lowGroup).withFlex (1.0f),
                     FlexItem().withWidth (linkButtonGap),
                     FlexItem (linkButton).withWidth (40.0f).withHeight (28.0f).withAlignSelf (FlexItem::AlignSelf::center),
                     FlexItem().withWidth (linkButtonGap),
                     FlexItem (highGroup).withFlex (1.0f) };
    // The content is inset 16 px on each side and 8 px at the top and bottom. std::max stops the
    // size going negative when the tile is smaller than 32x16.
    topRow.performLayout (juce::Rectangle<int> (16, 8, std::max (getWidth() - 32, 0), std::max (getHeight() - 16, 0)));

    for (auto* knob : { &lowShiftSlider, &highShiftSlider })
        knob->setBounds (SliderControlTile::growForShadow (knob->getBounds(), knob->getOptions()));

    for (auto* solo : { &lowSoloButton, &highSoloButton })
        solo->setTopLeftPosition (solo->getPosition().translated (0, 1));
}
