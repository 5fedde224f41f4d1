/*
 * Wraps an FFT instance from the vector library's function table behind a pointer to an
 * implementation. prepare builds an Impl that checks the parameters, creates the instance, and
 * fills, scales and installs the analysis window, and only then replaces the previous Impl.
 * forward and inverse check that the channel, sample and bin counts match, then run the instance's
 * split-layout transform one channel at a time; inverse also divides out the transform size and
 * the window scale. Before a successful prepare, or after reset, processing fails its check and
 * getNumFftBins reports 0.
 */
#include "Algorithms/Fft.h"

#include "Algorithms/ConditionCheck.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorLibrary.h"
#include "Algorithms/VectorOperations.h"
#include "ChvxfFFT_If.h"

#include <climits>
#include <cmath>

namespace
{
// Runs initVectorLibrary once, when this file's statics are initialised; the bool exists only to
// hold the comma expression.
const bool vectorLibraryReady = (initVectorLibrary (-1), true);

constexpr const char* cannotPrepare = "Cannot prepare";
constexpr const char* cannotProcess = "Cannot process";

// The FFT library's window type that applies a window installed later with setWindow.
constexpr int windowTypeInstalledLater = 7;

bool fitsFftLibrary (std::size_t blockSize, std::size_t zeroPadFactor) noexcept
{
    // The library takes 32-bit sizes; larger ones must be refused, not truncated.
    constexpr auto largest = static_cast<std::size_t> (INT_MAX);
    // Compares zeroPadFactor with INT_MAX / blockSize rather than multiplying the two, so the test
    // itself cannot overflow; blockSize 2^20, for example, allows zeroPadFactor up to 2047 and
    // refuses 2048. blockSize must be non-zero, which the constructor checks before calling this.
    return blockSize <= largest && zeroPadFactor <= largest / blockSize;
}
} // namespace

struct Fft::Impl
{
    explicit Impl (const Fft::Parameters& parameters)
    {
        HALVEX_CHECK_CONDITION (cannotPrepare, parameters.blockSize > 0 && parameters.blockSize % 32 == 0, 17);
        HALVEX_CHECK_CONDITION (cannotPrepare, parameters.analysisWindow != nullptr, 18);
        HALVEX_CHECK_CONDITION (cannotPrepare, parameters.zeroPadFactor > 0, 19);

        blockSize = parameters.blockSize;

        // Stays an error when the sizes don't fit, so the single check below rejects both that
        // case and a failed creation.
        int fftCreateInstanceError = fftErrorUnsupported;

        if (fitsFftLibrary (parameters.blockSize, parameters.zeroPadFactor))
        {
            fftCreateInstanceError = vectorFunctionTable.fftCreateInstance (&fftInstance,
                                                                             static_cast<int> (parameters.blockSize),
                                                                             static_cast<int> (parameters.zeroPadFactor),
                                                                             windowTypeInstalledLater);
        }

        HALVEX_CHECK_CONDITION (cannotPrepare, fftCreateInstanceError == 0, 26);

        try
        {
            // A constructor that throws never runs its destructor, so the instance created above
            // must be destroyed here before the exception is rethrown.
            installWindow (parameters);
        }
        catch (...)
        {
            destroyInstance();
            throw;
        }
    }

    ~Impl()
    {
        destroyInstance();
    }

    Impl (const Impl&) = delete;
    Impl& operator= (const Impl&) = delete;

    [[nodiscard]] std::size_t getFftSize() const noexcept
    {
        return static_cast<std::size_t> (fftInstance->fftSize);
    }

    [[nodiscard]] std::size_t getNumFftBins() const noexcept
    {
        const auto fftSize = getFftSize();
        // 1024 points give 513 bins (DC to Nyquist), and an odd 1023 points give 512.
        return fftSize % 2 == 0 ? fftSize / 2 + 1 : (fftSize + 1) / 2;
    }

    void forward (halvex::AudioBlockView<float const> inputSamples,
                  halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> outputSpectrum)
    {
        HALVEX_CHECK_CONDITION (cannotProcess, inputSamples.getNumChannels() == outputSpectrum.getNumChannels(), 56);
        HALVEX_CHECK_CONDITION (cannotProcess, inputSamples.getNumSamples() == blockSize, 57);
        HALVEX_CHECK_CONDITION (cannotProcess, outputSpectrum.getNumBins() == getNumFftBins(), 58);

        // The instance's flavour knows where its transform puts each bin; DC and Nyquist carry no
        // imaginary part, so the split form gets zeros there.
        const auto numBins = static_cast<int> (getNumFftBins());

        for (std::size_t channel = 0; channel < inputSamples.getNumChannels(); ++channel)
        {
            const auto bins = outputSpectrum.getChannel (channel);
            fftInstance->forwardSplit (bins.getReal(), bins.getImag(), inputSamples.getChannel (channel).data, numBins);
        }
    }

