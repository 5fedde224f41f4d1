#pragma once

#include <limits>

/// Where the spectral display draws: the view's size, the plot area inside it and the ranges of
/// its two axes, as the view hands them to its renderer. x is logarithmic in frequency (Hz), y
/// linear in level (dB), `maxDecibels` at the top of the plot area and `minDecibels` at its
/// bottom. The plot area is also kept as proportions of the size, which the mappings use.
/// The default geometry has a pixel size of 0, which keeps the renderer idle.
/// Threads: a plain value; any thread.
struct ViewGeometry
{
    float width = 0.0f;
    float height = 0.0f;
    float insetTop = 0.0f;
    float insetLeft = 0.0f;
    float insetBottom = 0.0f;
    float insetRight = 0.0f;
    float minFrequency = 0.0f;
    float maxFrequency = 0.0f;
    float minDecibels = -100.0f;
    float maxDecibels = 0.0f;
    float topProportion = std::numeric_limits<float>::quiet_NaN();
    float leftProportion = std::numeric_limits<float>::quiet_NaN();
    float bottomProportion = std::numeric_limits<float>::quiet_NaN();
    float rightProportion = std::numeric_limits<float>::quiet_NaN();
    int pixelWidth = 0;
    int pixelHeight = 0;

    /// The spectral view's geometry for a view of `viewWidth` x `viewHeight` whose bottom
    /// `labelStripHeight` pixels hold the scale: the display's frequency axis (20 Hz to 20 kHz,
    /// 16 pixels in from either side, FrequencyAxis.h) and -90 to +6 dB from the top to the
    /// label strip. Pre: the size is not 0 (an empty view keeps the default geometry).
    [[nodiscard]] static ViewGeometry forSpectralView (int viewWidth, int viewHeight, int labelStripHeight) noexcept;

    /// x of `frequencyHz` (> 0); frequencies outside the range land outside the plot area.
    [[nodiscard]] float frequencyToX (float frequencyHz) const noexcept;
    /// The frequency (Hz) at `x`.
    [[nodiscard]] float xToFrequency (float x) const noexcept;
    /// y of a level in dB.
    [[nodiscard]] float decibelsToY (float decibels) const noexcept;
    /// The level (dB) at `y`; `maxDecibels` when the plot area has no height.
    [[nodiscard]] float yToDecibels (float y) const noexcept;

    bool operator== (const ViewGeometry&) const = default;
};
