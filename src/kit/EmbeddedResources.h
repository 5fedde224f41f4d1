#pragma once

#include <array>
#include <cstddef>

/// The fonts and icons compiled into the plug-in.

/// The fourteen embedded SVG icons, in table order.
enum class EmbeddedIcon
{
    bypass,            ///< 42 x 19: signal line over a circle into an arrow head (white strokes)
    about,             ///< 10 x 18: question mark
    preferences,       ///< 18 x 18: gear wheel
    solo,              ///< 50 x 62: one thick stroke shaped as the letter S
    wordMark,          ///< 138 x 23: the product's name (white, group opacity 0.6)
    sidechainActive,   ///< 151 x 70: three waves, active carrier display
    sidechainInactive, ///< 151 x 70: the same waves, inactive
    makerLogo,         ///< 210 x 64: the maker's logo (white at half opacity and orange)
    arrowLeft,         ///< 6 x 10: chevron pointing left
    arrowRight,        ///< 6 x 10: chevron pointing right
    arrowDown,         ///< 10 x 6: chevron pointing down
    link,              ///< 24 x 12: chain link
    noiseActive,       ///< 114 x 70: noise waveform, active carrier display
    noiseInactive      ///< 114 x 70: the same waveform, inactive
};

inline constexpr std::size_t numEmbeddedIcons = 14;

/// The icon's SVG document: null-terminated UTF-8 text with static storage. Every view box
/// starts at (0, 0); every document but the bypass icon states the view box's size as its
/// width and height too.
[[nodiscard]] const char* getEmbeddedIconSvg (EmbeddedIcon icon) noexcept;

/// An embedded TrueType file: constant bytes with static storage.
struct EmbeddedFontFile
{
    const void* data = nullptr;
    std::size_t sizeInBytes = 0;
};

/// The typeface slots of the shared look-and-feel, in load order. Slots 2 and 4 hold the same
/// face (Red Hat Display 400) and share one file.
enum class TypefaceSlot
{
    nunitoSansRegular,
    nunitoSansItalic,
    redHatDisplay,
    redHatDisplay600,
    redHatDisplay400
};

inline constexpr std::size_t numTypefaceSlots = 5;

/// The font file of each typeface slot, in slot order.
[[nodiscard]] std::array<EmbeddedFontFile, numTypefaceSlots> getEmbeddedFontFiles() noexcept;