    void inverse (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> inputSpectrum,
                  halvex::AudioBlockView<float> outputSamples)
    {
        HALVEX_CHECK_CONDITION (cannotProcess, inputSpectrum.getNumChannels() == outputSamples.getNumChannels(), 71);
        HALVEX_CHECK_CONDITION (cannotProcess, inputSpectrum.getNumBins() == getNumFftBins(), 72);
        HALVEX_CHECK_CONDITION (cannotProcess, outputSamples.getNumSamples() == blockSize, 73);

        // Undoes the transform's size gain and the windowScale that installWindow multiplied into
        // the window; for a rectangular 1024-point window under windowSum this is 1/1024 × 1024/2
        // = 0.5.
        const float unscale = (1.0f / static_cast<float> (fftInstance->fftSize)) * (1.0f / windowScale);
        const auto numBins = static_cast<int> (getNumFftBins());

        for (std::size_t channel = 0; channel < inputSpectrum.getNumChannels(); ++channel)
        {
            const auto bins = inputSpectrum.getChannel (channel);
            fftInstance->inverseSplit (outputSamples.getChannel (channel).data, bins.getReal(), bins.getImag(), unscale, numBins);
        }
    }

    std::size_t blockSize = 0;
    float windowScale = 1.0f;

    ChvxfFFT_If* fftInstance = nullptr;

private:
    void installWindow (const Fft::Parameters& parameters)
    {
        halvex::Vector<float> window;
        window.resize (blockSize);
        // The caller's window function fills exactly blockSize values.
        parameters.analysisWindow (window);

        // windowEnergy uses 2 / sqrt (rms² × blockSize × fftSize); a rectangular window of 1024
        // with fftSize 1024 gives 2/1024, the same as windowSum. Any other normalisation leaves
        // the scale at 1.
        if (parameters.normalisation == Fft::Normalisation::windowEnergy)
        {
            const float rootMeanSquare = halvex::rms (window);
            const auto fftSize = static_cast<float> (getFftSize());
            windowScale = 2.0f / std::sqrt (rootMeanSquare * rootMeanSquare * static_cast<float> (blockSize) * fftSize);
        }
        else if (parameters.normalisation == Fft::Normalisation::windowSum)
        {
            windowScale = 2.0f / halvex::sum (window);
        }

        halvex::multiply (window, windowScale);
        fftInstance->setWindow (window.data);
    }

    void destroyInstance() noexcept
    {
        // Called from the constructor's failure path and from the destructor; the null check skips
        // the library call when no instance is held.
        if (fftInstance != nullptr)
            vectorFunctionTable.fftDestroyInstance (&fftInstance);
    }
};

// Defaulted here, where Impl is complete, because std::unique_ptr needs the complete type to
// destroy it; Impl itself cannot be copied, so only moves are offered.
Fft::Fft() = default;
Fft::~Fft() = default;
Fft::Fft (Fft&&) noexcept = default;
Fft& Fft::operator= (Fft&&) noexcept = default;

void Fft::prepare (Parameters parameters)
{
    // Built completely before it replaces the current state, so a failure leaves that in force.
    pimpl = std::make_unique<Impl> (parameters);
}

void Fft::forward (halvex::AudioBlockView<float const> inputSamples,
                   halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> outputSpectrum)
{
    // Fails when prepare never succeeded or reset has dropped the Impl.
    HALVEX_CHECK_CONDITION (cannotProcess, pimpl != nullptr, 112);
    pimpl->forward (inputSamples, outputSpectrum);
}

void Fft::inverse (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> inputSpectrum,
                   halvex::AudioBlockView<float> outputSamples)
{
    HALVEX_CHECK_CONDITION (cannotProcess, pimpl != nullptr, 119);
    pimpl->inverse (inputSpectrum, outputSamples);
}

std::size_t Fft::getNumFftBins() const noexcept
{
    return pimpl != nullptr ? pimpl->getNumFftBins() : 0;
}

void Fft::reset() noexcept
{
    // Destroys the Impl and its instance; after this, getNumFftBins gives 0 and processing fails
    // its check until the next prepare.
    pimpl.reset();
}

void rectangularWindow (halvex::VectorView<float> window) noexcept
{
    halvex::fill (window, 1.0f);
}

void hannWindow (halvex::VectorView<float> window) noexcept
{
    constexpr float twoPi = 6.2831855f;
    // Divides by size + 1 and uses i + 1, so no sample is zero: a size of 3 gives 0.5, 1, 0.5.
    const auto numPointsBetweenZeros = static_cast<float> (window.size + 1);

    for (std::size_t i = 0; i < window.size; ++i)
        window.data[i] = 0.5f * (1.0f - std::cos (twoPi * (static_cast<float> (i) + 1.0f) / numPointsBetweenZeros));
}
