#include "FrequencyAxis.h"

#include <cmath>

namespace
{

constexpr float margin = 16.0f;
constexpr float log10Of20Hz = 1.30103f;
constexpr float decades = 3.0f;

} // namespace

float frequencyToX (float frequencyHz, float width) noexcept
{
    // Written as proportions of the width, so that the marker, the band background and the
    // rendered curves, which all use this, round alike.
    const float left = margin / width;
    const float right = (width - margin) / width;
    return width * (left + (std::log10 (frequencyHz) - log10Of20Hz) / decades * (right - left));
}
