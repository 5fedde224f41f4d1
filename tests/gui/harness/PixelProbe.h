#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

/// Pixel checks for rendered images. Colours compare per channel (alpha, red, green, blue,
/// unpremultiplied) within `tolerance`: anti-aliased edges and blending land a few steps off,
/// so probe well inside a shape with a small tolerance, and use the region checks for "is there
/// any of this colour here".

/// The largest per-channel difference between two colours (0 to 255).
[[nodiscard]] int colourDistance (juce::Colour a, juce::Colour b) noexcept;

/// The pixel at (x, y) is `expected` within `tolerance`; the message names the actual colour.
[[nodiscard]] ::testing::AssertionResult pixelIsNear (const juce::Image& image, int x, int y,
                                                      juce::Colour expected, int tolerance = 2);

/// How many pixels of `area` (clipped to the image) are `colour` within `tolerance`.
[[nodiscard]] int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area,
                                   juce::Colour colour, int tolerance = 2);

/// Every pixel of `area` is `expected` within `tolerance`; the message names the first one
/// that is not.
[[nodiscard]] ::testing::AssertionResult regionIsNear (const juce::Image& image, juce::Rectangle<int> area,
                                                       juce::Colour expected, int tolerance = 2);

/// At least one pixel of `area` is `colour` within `tolerance`.
[[nodiscard]] ::testing::AssertionResult regionContains (const juce::Image& image, juce::Rectangle<int> area,
                                                         juce::Colour colour, int tolerance = 2);

/// The smallest rectangle holding every pixel that differs from `background` by more than
/// `tolerance`; empty when none does.
[[nodiscard]] juce::Rectangle<int> boundsOfPixelsUnlike (const juce::Image& image, juce::Colour background,
                                                         int tolerance = 2);
