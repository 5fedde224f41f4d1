// Icon buttons: the state colours, where a colour id counts as set and is read, the recolour
// modes, the highlight colours of setIconButtonColours, and hover in a real window.

#include "ComponentImage.h"
#include "GuiTestEnvironment.h"
#include "PixelProbe.h"
#include "TestIcons.h"
#include "TestWindow.h"
#include "UserInput.h"

#include <IconButton.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Probe points in a 20 x 20 button: inside the square, on the frame, between them.
constexpr int squareX = 10, squareY = 10;
constexpr int frameX = 2, frameY = 10;
constexpr int gapX = 5, gapY = 10;

// Aggregate-initialises the icon set: the SVG as the picture, two members left empty, centred
// placement at the picture's own size (doNotResize) and the given recolour mode; the probe points
// above depend on this natural-size placement inside a 20 x 20 button.
halvex::IconButton::Icons squareAndFrameIcons (halvex::IconButton::RecolourMode mode = halvex::IconButton::fillAndStroke)
{
    return { Icon::fromSvg (squareAndFrameSvg), std::nullopt,
             juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize),
             mode, std::nullopt };
}

// Calls paintButton directly rather than going through the component's paint path, so the
// highlight flag can be forced without any mouse; the image starts cleared (last constructor
// argument true), so unpainted pixels read as transparent black, with button-down always false.
juce::Image paintState (halvex::IconButton& button, bool highlighted)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, false);
    return image;
}

const juce::Colour onColour { 0xff47a0ff };
const juce::Colour offColour { 0xff585d61 };

} // namespace

TEST (IconButton, TakesTheColourOfItsStateAndHighlight)
{
    struct Case
    {
        bool on;
        bool highlighted;
        // When false, only onColourId and offColourId are set, so the over ids stay unspecified
        // and a highlighted paint must fall back to the plain state colour.
        bool highlightIdsSet;
        juce::Colour expected;
        const char* why;
    };

    const std::vector<Case> cases {
        { false, false, true, offColour, "off" },
        { false, true, true, offColour.withMultipliedBrightness (1.2f), "off, highlighted" },
        { true, false, true, onColour, "on" },
        { true, true, true, onColour.withMultipliedBrightness (0.8f), "on, highlighted" },
        { false, true, false, offColour, "off, highlighted, no highlight id: the plain colour" },
        { true, true, false, onColour, "on, highlighted, no highlight id: the plain colour" },
    };

    for (const auto& c : cases)
    {
        halvex::IconButton button;
        button.setSize (20, 20);
        button.setIcons (squareAndFrameIcons());
        // Set before setIconButtonColours below, because that call picks the highlight brightness
        // from the toggle state it sees at that moment.
        button.setToggleState (c.on, juce::dontSendNotification);

        if (c.highlightIdsSet)
            setIconButtonColours (button, onColour, offColour);
        else
        {
            button.setColour (halvex::IconButton::onColourId, onColour);
            button.setColour (halvex::IconButton::offColourId, offColour);
        }

        const auto image = paintState (button, c.highlighted);
        EXPECT_TRUE (pixelIsNear (image, squareX, squareY, c.expected)) << c.why;
        EXPECT_TRUE (pixelIsNear (image, frameX, frameY, c.expected)) << c.why;
        // The gap lies between square and frame; it must stay empty, so recolouring must not fill
        // a shape whose SVG fill is none.
        EXPECT_TRUE (pixelIsNear (image, gapX, gapY, juce::Colours::transparentBlack)) << c.why << ": fill=\"none\" kept";
    }
}

