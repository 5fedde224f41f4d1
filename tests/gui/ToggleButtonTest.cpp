// The toggle box: its two texts, its drawing off and on, and a click in a window.

#include "ComponentImage.h"
#include "PixelProbe.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <Palette.h>
#include <ToggleButton.h>

#include <gtest/gtest.h>

#include <vector>

// The panel gives the toggle a parent, and the window below shows that panel, so the clicks reach
// the toggle through a real window.
TEST (ToggleButton, KeepsItsTextsAndTogglesOnAClick)
{
    juce::Component panel;
    panel.setSize (40, 40);
    halvex::Components::ToggleButton toggle ("Show tooltips", "Hide tooltips");
    toggle.setBounds (10, 10, 16, 16);
    panel.addAndMakeVisible (toggle);

    // The first text passed in becomes both the component's name and the on text; the second
    // becomes the off text.
    EXPECT_EQ (toggle.getName(), "Show tooltips");
    EXPECT_EQ (toggle.getProperties()[halvex::Components::ToggleButton::onTextId].toString(), "Show tooltips");
    EXPECT_EQ (toggle.getProperties()[halvex::Components::ToggleButton::offTextId].toString(), "Hide tooltips");
    EXPECT_EQ (halvex::Components::ToggleButton::onTextId.toString(), "hvx::OnTextId");
    EXPECT_EQ (halvex::Components::ToggleButton::offTextId.toString(), "hvx::OffTextId");

    TestWindow window (panel);
    // With 16 by 16 bounds, the point (8, 8) is the toggle's centre. Two clicks must turn it on
    // and then off again.
    click (toggle, { 8, 8 });
    EXPECT_TRUE (toggle.getToggleState());
    click (toggle, { 8, 8 });
    EXPECT_FALSE (toggle.getToggleState());
}

TEST (ToggleButton, DrawsAFrameAndWhileOnAMarkInsetByAnEighth)
{
    struct Case
    {
        int width;
        int height;
        // The inset on each side is an eighth of the size. For 16 by 16 that is 2, leaving 12 by
        // 12; for 40 by 24 it is 5 and 3, leaving 30 by 18.
        juce::Rectangle<int> mark; // 0.75 w by 0.75 h, centred
    };

    const std::vector<Case> cases {
        { 16, 16, { 2, 2, 12, 12 } },
        { 40, 24, { 5, 3, 30, 18 } },
    };

    const auto background = Palette::panelBackgroundColour;
    const auto frame = Palette::preferenceCheckOutlineColour;
    // The colour a pixel of the frame shows once it is drawn over the background. This is what the
    // checks below compare against.
    const auto frameOnBackground = background.overlaidWith (frame);

    for (const auto& c : cases)
    {
        halvex::Components::ToggleButton toggle ("On", "Off");
        toggle.setSize (c.width, c.height);
        const auto what = juce::String (c.width) + " x " + juce::String (c.height);

        const auto off = renderComponent (toggle, background);
        // While off, everything inside a 2-pixel border shows the frame colour over the
        // background. The corner pixel stays background because of the rounding. No pixel comes
        // within 60 of the mark's colour.
        EXPECT_TRUE (regionIsNear (off, toggle.getLocalBounds().reduced (2), frameOnBackground)) << what;
        EXPECT_TRUE (pixelIsNear (off, 0, 0, background, 40)) << what << ": rounded corner";
        EXPECT_EQ (countPixelsNear (off, toggle.getLocalBounds(), Palette::preferenceCheckColour, 60), 0) << what;

        // Setting the state without a notification needs no window. The same toggle is then
        // rendered again.
        toggle.setToggleState (true, juce::dontSendNotification);
        const auto on = renderComponent (toggle, background);
        // Shrunk by one pixel so that the mark's antialiased edge is left out.
        EXPECT_TRUE (regionIsNear (on, c.mark.reduced (1), Palette::preferenceCheckColour)) << what;
        // getRight and getBottom are one past the mark's last column and row. For 16 by 16 the
        // mark spans 2 to 13, so the four probes sit at 1 and 14: just outside the mark, on the
        // frame colour.
        EXPECT_TRUE (pixelIsNear (on, c.mark.getX() - 1, c.mark.getCentreY(), frameOnBackground)) << what << ": left of the mark";
        EXPECT_TRUE (pixelIsNear (on, c.mark.getRight(), c.mark.getCentreY(), frameOnBackground)) << what << ": right of the mark";
        EXPECT_TRUE (pixelIsNear (on, c.mark.getCentreX(), c.mark.getY() - 1, frameOnBackground)) << what << ": above the mark";
        EXPECT_TRUE (pixelIsNear (on, c.mark.getCentreX(), c.mark.getBottom(), frameOnBackground)) << what << ": below the mark";
    }
}
