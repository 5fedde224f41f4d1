/*
 * Draws the card that the editor's overlay panels sit on, lays it out, and closes a panel through
 * its overlay container. The constructor builds the fixed children (word mark, optional title,
 * footer logo and text, Close button) and attaches the drop shadow. resized stacks header, title
 * rows, a flexible content spacer and footer in nested flex boxes. It stores the spacer's bounds
 * as the content area and passes them to the subclass's layoutContent. paint fills the whole
 * rounded card in the band colour, then covers the middle in the panel colour, so only the header
 * and footer stay lighter.
 */
#include "PanelBase.h"

#include "EmbeddedResources.h"
#include "Icon.h"
#include "OverlayPlacerContainer.h"
#include "Palette.h"
#include "SharedFonts.h"
#include "StyleHelpers.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>

namespace
{

// Shared by every panel: black at alpha 0x26, radius 20, offset 3 pixels down; each panel's
// DropShadower is built from it.
const juce::DropShadow panelShadow { juce::Colour (0x26000000), 20, { 0, 3 } };

/// The header and footer bands: the panel colour lightened by white at alpha 0x0D.
juce::Colour cardBandColour()
{
    return Palette::panelBackgroundColour.overlaidWith (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0d)));
}

/// `colour` with its alpha multiplied by `factor`, rounded, at most 255.
juce::Colour withAlphaScaled (juce::Colour colour, float factor)
{
    // Example: alpha 204 with factor 0.5 gives 102; the cap at 255 keeps a factor above 1 from
    // overflowing the uint8.
    const auto alpha = std::min (255.0f, std::round (static_cast<float> (colour.getAlpha()) * factor));
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}

} // namespace

//==============================================================================
PanelBase::PanelButton::~PanelButton() = default;

void PanelBase::PanelButton::paint (juce::Graphics& g)
{
    const auto alphaFactor = isEnabled() ? 1.0f : 0.5f;
    // isColourSpecified looks only at colours set on this button itself, so a colour inherited
    // from a parent or the look-and-feel draws no outline.
    const bool outlined = isColourSpecified (juce::TextButton::textColourOnId);
    // The 1-pixel inset keeps the 1-pixel stroke, which is centred on the path, inside the
    // component; the max (0, ...) keeps a button under 2 pixels from getting a negative size.
    const auto inset = outlined ? 1.0f : 0.0f;

    juce::Path shape;
    shape.addRoundedRectangle (inset, inset, std::max (0.0f, static_cast<float> (getWidth()) - 2.0f * inset),
                               std::max (0.0f, static_cast<float> (getHeight()) - 2.0f * inset), 3.0f);

    // Fill and text scale their alpha with the enabled state; the outline below uses the set
    // colour as it is, enabled or not.
    g.setColour (withAlphaScaled (Palette::panelButtonFillColour, alphaFactor));
    g.fillPath (shape);

    g.setFont (getSharedFonts().panelButtonFont);
    g.setColour (withAlphaScaled (Palette::panelButtonTextColour, alphaFactor));
    // The last argument lets drawText shorten text that does not fit with an ellipsis.
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

    if (outlined)
    {
        g.setColour (findColour (juce::TextButton::textColourOnId));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }
}

//==============================================================================
PanelBase::PanelBase (bool showCloseButton)
    : shadower (panelShadow)
{
    logo.setIcon (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::wordMark)), false);
    addAndMakeVisible (logo);

    setupLabel (title, std::nullopt, Palette::panelTitleColour);
    title.setFont (getSharedFonts().panelTitleFont);
    // Added hidden: the title only shows once setTitle gives it text.
    addChildComponent (title);

    footerLogo.setIcon (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::makerLogo)), true);
    addAndMakeVisible (footerLogo);

    setupLabel (footer);
    footer.setText (footerText(), juce::dontSendNotification);
    addAndMakeVisible (footer);

    // From here on the shadower draws the shadow round the panel wherever it is placed; it must be
    // constructed before this call, which member order ensures.
    shadower.setOwner (this);

    // The panel is not visible yet, so this call wires the button without laying anything out;
    // with no onHide a click only closes the panel.
    configureHideButton (showCloseButton, "Close", true, {});
}

PanelBase::~PanelBase() = default;

juce::String PanelBase::footerText()
{
    // __DATE__ reads "Mmm dd yyyy": the year is its last four characters.
    const juce::String buildDate (__DATE__);
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + buildDate.getLastCharacters (4) + " halvex";
}

void PanelBase::setTitle (const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
    // Hiding an empty title is what makes resized drop its rows (35 + font height + 35), handing
    // that height to the content area.
    title.setVisible (text.isNotEmpty());
}

