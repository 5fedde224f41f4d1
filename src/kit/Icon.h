#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/// One parsed picture and the multiplier it is drawn with at its natural size. Copying makes a
/// deep copy of the drawable tree (so two buttons can recolour their copies apart); moving
/// hands the tree over.
/// Threads: the message thread.
struct Icon
{
    Icon() = default;
    explicit Icon (std::unique_ptr<juce::Drawable> picture, float naturalSizeScale = 1.0f) noexcept;

    Icon (const Icon& other);
    Icon& operator= (const Icon& other);
    Icon (Icon&&) noexcept = default;
    Icon& operator= (Icon&&) noexcept = default;
    ~Icon() = default;

    /// Parses SVG text (null or empty text gives an icon without a drawable; so does text that
    /// is not an SVG document). With a colour, every visible fill and stroke takes it.
    [[nodiscard]] static Icon fromSvg (const char* svgText, std::optional<juce::Colour> colour = std::nullopt);

    std::unique_ptr<juce::Drawable> drawable;

    /// Applied when the icon is drawn at its natural size; ignored when it is scaled to fit.
    float scale = 1.0f;
};

/// Repaints every visible fill of the tree in `fillColour` and every visible stroke in
/// `strokeColour`. Invisible ones (fully transparent colour, or a gradient without an opaque
/// stop) stay as they are, so an SVG element with fill="none" stays unfilled. Text takes the
/// fill colour, images take it as their overlay colour. Changes the tree for good.
void recolourDrawable (juce::Drawable& drawable, juce::Colour fillColour, juce::Colour strokeColour);

/// Draws `icon` into `area`. A placement that forbids growing or shrinking (`doNotResize` and
/// the like) draws it at its natural size times `icon.scale`, centred on `area` as the
/// placement says, overflowing `area` when larger; any other placement fits the picture's own
/// bounds (its ink, not its view box) into `area` and ignores `icon.scale`. Draws nothing for an
/// icon without a drawable, a picture without extent or an empty area. Sets the drawable's
/// transform.
void drawIconWithin (Icon& icon, juce::Graphics& g, juce::RectanglePlacement placement, juce::Rectangle<float> area);
