#pragma once

/// The frequency axis of the spectral display, shared by everything drawn on it: 20 Hz to
/// 20 kHz on a logarithmic scale (three decades) across a view `width` pixels wide, less a
/// 16-pixel margin at either end. 20 Hz lies at x 16 and 20 kHz at x width - 16; frequencies
/// outside the range land outside that span (no clamping).
/// Threads: any. Pre: frequencyHz > 0.
[[nodiscard]] float frequencyToX (float frequencyHz, float width) noexcept;
