// Pictures for a person to look at: every embedded icon, every icon button in each of its
// states, the toggle box, the resize grip, the shared fonts and a tooltip, on the interface's
// own background colours. Written under <build>/tests/gui/png; the assertions only check that
// each picture was drawn where it was meant to be.

#include "ComponentImage.h"
#include "PixelProbe.h"

#include <EmbeddedResources.h>
#include <IconButton.h>
#include <Palette.h>
#include <QuoralLookAndFeel.h>
#include <Resizer.h>
#include <SharedFonts.h>
#include <StyleHelpers.h>
#include <ToggleButton.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Margin around every sheet, and the gap between the stacked sections of the first sheet.
constexpr int margin = 16;
constexpr int captionHeight = 22;
constexpr int nameColumnWidth = 200;
// A state column is 96 wide and there are four states, so the button table is 200 + 4 * 96 = 584
// pixels wide.
constexpr int stateCellWidth = 96;
constexpr int stateCellHeight = 40;

// Every label on the sheets goes through here: dim foreground colour, the shared body font at 14
// pixels, left-aligned and vertically centred, with ellipses when the text is too long for `area`.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (Palette::foregroundDimColour);
    g.setFont (getSharedFonts().bodyFont.withHeight (14.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

// Pairs an embedded icon with the caption drawn under it on the icon sheets.
struct IconEntry
{
    EmbeddedIcon icon;
    const char* name;
};

// Drawn in this order, four per row, by the first and third tests; the name is printed as it
// stands and also labels any failed check.
const std::vector<IconEntry> allIcons {
    { EmbeddedIcon::bypass, "0 bypass" },
    { EmbeddedIcon::about, "1 about" },
    { EmbeddedIcon::preferences, "2 preferences" },
    { EmbeddedIcon::solo, "3 solo" },
    { EmbeddedIcon::wordMark, "4 word mark" },
    { EmbeddedIcon::sidechainActive, "5 sidechain, active" },
    { EmbeddedIcon::sidechainInactive, "6 sidechain, inactive" },
    { EmbeddedIcon::makerLogo, "7 maker logo" },
    { EmbeddedIcon::arrowLeft, "8 arrow left" },
    { EmbeddedIcon::arrowRight, "9 arrow right" },
    { EmbeddedIcon::arrowDown, "10 arrow down" },
    { EmbeddedIcon::link, "11 link" },
    { EmbeddedIcon::noiseActive, "12 noise, active" },
    { EmbeddedIcon::noiseInactive, "13 noise, inactive" },
};

/// One icon button as the editor configures it, with the colours its users give it.
struct ButtonEntry
{
    const char* name;
    // Called once per state cell, because each cell paints a fresh button and so needs its own
    // Icon.
    std::function<Icon()> makeIcon;
    // Turned into a juce::RectanglePlacement when the button's icons are set.
    int placementFlags;
    halvex::IconButton::RecolourMode mode;
    juce::Colour onColour;
    juce::Colour offColour;
    // True sends the colours through setIconButtonColours, and the checks then expect the over
    // states to show the over colour ids; false sets only the plain on and off ids.
    bool setsHighlightColours;
    // Only the width and height are used; the button is centred in its state cell.
    juce::Rectangle<int> size;
};

// Parses the SVG of an embedded icon into an Icon; drawable stays null if parsing fails, which the
// first test asserts against.
Icon embedded (EmbeddedIcon icon)
{
    return Icon::fromSvg (getEmbeddedIconSvg (icon));
}

// Centred at the artwork's own size, never scaled; scaledToFit is centred and scaled to fit with
// its proportions kept.
constexpr int naturalSize = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
constexpr int scaledToFit = juce::RectanglePlacement::centred;

// Eleven rows of the button table. Only the last does not set highlight colours, so its two over
// columns are checked against the plain on and off colours.
const std::vector<ButtonEntry> allButtons {
    { "about (header)", [] { return embedded (EmbeddedIcon::about); }, naturalSize, halvex::IconButton::fillAndStroke,
      Palette::foregroundColour, Palette::foregroundDimColour, true, { 24, 24 } },
    { "preferences (header)", [] { return embedded (EmbeddedIcon::preferences); }, naturalSize, halvex::IconButton::fillAndStroke,
      Palette::foregroundColour, Palette::foregroundDimColour, true, { 24, 24 } },
    { "carrier previous", [] { return embedded (EmbeddedIcon::arrowLeft); }, naturalSize, halvex::IconButton::fillAndStroke,
      Palette::foregroundColour, Palette::foregroundDimColour, true, { 16, 20 } },
    { "carrier next", [] { return embedded (EmbeddedIcon::arrowRight); }, naturalSize, halvex::IconButton::fillAndStroke,
      Palette::foregroundColour, Palette::foregroundDimColour, true, { 16, 20 } },
    { "carrier power", [] { return Icon (createArcIconPath()); }, naturalSize, halvex::IconButton::strokeOnly,
      Palette::carrierColour, Palette::foregroundOffColour, true, { 24, 24 } },
    { "low band power", [] { return Icon (createArcIconPath()); }, naturalSize, halvex::IconButton::strokeOnly,
      Palette::lowBandColour, Palette::foregroundOffColour, true, { 24, 24 } },
    { "high band power", [] { return Icon (createArcIconPath()); }, naturalSize, halvex::IconButton::strokeOnly,
      Palette::highBandColour, Palette::foregroundOffColour, true, { 24, 24 } },
    { "low band solo", [] { return embedded (EmbeddedIcon::solo); }, scaledToFit, halvex::IconButton::strokeOnly,
      Palette::lowBandColour, Palette::foregroundOffColour, true, { 14, 18 } },
    { "high band solo", [] { return embedded (EmbeddedIcon::solo); }, scaledToFit, halvex::IconButton::strokeOnly,
      Palette::highBandColour, Palette::foregroundOffColour, true, { 14, 18 } },
    { "band link", [] { return embedded (EmbeddedIcon::link); }, naturalSize, halvex::IconButton::fillAndStroke,
      Palette::linkButtonOnColour, Palette::linkButtonOffColour, true, { 32, 20 } },
    { "bypass (no highlight ids)", [] { return embedded (EmbeddedIcon::bypass); }, scaledToFit, halvex::IconButton::fillAndStroke,
      Palette::foregroundOffColour, Palette::bypassColour, false, { 42, 19 } },
};

// `on` becomes the toggle state, and `highlighted` is passed to paintButton as the mouse-over
// flag; the pressed flag is always false.
struct ButtonState
{
    const char* name;
    bool on;
    bool highlighted;
};

// The order here is the order of the table's header captions and state columns.
const std::vector<ButtonState> allStates { { "off", false, false },
                                           { "off, over", false, true },
                                           { "on", true, false },
                                           { "on, over", true, true } };

/// Paints `button` in `state` into `cell`, at its own size, centred, over the tile colour.
void paintButtonState (juce::Graphics& g, halvex::IconButton& button, const ButtonEntry& entry,
                       const ButtonState& state, juce::Rectangle<int> cell)
{
    // The state is set without notification, so painting alone decides the picture.
    button.setToggleState (state.on, juce::dontSendNotification);

    if (entry.setsHighlightColours)
        setIconButtonColours (button, entry.onColour, entry.offColour);
    else
    {
        button.setColour (halvex::IconButton::onColourId, entry.onColour);
        button.setColour (halvex::IconButton::offColourId, entry.offColour);
    }

    // Keeps the cell's centre: a 24 x 24 button in a 96 x 40 cell sits 36 pixels in from the left
    // and 8 from the top.
    const auto area = cell.withSizeKeepingCentre (entry.size.getWidth(), entry.size.getHeight());
    button.setBounds (area);

    // paintButton draws in the button's own coordinates from 0,0, so the origin is moved to the
    // button's spot; the saved state undoes that before the next cell.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (area.getPosition());
    button.paintButton (g, state.highlighted, false);
}

/// Draws the table of icon buttons and their states with its top-left at `origin` (in the
/// graphics context's coordinates, which `image` shares when `image` is not null) and checks that
/// each state shows its colour.
void drawButtonStates (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin)
{
    // 584 wide and 22 + 11 * 40 = 462 tall, filled with the tile colour before anything is drawn
    // on it.
    auto buttonsArea = juce::Rectangle<int> (origin.x, origin.y, nameColumnWidth + 4 * stateCellWidth,
                                             captionHeight + static_cast<int> (allButtons.size()) * stateCellHeight);
    g.setColour (Palette::tileBackgroundColour);
    g.fillRect (buttonsArea);
    // The header row gives the name column a caption, then one caption per state, each in the
    // 96-pixel column that its cells use below.
    auto header = buttonsArea.removeFromTop (captionHeight);
    drawCaption (g, "Icon buttons", header.removeFromLeft (nameColumnWidth).reduced (6, 0));

    for (const auto& state : allStates)
        drawCaption (g, state.name, header.removeFromLeft (stateCellWidth));

    for (const auto& entry : allButtons)
    {
        auto row = buttonsArea.removeFromTop (stateCellHeight);
        drawCaption (g, entry.name, row.removeFromLeft (nameColumnWidth).reduced (6, 0));

        for (const auto& state : allStates)
        {
            // A new button per state, so no toggle state or colour carries over from the previous
            // cell.
            halvex::IconButton button;
            // The icon comes fresh from the entry with its placement and recolour mode; the other
            // two slots are left empty.
            button.setIcons ({ entry.makeIcon(), std::nullopt, juce::RectanglePlacement (entry.placementFlags), entry.mode, std::nullopt });
            const auto cell = row.removeFromLeft (stateCellWidth);
            paintButtonState (g, button, entry, state, cell);

            // An over state uses the over colour ids only when the entry set highlight colours;
            // otherwise the plain id for on or off is expected.
            const bool usesHighlight = state.highlighted && entry.setsHighlightColours;
            const auto expected = button.findColour (state.on ? (usesHighlight ? halvex::IconButton::onOverColourId : halvex::IconButton::onColourId)
                                                              : (usesHighlight ? halvex::IconButton::offOverColourId : halvex::IconButton::offColourId));

            // The enlarged test passes an empty image, since its pixels are scaled and no longer
            // match the cell coordinates, so the per-cell checks run only on the full gallery.
            if (image.isValid())
            {
                EXPECT_TRUE (regionContains (image, cell, expected, 24)) << entry.name << ", " << state.name;
            }
        }
    }
}

} // namespace

TEST (KitGallery, IconsAndIconButtonStatesOnThePanelColours)
{
    constexpr int iconCellWidth = 236;
    constexpr int iconCellHeight = 96;
    constexpr int iconColumns = 4;
    // Rounds up: 14 icons in 4 columns give 4 rows.
    constexpr int iconRows = (static_cast<int> (numEmbeddedIcons) + iconColumns - 1) / iconColumns;

    // With 4 rows: each icon section is 22 + 4 * 96 = 406 tall, the buttons start at 16 + 2 * 406
    // + 16 = 844, the extras at 844 + 462 + 16 = 1322, and the image is 976 by 1322 + 22 + 60 + 16
    // = 1420.
    const int iconsHeight = captionHeight + iconRows * iconCellHeight;
    const int buttonsTop = margin + 2 * iconsHeight + margin;
    const int buttonsHeight = captionHeight + static_cast<int> (allButtons.size()) * stateCellHeight;
    const int extrasTop = buttonsTop + buttonsHeight + margin;
    const int width = 2 * margin + iconColumns * iconCellWidth;
    const int height = extrasTop + captionHeight + 60 + margin;

    juce::Image gallery (juce::Image::ARGB, width, height, true);
    juce::Graphics g (gallery);
    g.fillAll (Palette::panelBackgroundColour);

    // The icons in their own colours, once on the panel colour and once on the tile colour.
    const std::vector<std::pair<juce::Colour, const char*>> iconBackgrounds {
        { Palette::panelBackgroundColour, "Embedded icons at natural size, own colours, on the panel colour" },
        { Palette::tileBackgroundColour, "The same on the tile colour" }
    };

    // Two copies of the icon grid, stacked one iconsHeight apart, differing only in background and
    // caption.
    for (std::size_t b = 0; b < iconBackgrounds.size(); ++b)
    {
        const auto top = margin + static_cast<int> (b) * iconsHeight;
        auto area = juce::Rectangle<int> (margin, top, iconColumns * iconCellWidth, iconsHeight);
        g.setColour (iconBackgrounds[b].first);
        g.fillRect (area);
        drawCaption (g, iconBackgrounds[b].second, area.removeFromTop (captionHeight).reduced (6, 0));

        for (std::size_t i = 0; i < allIcons.size(); ++i)
        {
            // Column i % 4 and row i / 4, below the caption: icon 5 lands in column 1, row 1, at x
            // = 16 + 236 and y = top + 22 + 96, then shrinks by 4 on each side.
            const auto cell = juce::Rectangle<int> (area.getX() + static_cast<int> (i) % iconColumns * iconCellWidth,
                                                    area.getY() + static_cast<int> (i) / iconColumns * iconCellHeight,
                                                    iconCellWidth, iconCellHeight)
                                  .reduced (4);
            auto picture = cell;
            // The bottom 18 pixels of the cell hold the name, and the icon is drawn in what is
            // left.
            drawCaption (g, allIcons[i].name, picture.removeFromBottom (18));

            auto icon = embedded (allIcons[i].icon);
            // Stops the test at the first icon whose SVG did not parse, naming it.
            ASSERT_NE (icon.drawable, nullptr) << allIcons[i].name;
            drawIconWithin (icon, g, juce::RectanglePlacement (naturalSize), picture.toFloat());
        }
    }

    // Every configured icon button in its four states, on the tile colour.
    drawButtonStates (g, gallery, { margin, buttonsTop });

    // The toggle box and the resize grip.
    auto extras = juce::Rectangle<int> (margin, extrasTop, width - 2 * margin, captionHeight + 60);
    g.setColour (Palette::panelBackgroundColour);
    g.fillRect (extras);
    drawCaption (g, "Toggle box off and on (16 x 16); resize grip 25 x 25 in the resizer colour and unset, 40 x 20 unset",
                 extras.removeFromTop (captionHeight).reduced (6, 0));

    // The 60-pixel strip left under the caption, less 10 above and below, is a 40-pixel-high row.
    // Each toggle takes the next 40 pixels of it from the left and each grip the next 60.
    auto extrasRow = extras.reduced (6, 10);

    for (const bool on : { false, true })
    {
        halvex::Components::ToggleButton toggle ("On", "Off");
        toggle.setToggleState (on, juce::dontSendNotification);
        // The toggle is placed at 0,0 and moved on screen by the graphics origin instead, like the
        // buttons above.
        toggle.setBounds (0, 0, 16, 16);
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (extrasRow.removeFromLeft (40).getPosition());
        toggle.paintButton (g, false, false);
    }

    // A component for every resizer to refer to; it is never shown or sized.
    juce::Component target;
    for (const auto& [grip, colour] : std::vector<std::pair<juce::Rectangle<int>, std::optional<juce::Colour>>> {
             { { 25, 25 }, Palette::resizerColour }, { { 25, 25 }, std::nullopt }, { { 40, 20 }, std::nullopt } })
    {
        Voxim::Resizer resizer (&target, nullptr);
        resizer.setSize (grip.getWidth(), grip.getHeight());

        // The two grips without a colour paint with whatever gripColourId resolves to unset.
        if (colour.has_value())
            resizer.setColour (Voxim::Resizer::gripColourId, *colour);

        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (extrasRow.removeFromLeft (60).getPosition());
        resizer.paint (g);
    }

    // The gallery has no per-pixel check of its own beyond the button table; the test only asks
    // that the file was written.
    const auto file = writePng (gallery, "kit-gallery");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (KitGallery, IconButtonStatesEnlarged)
{
    // Three times the size, to tell the highlight colours apart by eye.
    constexpr float scale = 3.0f;
    // The same size as the table drawButtonStates fills, so the tripled image holds it exactly.
    const auto width = nameColumnWidth + 4 * stateCellWidth;
    const auto height = captionHeight + static_cast<int> (allButtons.size()) * stateCellHeight;

    // The Graphics lives in its own scope, so it is gone before the image is probed and written.
    juce::Image enlarged (juce::Image::ARGB, static_cast<int> (scale) * width, static_cast<int> (scale) * height, true);
    {
        juce::Graphics g (enlarged);
        // The scale applies to everything drawn next, so the table drawn at unscaled coordinates
        // covers the whole image.
        g.addTransform (juce::AffineTransform::scale (scale));
        // An empty image turns off the per-cell checks, and the table starts at 0,0.
        drawButtonStates (g, {}, {});
    }

    // The one check here is that the low band colour shows up somewhere in the tripled table.
    EXPECT_TRUE (regionContains (enlarged, enlarged.getBounds(), Palette::lowBandColour, 24));
    const auto file = writePng (enlarged, "kit-buttons-3x");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (KitGallery, IconsScaledUpForTheirArtwork)
{
    constexpr int cellWidth = 236;
    constexpr int cellHeight = 150;
    constexpr int columns = 4;
    // 14 icons in 4 columns round up to 4 rows, for a 976 x 632 sheet.
    const int rows = (static_cast<int> (allIcons.size()) + columns - 1) / columns;

    juce::Image sheet (juce::Image::ARGB, 2 * margin + columns * cellWidth, 2 * margin + rows * cellHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (Palette::panelBackgroundColour);

    for (std::size_t i = 0; i < allIcons.size(); ++i)
    {
        // After the 6-pixel inset and the 18-pixel caption, each tile is 224 x 120, and the icon
        // is fitted into that tile less 8 on every side.
        auto cell = juce::Rectangle<int> (margin + static_cast<int> (i) % columns * cellWidth,
                                          margin + static_cast<int> (i) / columns * cellHeight,
                                          cellWidth, cellHeight)
                        .reduced (6);
        drawCaption (g, allIcons[i].name, cell.removeFromBottom (18));
        g.setColour (Palette::tileBackgroundColour);
        g.fillRect (cell);

        auto icon = embedded (allIcons[i].icon);
        drawIconWithin (icon, g, juce::RectanglePlacement (scaledToFit), cell.reduced (8).toFloat());
        // The bounding box of the pixels that differ from the tile colour must be wider than half
        // the tile or taller than half of it, 112 or 60 here. Fitting with proportions kept fills
        // one of the two directions.
        EXPECT_TRUE (boundsOfPixelsUnlike (sheet.getClippedImage (cell), Palette::tileBackgroundColour).getWidth() > cell.getWidth() / 2
                     || boundsOfPixelsUnlike (sheet.getClippedImage (cell), Palette::tileBackgroundColour).getHeight() > cell.getHeight() / 2)
            << allIcons[i].name << " should fill its cell";
    }

    const auto file = writePng (sheet, "kit-icons-large");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (KitGallery, SharedFontsAndTooltip)
{
    const auto& fonts = getSharedFonts();
    // Each font shared by the interface, plus the combo box font italicised, one row each.
    const std::vector<std::pair<const char*, juce::Font>> samples {
        { "bodyFont", fonts.bodyFont },
        { "display18Font", fonts.display18Font },
        { "scaleLabelFont", fonts.scaleLabelFont },
        { "knobValueFont", fonts.knobValueFont },
        { "body20Font", fonts.body20Font },
        { "comboBoxFont", fonts.comboBoxFont },
        { "panelTitleFont", fonts.panelTitleFont },
        { "panelButtonFont", fonts.panelButtonFont },
        { "tooltipFont", fonts.tooltipFont },
        { "preferenceTitleFont", fonts.preferenceTitleFont },
        { "preferenceTextFont", fonts.preferenceTextFont },
        { "display400Size13Font", fonts.display400Size13Font },
        { "display600Size16Font", fonts.display600Size16Font },
        { "display400Size16Font", fonts.display400Size16Font },
        { "Nunito Sans italic (as a modified preset name)", fonts.comboBoxFont.italicised() },
    };

    constexpr int rowHeight = 34;
    constexpr int width = 900;
    const int fontsHeight = static_cast<int> (samples.size()) * rowHeight;
    // Two lines of text, so the tooltip bounds have room for a second line.
    const auto tipText = juce::String ("Blend signal between Dry (0) and Wet (100).\nReset to Default (100) = Double-click edge");

    auto& lookAndFeel = *QuoralLookAndFeel::getSharedInstance();
    // The tip is laid out as if shown at 100,100 within a 912 x 600 area; only the width and
    // height of the result are used.
    const auto tipBounds = lookAndFeel.getTooltipBounds (tipText, { 100, 100 }, { 0, 0, 912, 600 });

    // The sheet is the font rows plus the tooltip's own height, with a margin around each.
    juce::Image sheet (juce::Image::ARGB, width, margin + fontsHeight + margin + tipBounds.getHeight() + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (Palette::panelBackgroundColour);

    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        auto row = juce::Rectangle<int> (margin, margin + static_cast<int> (i) * rowHeight, width - 2 * margin, rowHeight);
        // The first 300 pixels of the row hold the font's name, and the sample fills the rest.
        drawCaption (g, samples[i].first, row.removeFromLeft (300));
        g.setColour (Palette::foregroundColour);
        g.setFont (samples[i].second);
        // The sample prints the font's typeface name and height, so the picture shows what each
        // font resolved to.
        g.drawText (samples[i].second.getTypefaceName() + " " + juce::String (samples[i].second.getHeight())
                        + ": QUORAL shifts formants 0123456789",
                    row, juce::Justification::centredLeft, false);
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        // drawTooltip paints from 0,0 at the given size, so the origin puts it one margin below
        // the last font row.
        g.setOrigin ({ margin, margin + fontsHeight + margin });
        lookAndFeel.drawTooltip (g, tipText, tipBounds.getWidth(), tipBounds.getHeight());
    }

    // The tooltip background colour must appear somewhere inside the tooltip's rectangle.
    EXPECT_TRUE (regionContains (sheet, { margin, margin + fontsHeight + margin, tipBounds.getWidth(), tipBounds.getHeight() },
                                 Palette::tooltipBackgroundColour));
    const auto file = writePng (sheet, "kit-fonts-and-tooltip");
    EXPECT_TRUE (file.existsAsFile());
}
