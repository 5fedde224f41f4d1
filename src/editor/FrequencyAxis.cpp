/*
 * Maps frequencies to x positions on a logarithmic axis and back, in general and for the spectral
 * display's 20 Hz to 20 kHz span with a 16 px margin at either side.
 */
#include "FrequencyAxis.h"

#include <cmath>

// Written as proportions of the width, so that the marker, the band background and the
// rendered curves, which all come here, round alike.

float logFrequencyToX (float frequencyHz, float width, float leftProportion, float rightProportion,
                       float minimumHz, float maximumHz) noexcept
{
    const auto logMinimum = std::log10 (minimumHz);
    // Decades spanned, e.g. log10 (20000) - log10 (20) = 3.
    const auto decades = std::log10 (maximumHz) - logMinimum;
    // Width 400, proportions 0.04 and 0.96: 200 Hz is one decade of three in, 400 * (0.04 + 1/3 *
    // 0.92) = 138.67, i.e. 16 + 368 / 3.
    return width * (leftProportion + (std::log10 (frequencyHz) - logMinimum) / decades * (rightProportion - leftProportion));
}

float xToLogFrequency (float x, float width, float leftProportion, float rightProportion,
                       float minimumHz, float maximumHz) noexcept
{
    const auto logMinimum = std::log10 (minimumHz);
    const auto decades = std::log10 (maximumHz) - logMinimum;
    // The inverse: x / width gives the proportion, which is mapped back into decades above the
    // minimum and raised to a power of 10.
    return std::pow (10.0f, logMinimum + (x / width - leftProportion) / (rightProportion - leftProportion) * decades);
}

float frequencyToX (float frequencyHz, float width) noexcept
{
    // The margin as proportions of the width, so that multiplying by `width` gives 16 px again at
    // either end.
    return logFrequencyToX (frequencyHz, width, spectralAxisMarginPixels / width, (width - spectralAxisMarginPixels) / width,
                            spectralAxisMinimumHz, spectralAxisMaximumHz);
}

float xToFrequency (float x, float width) noexcept
{
    return xToLogFrequency (x, width, spectralAxisMarginPixels / width, (width - spectralAxisMarginPixels) / width,
                            spectralAxisMinimumHz, spectralAxisMaximumHz);
}
