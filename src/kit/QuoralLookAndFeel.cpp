/*
 * Resolves every font to one of the embedded typefaces, and places and draws tooltips. The
 * constructor fills a slot only after `holdsFontTables` has checked the file's table directory and
 * the loader has returned a named typeface. `getTypefaceForFont` maps a font's name and style to a
 * slot through `typefaceSlotFor`, then falls back to the regular slot, then to the stock lookup.
 * `getTooltipBounds` sizes the tooltip from its text in the shared tooltip font, and `drawTooltip`
 * draws it inside the same shadow border that sizing added.
 */
#include "QuoralLookAndFeel.h"

#include "Palette.h"
#include "SharedFonts.h"
#include "SharedInstance.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Reads four bytes as an unsigned big-endian integer, the byte order the sfnt header uses.
juce::uint32 readBigEndian32 (const juce::uint8* bytes) noexcept
{
    return juce::ByteOrder::bigEndianInt (bytes);
}

/// True when the bytes hold a complete sfnt table directory (TrueType or OpenType): a known
/// version tag, at least one table, and every table inside the data.
bool holdsFontTables (const EmbeddedFontFile& file) noexcept
{
    // The header holds the version in bytes 0-3 and the table count in bytes 4-5. Each 16-byte
    // record that follows gives its table's offset at byte 8 and its length at byte 12.
    constexpr std::size_t headerSize = 12;
    constexpr std::size_t tableRecordSize = 16;

    if (file.data == nullptr || file.sizeInBytes < headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (file.data);
    const auto version = readBigEndian32 (bytes);

    if (version != 0x00010000 && version != 0x4f54544f /* OTTO */ && version != 0x74727565 /* true */)
        return false;

    const std::size_t numTables = juce::ByteOrder::bigEndianShort (bytes + 4);

    // This check comes before the loop, so every record read below lies inside the data. For
    // example, 3 tables need at least 12 + 48 = 60 bytes.
    if (numTables == 0 || headerSize + numTables * tableRecordSize > file.sizeInBytes)
        return false;

    for (std::size_t table = 0; table < numTables; ++table)
    {
        const auto* record = bytes + headerSize + table * tableRecordSize;
        const std::size_t offset = readBigEndian32 (record + 8);
        const std::size_t length = readBigEndian32 (record + 12);

        // The length is compared against size minus offset, which cannot overflow once the offset
        // is known to be within the size. A table may end exactly at the end of the data.
        if (offset > file.sizeInBytes || length > file.sizeInBytes - offset)
            return false;
    }

    return true;
}

/// JUCE 7.0.5's FreeType loader dereferences a null face when FreeType rejects the bytes, so
/// bytes that are not a complete font are never handed to it. For bytes it accepts but cannot
/// read, it hands back a typeface without a name or glyphs.
juce::Typeface::Ptr loadTypeface (const EmbeddedFontFile& file)
{
    if (! holdsFontTables (file))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (file.data, file.sizeInBytes);

    // A nameless typeface counts as a failed load, so the slot stays empty and the fallbacks in
    // `getTypefaceForFont` apply.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}

bool containsWholeWord (const juce::String& text, const juce::String& word)
{
    const auto isWordCharacter = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c); };

    // Tries every case-insensitive occurrence, not just the first. In "Obliqueish Oblique" the
    // first hit is followed by a letter and is rejected; the second is bounded by a space and the
    // end.
    for (int start = text.indexOfIgnoreCase (word); start >= 0; start = text.indexOfIgnoreCase (start + 1, word))
    {
        const auto end = start + word.length();
        const bool boundedBefore = start == 0 || ! isWordCharacter (text[start - 1]);
        const bool boundedAfter = end == text.length() || ! isWordCharacter (text[end]);

        if (boundedBefore && boundedAfter)
            return true;
    }

    return false;
}

constexpr std::size_t indexOf (TypefaceSlot slot) noexcept
{
    return static_cast<std::size_t> (slot);
}

// Room kept round the tooltip's text inside its box.
constexpr int tooltipTextMarginX = 14;
constexpr int tooltipTextMarginY = 6;

// Gaps between the mouse and the tooltip window, by the side the window is placed on.
constexpr int tooltipGapLeftOfMouse = 12;
constexpr int tooltipGapRightOfMouse = 24;
constexpr int tooltipGapAboveMouse = 6;
constexpr int tooltipGapBelowMouse = 6;

} // namespace

QuoralLookAndFeel::QuoralLookAndFeel()
    : QuoralLookAndFeel (getEmbeddedFontFiles())
{
}

