#pragma once

#include "Algorithms/FloatArray.h"

class ChvxfFFT_If;

/// The cosine transform of type I of M + 1 values, M = N / 2:
///
///     out[q] = in[0] + (-1)^q in[M] + 2 sum (k = 1 ... M - 1) in[k] cos (pi k q / M),  q = 0 ... M,
///
/// which is the N-point DFT of the even sequence whose first M + 1 values `in` holds (the DFT of a
/// real, even sequence is real and even, and so is its inverse): applied twice it gives N times
/// the input. One real FFT of M points does it, half the length of the DFT it stands for. The
/// input is folded (y[k] = (x[k] + x[M-k]) - 2 sin (pi k / M) (x[k] - x[M-k])), so that the real
/// parts of the M-point spectrum are the even outputs and its imaginary parts the differences of
/// successive odd ones; out[1] is summed directly, and the other odd outputs are running sums
/// from it, taken in fixed chunks so that they do not form one long chain of dependent additions.
///
/// Pruning: inputs from `numInputs` on are not read and count as 0, and outputs from `numOutputs`
/// on are not computed. Every output computed is bit for bit what the unpruned transform (of the
/// input with explicit zeros) gives, so pruning saves work without changing a result.
///
/// Ownership: owns its arrays and its FFT instance, made under the vector-library flavour
/// installed at prepare(); prepare again (or destroy) under that same flavour. Not copyable.
/// Threads: prepare() off the audio thread; transform() on one thread at a time.
/// Real-time: transform() allocates nothing and takes no lock; prepare() allocates.
class CosineTransform
{
public:
    CosineTransform() noexcept = default;
    ~CosineTransform();

    CosineTransform (const CosineTransform&) = delete;
    CosineTransform& operator= (const CosineTransform&) = delete;

    /// Prepares the transform for the even length N (M + 1 = N / 2 + 1 values). Returns 0, or the
    /// FFT library's `fftErrorUnsupported` when N is not a power of two of at least 8, leaving the
    /// transform unprepared. Throws std::bad_alloc when memory runs out, leaving it unprepared.
    [[nodiscard]] int prepare (int evenLength);

    /// out[q] for q below numOutputs, from in[k] for k below numInputs (both 1 ... M + 1).
    /// out holds M + 2 floats, the last of which is scratch, and does not overlap `in`.
    /// Pre: a successful prepare().
    void transform (float* out, const float* in, int numInputs, int numOutputs) noexcept;

    /// M, half the even length; 0 while unprepared.
    [[nodiscard]] int getHalfLength() const noexcept { return halfLength; }

    /// Back to unprepared: the FFT instance goes (the arrays stay until the next prepare()).
    void release() noexcept;

private:
    /// Writes the folded sequence to `folded` and returns out[1].
    float fold (const float* in, int numInputs) noexcept;

    int halfLength = 0;
    ChvxfFFT_If* fft = nullptr; ///< M points, no window
    FloatArray folded;          ///< M: the FFT's input
    FloatArray padded;          ///< M + 1: an input with more than M / 2 values, zero padded
    FloatArray sines;           ///< M / 2 + 1: 2 sin (pi k / M)
    FloatArray cosines;         ///< M / 2 + 1: 2 cos (pi k / M)
};
