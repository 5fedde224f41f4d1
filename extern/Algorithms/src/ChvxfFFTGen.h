#pragma once

#include "ChvxfFFT_If.h"

/// The FFT class of the portable flavour, on the portable real FFT (no platform library).
/// Its packed spectrum is the portable order: X0, X(N/2), then (Re Xk, Im Xk) for k = 1 ... N/2 - 1.
/// The first transform builds the kernel's tables in the instance's own arrays (no allocation).
/// Contract otherwise as `ChvxfFFT_If`.
class ChvxfFFTGen final : public ChvxfFFT_If
{
public:
    /// The vector-library slots: 0, or `fftErrorUnsupported` for an unsupported size (instance
    /// null) or, when destroying, for a null instance or one of another class (left alive).
    /// Creation throws std::bad_alloc when memory runs out, after releasing the partial instance.
    static int createInstance (ChvxfFFT_If** instance, int blockSize, int zeroPadFactor, int windowType);
    static int destroyInstance (ChvxfFFT_If** instance);

    ~ChvxfFFTGen() override;

    void forward (float* out, const float* in) override;
    void inverse (float* out, const float* in) override;
    int createSetup() override;
    void destroySetup() override;
    void init() override;

private:
    friend class ChvxfFFT_If;

    ChvxfFFTGen (int fftSizeToUse, int blockSizeToUse, int windowTypeToUse) noexcept;

    int* workArea = nullptr;     ///< bit-reversal scratch; entry 0 == 0 until the tables are built
    float* table = nullptr;      ///< twiddle and split-step tables
    float* workBuffer = nullptr; ///< N floats for the inverse transform
    int windowType = 0;
};
