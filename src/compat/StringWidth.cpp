/*
 * Measures text by laying it out on one line and boxing every glyph, whitespace included.
 */
#include "StringWidth.h"

float getStringWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}
