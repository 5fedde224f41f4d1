#include "Easings.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace compat
{

namespace
{

/// One coordinate of the Bezier from 0 through the control values a and b to 1, at parameter s.
double bezierCoordinate (double a, double b, double s) noexcept
{
    const double r = 1.0 - s;
    return 3.0 * r * r * s * a + 3.0 * r * s * s * b + s * s * s;
}

double bezierSlope (double a, double b, double s) noexcept
{
    const double r = 1.0 - s;
    return 3.0 * r * r * a + 6.0 * r * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

/// The parameter s in [0, 1] at which the x coordinate equals x (x1, x2 in [0, 1] make x(s)
/// non-decreasing, so there is one).
double solveForParameter (double x1, double x2, double x) noexcept
{
    constexpr double tolerance = 1.0e-7;
    constexpr int newtonSteps = 8;
    constexpr double flattestSlope = 1.0e-6;

    double s = x;

    for (int step = 0; step < newtonSteps; ++step)
    {
        const double error = bezierCoordinate (x1, x2, s) - x;

        if (std::abs (error) < tolerance)
            return s;

        const double slope = bezierSlope (x1, x2, s);

        // Near a flat stretch Newton's step shoots off; bisection below always converges.
        if (std::abs (slope) < flattestSlope)
            break;

        s -= error / slope;

        if (s < 0.0 || s > 1.0)
            break;
    }

    double low = 0.0, high = 1.0;
    s = x;

    while (high - low > tolerance)
    {
        if (bezierCoordinate (x1, x2, s) < x)
            low = s;
        else
            high = s;

        s = 0.5 * (low + high);
    }

    return s;
}

} // namespace

std::function<float (float)> Easings::createCubicBezier (float x1, float y1, float x2, float y2)
{
    jassert (x1 >= 0.0f && x1 <= 1.0f && x2 >= 0.0f && x2 <= 1.0f);

    return [x1 = static_cast<double> (x1), y1 = static_cast<double> (y1),
            x2 = static_cast<double> (x2), y2 = static_cast<double> (y2)] (float progress)
    {
        if (progress <= 0.0f)
            return 0.0f;

        if (progress >= 1.0f)
            return 1.0f;

        const double s = solveForParameter (x1, x2, static_cast<double> (progress));
        return static_cast<float> (bezierCoordinate (y1, y2, s));
    };
}

std::function<float (float)> Easings::createEase()
{
    return createCubicBezier (0.25f, 0.1f, 0.25f, 1.0f);
}

} // namespace compat
