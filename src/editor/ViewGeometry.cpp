/*
 * Builds the spectral view's geometry and maps between view coordinates and frequency or level.
 * forSpectralView fills the insets and derives the plot area's proportions from them; the
 * frequency mappings hand those proportions to the logarithmic axis helpers, and the level
 * mappings interpolate linearly between bottomProportion and topProportion.
 */
#include "ViewGeometry.h"

#include "FrequencyAxis.h"

namespace
{

constexpr float displayMinimumDecibels = -90.0f;
constexpr float displayMaximumDecibels = 6.0f;

} // namespace

ViewGeometry ViewGeometry::forSpectralView (int viewWidth, int viewHeight, int labelStripHeight) noexcept
{
    ViewGeometry geometry;
    geometry.width = static_cast<float> (viewWidth);
    geometry.height = static_cast<float> (viewHeight);
    geometry.insetTop = 0.0f;
    geometry.insetLeft = spectralAxisMarginPixels;
    geometry.insetBottom = static_cast<float> (labelStripHeight);
    geometry.insetRight = spectralAxisMarginPixels;
    geometry.minFrequency = spectralAxisMinimumHz;
    geometry.maxFrequency = spectralAxisMaximumHz;
    geometry.minDecibels = displayMinimumDecibels;
    geometry.maxDecibels = displayMaximumDecibels;
    geometry.topProportion = geometry.insetTop / geometry.height;
    geometry.leftProportion = geometry.insetLeft / geometry.width;
    // E.g. height 300 with a 20-pixel label strip: bottomProportion = 280 / 300, while
    // topProportion is 0.
    geometry.bottomProportion = (geometry.height - geometry.insetBottom) / geometry.height;
    geometry.rightProportion = (geometry.width - geometry.insetRight) / geometry.width;
    geometry.pixelWidth = viewWidth;
    geometry.pixelHeight = viewHeight;
    return geometry;
}

float ViewGeometry::frequencyToX (float frequencyHz) const noexcept
{
    return logFrequencyToX (frequencyHz, width, leftProportion, rightProportion, minFrequency, maxFrequency);
}

float ViewGeometry::xToFrequency (float x) const noexcept
{
    return xToLogFrequency (x, width, leftProportion, rightProportion, minFrequency, maxFrequency);
}

float ViewGeometry::decibelsToY (float decibels) const noexcept
{
    // E.g. height 300, strip 20: -90 dB maps to 280, +6 dB to 0, and -42 dB, halfway up the range,
    // to 140.
    return height * (bottomProportion + (decibels - minDecibels) / (maxDecibels - minDecibels) * (topProportion - bottomProportion));
}

float ViewGeometry::yToDecibels (float y) const noexcept
{
    // The negated comparison also catches the NaN proportions of the default geometry, and a plot
    // area of no height, which would divide by zero.
    if (! (bottomProportion > topProportion))
        return maxDecibels;

    return minDecibels + (y / height - bottomProportion) * (maxDecibels - minDecibels) / (topProportion - bottomProportion);
}