QuoralLookAndFeel::QuoralLookAndFeel (const std::array<EmbeddedFontFile, numTypefaceSlots>& fontFiles)
{
    // Slot i takes file i, because `indexOf` is a plain cast, so the array order must follow
    // `TypefaceSlot`'s enumerator order.
    for (std::size_t slot = 0; slot < numTypefaceSlots; ++slot)
        typefaces[slot] = loadTypeface (fontFiles[slot]);

    // Set on the look-and-feel, these colours reach every text editor, caret and slider text box
    // that has none of its own.
    setColour (juce::TextEditor::backgroundColourId, Palette::foregroundMutedColour);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, Palette::textSelectionColour);
    setColour (juce::CaretComponent::caretColourId, Palette::foregroundColour);
    setColour (juce::Slider::backgroundColourId, Palette::sliderBackgroundColour);
    setColour (juce::Slider::textBoxTextColourId, Palette::foregroundDimColour);
    setColour (juce::Slider::textBoxHighlightColourId, Palette::knobTextSelectionColour);
}

QuoralLookAndFeel::~QuoralLookAndFeel() = default;

std::shared_ptr<QuoralLookAndFeel> QuoralLookAndFeel::getSharedInstance()
{
    return getSharedInstanceWhileHeld<QuoralLookAndFeel>();
}

TypefaceSlot QuoralLookAndFeel::typefaceSlotFor (const juce::String& typefaceName, const juce::String& typefaceStyle)
{
    // Every name outside the Red Hat Display family lands in a Nunito Sans slot, and only here
    // does the style matter. "Bold Italic" gives the italic slot, but "Italics" gives the regular
    // one, because its trailing s is a letter.
    if (! typefaceName.startsWith ("Red Hat Display"))
    {
        const bool italic = containsWholeWord (typefaceStyle, "Italic") || containsWholeWord (typefaceStyle, "Oblique");
        return italic ? TypefaceSlot::nunitoSansItalic : TypefaceSlot::nunitoSansRegular;
    }

    if (typefaceName == "Red Hat Display 600")
        return TypefaceSlot::redHatDisplay600;

    if (typefaceName == "Red Hat Display 400")
        return TypefaceSlot::redHatDisplay400;

    // Any other name in the family, "Red Hat Display 500" for instance, uses the plain slot
    // whatever the style.
    return TypefaceSlot::redHatDisplay;
}

juce::Typeface::Ptr QuoralLookAndFeel::getTypefaceInSlot (TypefaceSlot slot) const
{
    return typefaces[indexOf (slot)];
}

juce::Typeface::Ptr QuoralLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = getTypefaceInSlot (typefaceSlotFor (font.getTypefaceName(), font.getTypefaceStyle())))
        return typeface;

    if (auto typeface = getTypefaceInSlot (TypefaceSlot::nunitoSansRegular))
        return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Rectangle<int> QuoralLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                          juce::Point<int> mousePosition,
                                                          juce::Rectangle<int> parentArea)
{
    const auto& font = getSharedFonts().tooltipFont;
    const auto lines = juce::StringArray::fromLines (tipText);

    int textWidth = 0;

    // The widest line sets the text width. Each line is rounded up before the comparison, so the
    // box is never narrower than any measured line.
    for (const auto& line : lines)
        textWidth = std::max (textWidth, static_cast<int> (std::ceil (getStringWidth (font, line))));

    const int lineHeight = static_cast<int> (std::ceil (font.getHeight()));
    const int textHeight = std::max (0, lines.size() * lineHeight);

    const int width = textWidth + tooltipShadowBorder.getLeftAndRight() + 2 * tooltipTextMarginX;
    const int height = textHeight + tooltipShadowBorder.getTopAndBottom() + 2 * tooltipTextMarginY;

    // Away from the area's centre, so the tip tends to fit; the mouse exactly at the centre
    // counts as left of and above it.
    const int x = parentArea.getCentreX() < mousePosition.x ? mousePosition.x - tooltipGapLeftOfMouse - width
                                                            : mousePosition.x + tooltipGapRightOfMouse;
    // With a parent area of (0, 0, 400, 300) and the mouse at (300, 100), the centre is (200,
    // 150). That gives x = 300 − 12 − width and y = 106, so the tip sits left of and below the
    // mouse.
    const int y = parentArea.getCentreY() < mousePosition.y ? mousePosition.y - tooltipGapAboveMouse - height
                                                            : mousePosition.y + tooltipGapBelowMouse;

    // `constrainedWithin` shifts the box back inside the area and shrinks only a side that is
    // larger than the area's.
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void QuoralLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The box is the window's area less the same shadow border that `getTooltipBounds` added, so
    // the shadow is drawn in that margin.
    const auto box = tooltipShadowBorder.subtractedFrom (juce::Rectangle<int> (width, height));

    tooltipShadow.drawForRectangle (g, box);

    g.setColour (Palette::tooltipBackgroundColour);
    g.fillRect (box);

    g.setColour (Palette::foregroundDimColour);
    g.drawRect (box.toFloat(), 1.0f);

    g.setColour (Palette::foregroundColour);
    g.setFont (getSharedFonts().tooltipFont);
    // The number of lines is not limited, so a multi-line tip keeps every line its bounds were
    // sized for.
    g.drawFittedText (text, box, juce::Justification::centred, std::numeric_limits<int>::max(), 0.0f);
}