TEST (IconButton, ReadsAColourWhereItIsSet)
{
    // A colour set only on a parent, or only in a look-and-feel up the chain, counts as set,
    // and is the colour drawn; reading it on the button alone would give black.
    enum class Holder
    {
        button,
        parent,
        grandparent,
        parentLookAndFeel,
        defaultLookAndFeel,
        nowhere
    };

    struct Case
    {
        Holder holder;
        juce::Colour expected;
        const char* why;
    };

    const juce::Colour orange { 0xffff8800 };
    const std::vector<Case> cases {
        { Holder::button, orange, "on the button" },
        { Holder::parent, orange, "on the parent only" },
        { Holder::grandparent, orange, "two levels up only" },
        { Holder::parentLookAndFeel, orange, "in the parent's look-and-feel only" },
        { Holder::defaultLookAndFeel, orange, "in the default look-and-feel only" },
        { Holder::nowhere, juce::Colour (0xff00ff00), "set nowhere: the SVG's own colours" },
    };

    for (const auto& c : cases)
    {
        // Declared before the components so they are destroyed after them: locals go in reverse
        // order, and the components must not outlive a look-and-feel they point at.
        juce::LookAndFeel_V4 parentLookAndFeel, defaultLookAndFeel;
        juce::Component grandparent, parent;
        halvex::IconButton button;
        // All three are 20 x 20 at the origin, so the probe point in the grandparent's image is
        // the same pixel in the button.
        grandparent.setSize (20, 20);
        grandparent.addAndMakeVisible (parent);
        parent.setSize (20, 20);
        parent.addAndMakeVisible (button);
        button.setSize (20, 20);
        button.setIcons (squareAndFrameIcons());

        switch (c.holder)
        {
            case Holder::button: button.setColour (halvex::IconButton::offColourId, orange); break;
            case Holder::parent: parent.setColour (halvex::IconButton::offColourId, orange); break;
            case Holder::grandparent: grandparent.setColour (halvex::IconButton::offColourId, orange); break;
            case Holder::parentLookAndFeel:
                parentLookAndFeel.setColour (halvex::IconButton::offColourId, orange);
                parent.setLookAndFeel (&parentLookAndFeel);
                break;
            case Holder::defaultLookAndFeel:
                // A look-and-feel of the test's own: a colour id once set in one stays specified.
                defaultLookAndFeel.setColour (halvex::IconButton::offColourId, orange);
                // Replaces the desktop default for this case only; it is restored at the end of
                // the loop body.
                juce::Desktop::getInstance().setDefaultLookAndFeel (&defaultLookAndFeel);
                break;
            case Holder::nowhere: break;
        }

        // Rendering from the grandparent draws the button as a child, so its colour lookup runs
        // through the real parent chain.
        const auto image = renderComponent (grandparent);
        EXPECT_TRUE (pixelIsNear (image, squareX, squareY, c.expected)) << c.why;

        // Both must be undone before the loop body ends: parentLookAndFeel and defaultLookAndFeel
        // are destroyed then, and leaving the desktop default pointing at one would leave a
        // dangling pointer and leak orange into later cases and tests.
        parent.setLookAndFeel (nullptr);
        juce::Desktop::getInstance().setDefaultLookAndFeel (harnessLookAndFeel().get());
    }
}

TEST (IconButton, RecoloursTheModesPartsAndLeavesTheRestTransparent)
{
    struct Case
    {
        halvex::IconButton::RecolourMode mode;
        bool squareShows;
        bool frameShows;
    };

    const std::vector<Case> cases {
        { halvex::IconButton::fillOnly, true, false },
        { halvex::IconButton::strokeOnly, false, true },
        { halvex::IconButton::fillAndStroke, true, true },
    };

    for (const auto& c : cases)
    {
        halvex::IconButton button;
        button.setSize (20, 20);
        button.setIcons (squareAndFrameIcons (c.mode));
        // Sets all four ids; the inner loop then overrides only the off colour, which is the one
        // an off, unhighlighted paint reads.
        setIconButtonColours (button, onColour, offColour);

        // Twice, with a colour change between: a part made transparent stays transparent.
        for (const auto colour : { offColour, juce::Colours::white })
        {
            // The second pass paints white after the first has already recoloured, checking that
            // parts the mode hid do not pick up the new colour.
            button.setColour (halvex::IconButton::offColourId, colour);
            const auto image = paintState (button, false);

            // The mode is streamed as its underlying integer to identify the failing case.
            EXPECT_TRUE (pixelIsNear (image, squareX, squareY, c.squareShows ? colour : juce::Colours::transparentBlack)) << c.mode;
            EXPECT_TRUE (pixelIsNear (image, frameX, frameY, c.frameShows ? colour : juce::Colours::transparentBlack)) << c.mode;
            EXPECT_TRUE (pixelIsNear (image, gapX, gapY, juce::Colours::transparentBlack)) << c.mode;
        }
    }
}

TEST (IconButton, OnStateUsesItsOwnCopyOfTheOffIconAndItsOwnMode)
{
    halvex::IconButton button;
    button.setSize (20, 20);
    auto icons = squareAndFrameIcons (halvex::IconButton::fillOnly);
    // Off draws fillOnly, on draws fillAndStroke; because fillOnly makes the frame's stroke
    // transparent in the off drawable, the on paint showing its frame proves the on state
    // recolours a separate, untouched copy.
    icons.recolourModeWhenOn = halvex::IconButton::fillAndStroke;
    button.setIcons (std::move (icons));
    setIconButtonColours (button, onColour, offColour);

    const auto off = paintState (button, false);
    EXPECT_TRUE (pixelIsNear (off, frameX, frameY, juce::Colours::transparentBlack)) << "fillOnly hides the frame";

    // dontSendNotification changes only the state; no listeners or click handling run.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintState (button, false);
    EXPECT_TRUE (pixelIsNear (on, squareX, squareY, onColour)) << "the off picture in the on colour";
    EXPECT_TRUE (pixelIsNear (on, frameX, frameY, onColour)) << "the on copy kept its frame";
}

