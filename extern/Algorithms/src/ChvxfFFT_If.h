#pragma once

#include "Algorithms/VectorLibrary.h"

#include <cstddef>
#include <memory>

/// One real FFT of fixed size, created through the vector library's `fftCreateInstance` slot and
/// destroyed through `fftDestroyInstance`, so the installed flavour picks the concrete class.
///
/// Units: `forward` takes blockSize samples and writes a packed spectrum of fftSize floats
/// (N = fftSize = blockSize x zeroPadFactor; bins 0 to N/2) in the installed flavour's packed order
/// (see `VectorFunctionTable`): the plain DFT X[k] = sum x[n] e^(-2 pi i k n / N), unnormalised.
/// `inverse` takes such a packed spectrum and writes blockSize samples of N times the frame.
/// Ownership: the instance owns its window and buffers; the instance itself lives in memory from
/// `allocateMemory` and is released through `freeMemory`.
/// Threads: create and destroy off the audio thread; forward and inverse write the instance's own
/// buffers, so calls on one instance must not overlap. Different instances are independent.
/// Real-time: forward, inverse and setWindow allocate nothing and take no lock.
class ChvxfFFT_If
{
public:
    ChvxfFFT_If (const ChvxfFFT_If&) = delete;
    ChvxfFFT_If& operator= (const ChvxfFFT_If&) = delete;

    /// Packs the spectrum of blockSize samples of `in` (zero padded to N, multiplied by the window
    /// when windowType is not 0) into the N floats of `out`. `in` and `out` may be the same array.
    virtual void forward (float* out, const float* in) = 0;

    /// Writes the first blockSize samples of N times the frame whose packed spectrum `in` holds (N
    /// floats, not changed) to `out`.
    virtual void inverse (float* out, const float* in) = 0;

    /// The forward transform into split form, bins 0 to numBins - 1 (numBins at most N/2 + 1):
    /// re receives their real parts, im their imaginary parts, 0 at DC and Nyquist; the values are
    /// those `forward` packs, and the bins from numBins on are not written. This class takes them
    /// from the packed spectrum through the installed flavour's index slots; a flavour whose
    /// transform has the split parts at hand overrides it and skips the packing.
    /// re and im do not overlap each other or `in`. Real-time safe.
    virtual void forwardSplit (float* re, float* im, const float* in, int numBins);

    /// The inverse transform from split form: bins 0 to numBins - 1 of re and im (the imaginary
    /// parts of DC and Nyquist are not read), every value multiplied by `scale` first, and the
    /// bins from numBins on counted as 0: `inverse` of that packed spectrum, with the same
    /// products. re and im are not changed. Real-time safe.
    virtual void inverseSplit (float* out, const float* re, const float* im, float scale, int numBins);

    /// The forward transform into FFTW's interleaved order: bins[2k] and bins[2k + 1] receive the
    /// real and the imaginary part of bin k, for k = 0 to N/2 (N + 2 floats), 0 for the imaginary
    /// parts of DC and Nyquist; the values are those `forward` packs. This class takes them from the
    /// packed spectrum through the installed flavour's index slots; a flavour whose transform hands
    /// out this order overrides it. bins does not overlap `in`. Real-time safe.
    virtual void forwardInterleaved (float* bins, const float* in);

    /// Makes the transform's set-up; returns 0. Called by `init`.
    virtual int createSetup() = 0;

    /// Releases what `createSetup` made.
    virtual void destroySetup() = 0;

    /// Allocates the window and the buffers, fills the window for the window type and makes the
    /// set-up. Throws std::bad_alloc when memory runs out.
    virtual void init() = 0;

    virtual ~ChvxfFFT_If();

    /// Copies blockSize values into the window; null sets the window to zeros. Real-time safe.
    void setWindow (const float* newWindow) noexcept;

    /// Fills the window for a window type (B = blockSize, i = 0 ... B - 1): 0 ones, 1 sine,
    /// 2 Hann, 3 Hamming, 4 Blackman, 5 triangle, 6 squared triangle, 7 zeros (to be replaced
    /// through setWindow); other types leave the window as it is (zeros after creation).
    void fillWindow (int windowType) noexcept;

    /// The base-2 logarithm of n rounded up (0 for n <= 1).
    [[nodiscard]] static int log2Ceil (int n) noexcept;

    /// Instances live in the vector library's memory.
    static void* operator new (std::size_t bytes);
    static void operator delete (void* pointer) noexcept;

    int fftSize = 0;         ///< N, the transform length; spectra hold N / 2 + 1 bins
    int blockSize = 0;       ///< samples taken by forward and returned by inverse
    float* window = nullptr; ///< blockSize floats, owned

protected:
    ChvxfFFT_If (int fftSizeToUse, int blockSizeToUse) noexcept;

    /// The sizes every flavour accepts: blockSize and zeroPadFactor positive powers of two,
    /// blockSize at least 4, and N small enough for a 32-bit count of floats.
    [[nodiscard]] static bool isSupportedSize (int blockSizeToUse, int zeroPadFactor) noexcept;

    /// Window allocation shared by both classes; the window starts at zero so that a window type
    /// without values never exposes uninitialised memory.
    void allocateWindow();

    /// The N floats the split-form transforms of this class pass the packed spectrum through;
    /// a class that overrides both needs none.
    void allocatePackedScratch();

    /// True when the installed window is all ones, so that multiplying by it changes nothing
    /// and a class may leave it out.
    [[nodiscard]] bool windowIsAllOnes() const noexcept { return windowAllOnes; }

    /// The body of both flavours' `fftCreateInstance`: checks the sizes, builds an instance of
    /// `Flavour` and runs its `init`, releasing it again when memory runs out.
    template <typename Flavour>
    static int createInstanceOf (ChvxfFFT_If** instance, int blockSizeToUse, int zeroPadFactor, int windowType);

    /// The body of both flavours' `fftDestroyInstance`: refuses null and instances of another class.
    template <typename Flavour>
    static int destroyInstanceOf (ChvxfFFT_If** instance);

private:
    float* packedScratch = nullptr; ///< N floats, owned, for the split-form transforms of this class
    bool windowAllOnes = false;
};

template <typename Flavour>
int ChvxfFFT_If::createInstanceOf (ChvxfFFT_If** instance, int blockSizeToUse, int zeroPadFactor, int windowType)
{
    if (instance == nullptr)
        return fftErrorUnsupported;

    *instance = nullptr;

    if (! isSupportedSize (blockSizeToUse, zeroPadFactor))
        return fftErrorUnsupported;

    // Owned until init() has succeeded, so that a failing allocation releases the partial instance.
    std::unique_ptr<Flavour> created (new Flavour (blockSizeToUse * zeroPadFactor, blockSizeToUse, windowType));
    created->init();

    *instance = created.release();
    return 0;
}

template <typename Flavour>
int ChvxfFFT_If::destroyInstanceOf (ChvxfFFT_If** instance)
{
    if (instance == nullptr || dynamic_cast<Flavour*> (*instance) == nullptr)
        return fftErrorUnsupported;

    delete *instance;
    *instance = nullptr;
    return 0;
}
