#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

/// Reference transforms for the FFT tests, in double precision.
namespace dft
{
/// X[k] = sum x[n] e^(-2 pi i k n / N) for k = 0 ... N/2 (the bins a real transform keeps).
inline std::vector<std::complex<double>> forward (const std::vector<float>& frame)
{
    const auto size = frame.size();
    std::vector<std::complex<double>> turns (size);

    for (std::size_t i = 0; i < size; ++i)
        turns[i] = std::polar (1.0, -2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (size));

    std::vector<std::complex<double>> bins (size / 2 + 1);

    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t n = 0; n < size; ++n)
            bins[k] += static_cast<double> (frame[n]) * turns[(k * n) % size];

    return bins;
}

/// y[n] = sum over all N bins of X[k] e^(+2 pi i k n / N), the upper half implied by conjugate
/// symmetry: N times the frame whose spectrum is `bins` (N/2 + 1 bins; imaginary parts of DC and
/// Nyquist ignored).
inline std::vector<double> inverse (const std::vector<std::complex<double>>& bins)
{
    const auto size = 2 * (bins.size() - 1);
    std::vector<std::complex<double>> turns (size);

    for (std::size_t i = 0; i < size; ++i)
        turns[i] = std::polar (1.0, 2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (size));

    std::vector<double> frame (size);

    for (std::size_t n = 0; n < size; ++n)
    {
        double sum = bins.front().real() + bins.back().real() * ((n % 2 == 0) ? 1.0 : -1.0);

        for (std::size_t k = 1; k + 1 < bins.size(); ++k)
            sum += 2.0 * (bins[k] * turns[(k * n) % size]).real();

        frame[n] = sum;
    }

    return frame;
}

/// Root of the sum of squares.
inline double norm (const std::vector<float>& values)
{
    double sum = 0.0;

    for (const float value : values)
        sum += static_cast<double> (value) * static_cast<double> (value);

    return std::sqrt (sum);
}

/// Bound on the rounding error of a single-precision FFT of length `size` on a frame of norm
/// `frameNorm`: each of the log2 N stages adds about one float epsilon of the signal's norm, so the
/// error per bin grows like eps log2 N times the frame's norm. The kernels here stay well below it
/// (a twentieth for noise frames), while a wrong twiddle or a misplaced bin exceeds it by orders
/// of magnitude.
inline double roundingBound (std::size_t size, double frameNorm)
{
    const double epsilon = 1.1920929e-7;
    return epsilon * std::log2 (static_cast<double> (size)) * frameNorm;
}
} // namespace dft
