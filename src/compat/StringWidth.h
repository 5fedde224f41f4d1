#pragma once

#include <juce_graphics/juce_graphics.h>

/// Stand-in for the static string-width helper of newer JUCE's glyph arrangement (absent from
/// JUCE 7.0.5): the width in pixels of `text` laid out on one line in `font`, whitespace
/// included, from the left edge of the first glyph to the right edge of the last. 0 for empty
/// text. Kerning is what JUCE 7 applies on Linux (the typefaces' legacy kerning tables only),
/// so widths are measured, never assumed.
/// Threads: the message thread (it resolves the font's typeface through the default
/// look-and-feel).
[[nodiscard]] float getStringWidth (const juce::Font& font, const juce::String& text);