void PanelBase::configureHideButton (bool visible, juce::String text, bool enabled, std::function<void()> onHide)
{
    // Each call replaces the previous click handler, so only the latest onHide runs; onHide is
    // moved into the lambda, which owns it from then on.
    hideButton.onClick = [this, onHide = std::move (onHide)] { hide (onHide); };

    // Repaints only when the text changes.
    hideButton.setButtonText (text);
    hideButton.setVisible (visible);
    hideButton.setEnabled (enabled);
    addChildComponent (hideButton);

    // The footer layout depends on whether the button is visible, so a visible panel is laid out
    // again; a hidden one gets its layout when it is sized or shown.
    if (isVisible())
        resized();
}

void PanelBase::hide (const std::function<void()>& onHide)
{
    // onHide runs before the container exits, so it still sees the panel in place.
    if (onHide)
        onHide();

    // With no container (never placed, or already gone) only onHide runs.
    if (auto* own = container.get())
        own->exit (true);
}

void PanelBase::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (cardBandColour());
    // The band colour fills the whole rounded card first; the content band then covers the middle
    // as a plain rectangle, so only the outer corners are rounded. Example: a 540-high panel keeps
    // 540 - 97 - 139 = 304 pixels of content band.
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 10.0f);

    g.setColour (Palette::panelBackgroundColour);
    // The max keeps a panel shorter than 236 pixels from giving a negative height.
    g.fillRect (0.0f, static_cast<float> (headerHeight), width,
                std::max (0.0f, height - static_cast<float> (headerHeight) - static_cast<float> (footerHeight)));
}

void PanelBase::resized()
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox titleBox;
    titleBox.flexDirection = FlexBox::Direction::column;

    // Without a title the box holds only the flexible spacer, so the content reaches from the
    // header straight to the footer.
    if (title.isVisible())
        titleBox.items = { FlexItem().withHeight (35.0f),
                           FlexItem (title).withHeight (title.getFont().getHeight()),
                           FlexItem().withHeight (35.0f) };

    titleBox.items.add (FlexItem().withFlex (1.0f));
    // The spacer is always the last item: index 3 with a title, 0 without.
    const auto contentSpacer = titleBox.items.size() - 1;

    // The footer text is as wide as it is written, rounded up so that it is never cut short.
    FlexBox footerRow;
    footerRow.flexDirection = FlexBox::Direction::row;
    // The flexible items on both sides centre the logo, gap and text as one group.
    footerRow.items = { FlexItem().withFlex (1.0f),
                        FlexItem (footerLogo).withWidth (104.0f),
                        FlexItem().withWidth (16.0f),
                        FlexItem (footer).withWidth (std::ceil (getStringWidth (footer.getFont(), footer.getText()))).withMargin ({ 14.0f, 0.0f, 0.0f, 0.0f }),
                        FlexItem().withFlex (1.0f) };

    FlexBox footerBox;
    footerBox.flexDirection = FlexBox::Direction::column;

    // With the button, the fixed heights total 34 + 34 + 42 + 20 = 130, leaving 9 flexible pixels
    // of the 139-pixel footer; without it the 42-pixel row sits centred, 48.5 pixels above and
    // below.
    if (hideButton.isVisible())
        footerBox.items = { FlexItem().withHeight (34.0f),
                            FlexItem (hideButton).withWidth (97.0f).withHeight (34.0f).withAlignSelf (FlexItem::AlignSelf::center),
                            FlexItem().withFlex (1.0f),
                            FlexItem (footerRow).withHeight (42.0f),
                            FlexItem().withHeight (20.0f) };
    else
        footerBox.items = { FlexItem().withFlex (1.0f),
                            FlexItem (footerRow).withHeight (42.0f),
                            FlexItem().withFlex (1.0f) };

    FlexBox outerBox;
    outerBox.flexDirection = FlexBox::Direction::column;
    // The 50-pixel side margins of the title box also inset the content area.
    outerBox.items = { FlexItem (logo).withHeight (static_cast<float> (headerHeight)),
                       FlexItem (titleBox).withFlex (1.0f).withMargin ({ 0.0f, 50.0f, 0.0f, 50.0f }),
                       FlexItem (footerBox).withHeight (static_cast<float> (footerHeight)) };

    // Laying out the outer box also lays out the nested boxes and sets every item's currentBounds,
    // which the spacer lookup below reads.
    outerBox.performLayout (getLocalBounds());

    // Example: a 570 x 540 panel without a title gives a content area of (50, 97, 470, 304).
    const auto area = titleBox.items[contentSpacer].currentBounds;
    contentArea = { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                    juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
    // contentArea is stored first, so getContentArea already returns the new area while the
    // subclass lays out its children.
    layoutContent (contentArea);
}