// No setIcons call: even highlighted, with colours set, nothing may be drawn, and the button keeps
// an empty name.
TEST (IconButton, DrawsNothingWithoutIcons)
{
    halvex::IconButton button;
    button.setSize (20, 20);
    setIconButtonColours (button, onColour, offColour);
    EXPECT_TRUE (boundsOfPixelsUnlike (paintState (button, true), juce::Colours::transparentBlack, 0).isEmpty());
    EXPECT_TRUE (button.getName().isEmpty());
}

TEST (SetIconButtonColours, FixesHighlightsFromTheStateAtTheCall)
{
    struct Case
    {
        bool on;
        // Trailing underscore keeps the on colour apart from the bool on above.
        juce::Colour on_;
        juce::Colour off;
        // The factor expected on both over ids: 0.8 when the button was on at the call, 1.2 when
        // off. For white, brightness 1.0 times 1.2 would be 1.2, clamped back to 1, so offOver
        // stays white.
        float brightness;
    };

    // White stays white: the brightness is clamped.
    const std::vector<Case> cases {
        { true, onColour, offColour, 0.8f },
        { false, onColour, offColour, 1.2f },
        { false, juce::Colours::white, juce::Colour (0xfff0f0f0), 1.2f },
    };

    for (const auto& c : cases)
    {
        halvex::IconButton button;
        // The button is never sized; only the stored colours are read, nothing is painted.
        button.setToggleState (c.on, juce::dontSendNotification);
        setIconButtonColours (button, c.on_, c.off);

        EXPECT_EQ (button.findColour (halvex::IconButton::onColourId), c.on_);
        EXPECT_EQ (button.findColour (halvex::IconButton::offColourId), c.off);
        EXPECT_EQ (button.findColour (halvex::IconButton::onOverColourId), c.on_.withMultipliedBrightness (c.brightness));
        EXPECT_EQ (button.findColour (halvex::IconButton::offOverColourId), c.off.withMultipliedBrightness (c.brightness));

    }
}

TEST (IconButton, HoverAndClicksInAWindowChangeItsColour)
{
    juce::Component panel;
    panel.setSize (60, 40);
    halvex::IconButton button;
    // The button sits at (20, 10) in a 60 x 40 panel; the centre point below is in button
    // coordinates, i.e. panel point (30, 20).
    button.setBounds (20, 10, 20, 20);
    button.setIcons (squareAndFrameIcons());
    button.setClickingTogglesState (true);
    setIconButtonColours (button, onColour, offColour);
    panel.addAndMakeVisible (button);

    TestWindow window (panel);
    const auto centre = juce::Point<float> (10, 10);
    // Re-renders on every call, so each check sees the button's current state and hover.
    const auto colourAtCentre = [&button] { return renderComponent (button).getPixelAt (squareX, squareY); };

    // A distance of 2 absorbs rounding in rendering and in withMultipliedBrightness.
    EXPECT_LE (colourDistance (colourAtCentre(), offColour), 2);

    moveMouse (button, centre);
    EXPECT_TRUE (button.isOver());
    EXPECT_LE (colourDistance (colourAtCentre(), offColour.withMultipliedBrightness (1.2f)), 2);

    // Clicking toggles to on, but the over colours were fixed while off, so the hover colour is
    // onColour times 1.2, not 0.8.
    click (button, centre);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_LE (colourDistance (colourAtCentre(), onColour.withMultipliedBrightness (1.2f)), 2)
        << "highlight colours stay as set until the owner calls setIconButtonColours again";

    // Calling again while on recomputes both over colours with factor 0.8.
    setIconButtonColours (button, onColour, offColour);
    EXPECT_LE (colourDistance (colourAtCentre(), onColour.withMultipliedBrightness (0.8f)), 2);

    // With the mouse gone isOver is false and the plain on colour shows.
    moveMouseOutOfWindow (button);
    EXPECT_FALSE (button.isOver());
    EXPECT_LE (colourDistance (colourAtCentre(), onColour), 2);
}
