#pragma once

#include <juce_graphics/juce_graphics.h>

// Apart from the framework's names: newer JUCE has classes of the same names, which a later
// JUCE or a `using namespace juce` would otherwise make ambiguous.
namespace compat
{

/// Stand-in for the font options that newer JUCE builds fonts from (JUCE 7.0.5 has none): a
/// typeface name, a height and style flags, turned into a `juce::Font` by `makeFont`. It keeps
/// to what the kit's callers use, so that it can be swapped for the framework's own class.
/// Threads: a plain value; any thread.
class FontOptions
{
public:
    FontOptions() = default;

    /// Height in pixels (JUCE 7's font height: ascent plus descent); style flags of
    /// `juce::Font` (`plain`, `bold`, `italic`, `underlined`).
    explicit FontOptions (float heightInPixels, int styleFlags = juce::Font::plain) noexcept;

    /// The same options with another typeface name; an empty name means the framework's
    /// default sans-serif face.
    [[nodiscard]] FontOptions withName (const juce::String& typefaceName) const;

    [[nodiscard]] const juce::String& getName() const noexcept { return name; }
    [[nodiscard]] float getHeight() const noexcept { return height; }
    [[nodiscard]] int getStyleFlags() const noexcept { return styleFlags; }

private:
    juce::String name;
    float height = 14.0f;
    int styleFlags = juce::Font::plain;
};

/// The font the options describe. The typeface itself is resolved later, when the font is
/// first measured or drawn (through the default look-and-feel).
[[nodiscard]] juce::Font makeFont (const FontOptions& options);

} // namespace compat
