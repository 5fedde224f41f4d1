#pragma once

/// The frequency axis of the spectral display, shared by everything drawn on it: 20 Hz to
/// 20 kHz on a logarithmic scale (three decades) across a view `width` pixels wide, less a
/// 16-pixel margin at either end. 20 Hz lies at x 16 and 20 kHz at x width - 16; frequencies
/// outside the range land outside that span (no clamping).
/// Threads: any.

/// The ends of the axis (Hz) and the margin (pixels) left at either side of the view.
inline constexpr float spectralAxisMinimumHz = 20.0f;
inline constexpr float spectralAxisMaximumHz = 20000.0f;
inline constexpr float spectralAxisMarginPixels = 16.0f;

/// x of `frequencyHz`. Pre: frequencyHz > 0.
[[nodiscard]] float frequencyToX (float frequencyHz, float width) noexcept;

/// The frequency (Hz) at `x`, the inverse of `frequencyToX`; always above 0.
[[nodiscard]] float xToFrequency (float x, float width) noexcept;

/// The same kind of axis in general: `minimumHz` at the proportion `leftProportion` of `width`
/// and `maximumHz` at `rightProportion`, logarithmic between. The two functions above are this
/// axis with the display's ends and margins. Pre: frequencies > 0, the proportions differ.
[[nodiscard]] float logFrequencyToX (float frequencyHz, float width, float leftProportion, float rightProportion,
                                     float minimumHz, float maximumHz) noexcept;
[[nodiscard]] float xToLogFrequency (float x, float width, float leftProportion, float rightProportion,
                                     float minimumHz, float maximumHz) noexcept;
