#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/// Small style functions that tiles and panels share.
/// Threads: the message thread.

/// The colour an inactive tile shows in place of `colour`: `colour` itself when `greyedOut` is
/// false; else a grey of the same alpha whose level is the largest of red, green and blue times
/// 5/7 for a coloured input (saturation above 0.1) or 5/6 for a nearly grey one, so colours end
/// up darker than greys. The arithmetic is single precision, truncated: FF666666 gives
/// FF555555 (a double-precision product would give FF545454).
[[nodiscard]] juce::Colour greyedOutColour (juce::Colour colour, bool greyedOut) noexcept;

/// The power symbol of the power buttons, in a 14 x 14 box: a ring of radius 6.25 round (7, 7)
/// open at the top between -40 and +40 degrees, and a stroke from (7, 0.75) down to the centre.
/// Stroked 1.5 wide; fill and stroke are the framework's default black, for the icon button to
/// recolour.
[[nodiscard]] std::unique_ptr<juce::DrawablePath> createArcIconPath();

/// Gives a label the interface's standard look: no border, text never squeezed, `font`
/// (default: the shared body font) in `colour` (default: `Palette::foregroundDimColour`).
void setupLabel (juce::Label& label,
                 std::optional<juce::Font> font = std::nullopt,
                 std::optional<juce::Colour> colour = std::nullopt);
