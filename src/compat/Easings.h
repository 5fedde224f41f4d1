#pragma once

#include <functional>

// Apart from the framework's names: newer JUCE has classes of the same names, which a later
// JUCE or a `using namespace juce` would otherwise make ambiguous.
namespace compat
{

/// Stand-in for the easing curves of newer JUCE's animation module (absent from JUCE 7.0.5):
/// the two cubic-Bezier curves the interface's animations use. A curve maps a linear progress
/// from 0 to 1 onto an eased one.
/// Threads: the returned function objects hold only constants; any thread may call copies of
/// them.
struct Easings
{
    /// The cubic-Bezier timing curve through (0, 0), (x1, y1), (x2, y2) and (1, 1): for an input
    /// x it finds the curve parameter s where the curve's x is x (Newton's method, falling back
    /// to bisection where the slope is too flat to trust) and returns the curve's y there,
    /// accurate to about 1e-6. Inputs at or below 0 give exactly 0, at or above 1 exactly 1.
    /// Pre: 0 <= x1 <= 1 and 0 <= x2 <= 1, so that x rises monotonically with s (asserted).
    [[nodiscard]] static std::function<float (float)> createCubicBezier (float x1, float y1, float x2, float y2);

    /// The general-purpose ease: the cubic Bezier with control points (0.25, 0.1), (0.25, 1).
    [[nodiscard]] static std::function<float (float)> createEase();
};

} // namespace compat
