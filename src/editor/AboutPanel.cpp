#include "AboutPanel.h"

#include "DesktopServices.h"
#include "Palette.h"
#include "StyleHelpers.h"

#include <initializer_list>

namespace
{

constexpr const char* userGuideText = "Open User Guide";

} // namespace

const juce::URL& AboutPanel::productPage()
{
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

    websiteButton.setButtonText ("Visit halvex online");
    websiteButton.onClick = [this] { openWebsite(); };

    for (auto* child : std::initializer_list<juce::Component*> { &versionLabel, &userGuideButton, &websiteButton })
        addAndMakeVisible (child);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::openUserGuide()
{
    const auto manual = DesktopServices::findUserManual();

    // Said on the button rather than nothing happening, so the user knows to install it.
    userGuideButton.setButtonText (manual.has_value() ? userGuideText : userGuideMissingText);

    if (manual.has_value())
        DesktopServices::openDocument (*manual);
}

void AboutPanel::openWebsite()
{
    DesktopServices::openWebPage (productPage());
}

void AboutPanel::layoutContent (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    FlexBox column;
    column.flexDirection = FlexBox::Direction::column;
    column.items = { FlexItem (versionLabel).withHeight (versionLabel.getFont().getHeight()),
                     FlexItem().withHeight (20.0f),
                     FlexItem().withFlex (1.0f),
                     FlexItem (userGuideButton).withWidth (236.0f).withHeight (35.0f).withAlignSelf (FlexItem::AlignSelf::center),
                     FlexItem().withHeight (3.0f),
                     FlexItem (websiteButton).withWidth (236.0f).withHeight (35.0f).withAlignSelf (FlexItem::AlignSelf::center),
                     FlexItem().withHeight (27.0f) };

    column.performLayout (area);
}
