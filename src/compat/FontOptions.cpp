/*
 * Keeps a font's name, height and style flags as an immutable value and builds a juce::Font from
 * them.
 */
#include "FontOptions.h"

namespace compat
{

FontOptions::FontOptions (float heightInPixels, int flags) noexcept
    : height (heightInPixels),
      styleFlags (flags)
{
}

FontOptions FontOptions::withName (const juce::String& typefaceName) const
{
    auto options = *this;
    options.name = typefaceName;
    return options;
}

juce::Font makeFont (const FontOptions& options)
{
    // With no name, the nameless constructor is used, so JUCE picks its default face.
    if (options.getName().isEmpty())
        return juce::Font (options.getHeight(), options.getStyleFlags());

    return juce::Font (options.getName(), options.getHeight(), options.getStyleFlags());
}

} // namespace compat
