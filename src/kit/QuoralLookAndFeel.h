#pragma once

#include "EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/// The one look-and-feel of QUORAL's interface: JUCE's dark V4 scheme with every font resolved
/// to an embedded typeface, the plug-in's colours for text editors and slider text boxes, and
/// the tooltip's placement and drawing.
///
/// One instance is shared by every open editor (`getSharedInstance`) and lives exactly as long
/// as some holder keeps its `std::shared_ptr`. Editors install it as the desktop's default
/// look-and-feel, so that components without a look-and-feel of their own (the tooltip window
/// too) and JUCE's font machinery use it. JUCE caches the typeface it first resolves for a
/// font name, so the instance must be the default look-and-feel before any text is measured.
///
/// Threads: the message thread, except `getSharedInstance`, which any thread may call.
class QuoralLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /// Loads the embedded font files into the five typeface slots.
    QuoralLookAndFeel();

    /// Loads the given font files, one per slot (in `TypefaceSlot` order). A file that does not
    /// load (missing, not a complete TrueType or OpenType file, or refused by FreeType) leaves
    /// its slot empty.
    explicit QuoralLookAndFeel (const std::array<EmbeddedFontFile, numTypefaceSlots>& fontFiles);

    ~QuoralLookAndFeel() override;

    /// The live shared instance, or a new one when none is alive.
    [[nodiscard]] static std::shared_ptr<QuoralLookAndFeel> getSharedInstance();

    /// The slot whose typeface a font of this name and style is drawn in:
    /// - a name that does not start with "Red Hat Display" (case-sensitive): Nunito Sans, the
    ///   italic slot when the style holds the whole word "Italic" or "Oblique" in any case
    ///   (bounded by the ends or by characters that are neither letters nor digits), else the
    ///   regular slot; this covers JUCE's generic default names too;
    /// - exactly "Red Hat Display 600": the 600 slot; exactly "Red Hat Display 400": the 400
    ///   slot; any other "Red Hat Display" name: the plain Red Hat Display slot, whatever the style.
    [[nodiscard]] static TypefaceSlot typefaceSlotFor (const juce::String& typefaceName,
                                                       const juce::String& typefaceStyle);

    /// The typeface loaded into `slot`; null when its file did not load.
    [[nodiscard]] juce::Typeface::Ptr getTypefaceInSlot (TypefaceSlot slot) const;

    /// The typeface of the font's slot. Never null: when that slot is empty, the Nunito Sans
    /// regular slot stands in, and when that is empty too, JUCE's own default typeface (JUCE
    /// dereferences what this returns).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /// Places the tooltip next to the mouse, on the side away from the parent area's centre:
    /// left of a mouse right of the centre (its right edge 12 px left of the mouse), else right
    /// of it (24 px); above a mouse below the centre (its bottom 6 px above it), else below
    /// (6 px). The size is the text's (lines in the tooltip font, each width rounded up, 18 px
    /// per line) plus 14 px either side, 6 px above and below, and the shadow's border; the
    /// result is kept inside the parent area, shrunk to it when larger.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> mousePosition,
                                           juce::Rectangle<int> parentArea) override;

    /// Draws the shadow, the box (filled and outlined) inside the shadow's border, and the text
    /// centred in the box.
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    std::array<juce::Typeface::Ptr, numTypefaceSlots> typefaces;
};
