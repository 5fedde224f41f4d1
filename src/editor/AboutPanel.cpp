/*
 * Builds the About panel: a version line on top and two buttons that ask the desktop to open the
 * user manual or the product page. Both click handlers pass their result through showOutcome, so a
 * failure replaces the button's caption with the reason, and the next successful click puts the
 * caption back. layoutContent stacks the label at the top and the two buttons at the bottom of one
 * flex column.
 */
#include "AboutPanel.h"

#include "DesktopServices.h"
#include "Palette.h"
#include "StyleHelpers.h"

#include <initializer_list>

namespace
{

// The buttons' own captions, handed back to showOutcome so a later successful click can restore
// them.
constexpr const char* userGuideText = "Open User Guide";
constexpr const char* websiteText = "Visit halvex online";

/// A button whose request could not be carried out says why in its own text, where the user
/// is looking, rather than nothing happening; its own text comes back with the next request
/// that is.
void showOutcome (juce::Button& button, const juce::String& ownText, const juce::Result& outcome)
{
    // For example, a failed open turns the caption into the error message. The next click that
    // succeeds sets it back to ownText, because each outcome overwrites the caption.
    button.setButtonText (outcome.wasOk() ? ownText : outcome.getErrorMessage());
}

} // namespace

const juce::URL& AboutPanel::productPage()
{
    // A function-local static is built once on first use, and every call returns that same URL
    // object.
    static const juce::URL page (JucePlugin_ManufacturerWebsite);
    return page;
}

AboutPanel::AboutPanel (Config config)
    : PanelBase (true)
{
    setTitle ("ABOUT");

    setupLabel (versionLabel, std::nullopt, Palette::foregroundColour);
    versionLabel.setText (config.versionText, juce::dontSendNotification);

    userGuideButton.setButtonText (userGuideText);
    userGuideButton.onClick = [this] { openUserGuide(); };

    websiteButton.setButtonText (websiteText);
    websiteButton.onClick = [this] { openWebsite(); };

    for (auto* child : std::initializer_list<juce::Component*> { &versionLabel, &userGuideButton, &websiteButton })
        addAndMakeVisible (child);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::openUserGuide()
{
    const auto manual = DesktopServices::findUserManual();
    // With no manual found, a failed Result carrying userGuideMissingText is built here. Both the
    // missing file and a failed open then take the same caption path.
    showOutcome (userGuideButton, userGuideText,
                 manual.has_value() ? DesktopServices::openDocument (*manual) : juce::Result::fail (userGuideMissingText));
}

void AboutPanel::openWebsite()
{
    showOutcome (websiteButton, websiteText, DesktopServices::openWebPage (productPage()));
}

void AboutPanel::layoutContent (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    // The label takes its font height, then comes a 20 px gap, and the flexible item takes what is
    // left, which pushes the buttons down. The buttons are 236x35 px and centred across, with 3 px
    // between them and 27 px below. With a 300 px area and a 15 px font, the fixed items use 135
    // px and the flexible item gets 165 px.
    column.items = { FlexItem (versionLabel).withHeight (versionLabel.getFont().getHeight()),
                     FlexItem().withHeight (20.0f),
                     FlexItem().withFlex (1.0f),
                     FlexItem (userGuideButton).withWidth (236.0f).withHeight (35.0f).withAlignSelf (FlexItem::AlignSelf::center),
                     FlexItem().withHeight (3.0f),
                     FlexItem (websiteButton).withWidth (236.0f).withHeight (35.0f).withAlignSelf (FlexItem::AlignSelf::center),
                     FlexItem().withHeight (27.0f) };

    column.performLayout (area);
}
