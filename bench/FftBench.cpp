// One forward or one inverse real transform of the FFT library, per flavour and size, and what
// creating an instance costs. Transforms run on instances created outside the timed loop, as the
// engine creates them when it is prepared.
// `EnvelopePass` is the transform work of one smoothing pass of the envelope estimation for a
// frame of N samples: a log spectrum in, the lifter's L lowest coefficients out, and back. With
// `cosine` it runs as the estimator does, two cosine transforms of N/2 + 1 values; with `fullFft`
// as two real FFTs of N points through the split form, taking out and handing back L bins, which
// is how it ran before. L is the lifter of the default resolution at the rate that frames by N.
// The input is a fixed, seeded signal; a transform's cost does not depend on the values, but
// denormals or silence would make the comparison less plain.

#include "ChvxfFFT_If.h"
#include "ScopedVectorLibraryFlavour.h"
#include "TestSignals.h"

#include "Algorithms/CosineTransform.h"
#include "Algorithms/VectorLibrary.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
enum class Direction
{
    forward,
    inverse
};

template <VectorLibraryLevel flavour, Direction direction>
void transform (benchmark::State& state)
{
    const ScopedVectorLibraryFlavour scope (flavour);
    const auto size = static_cast<int> (state.range (0));

    ChvxfFFT_If* fft = nullptr;

    if (vectorFunctionTable.fftCreateInstance (&fft, size, 1, 0) != 0)
    {
        state.SkipWithError ("the FFT library refused the size");
        return;
    }

    const auto frame = testsignals::noise (static_cast<std::size_t> (size), 12345u, 1.0f);
    std::vector<float> spectrum (static_cast<std::size_t> (size));
    std::vector<float> output (static_cast<std::size_t> (size));
    fft->forward (spectrum.data(), frame.data());

    for (auto _ : state)
    {
        if constexpr (direction == Direction::forward)
            fft->forward (spectrum.data(), frame.data());
        else
            fft->inverse (output.data(), spectrum.data());

        benchmark::DoNotOptimize (spectrum.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations());
    state.SetLabel ("time per transform");
    vectorFunctionTable.fftDestroyInstance (&fft);
}

/// What preparing costs: creating (planning, allocating, filling the window) and destroying one
/// instance.
template <VectorLibraryLevel flavour>
void createAndDestroy (benchmark::State& state)
{
    const ScopedVectorLibraryFlavour scope (flavour);
    const auto size = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        ChvxfFFT_If* fft = nullptr;
        vectorFunctionTable.fftCreateInstance (&fft, size, 1, 2);
        benchmark::DoNotOptimize (fft);
        vectorFunctionTable.fftDestroyInstance (&fft);
    }
}

/// L for a frame of N samples: 350 Hz at 48, 96 and 192 kHz keeps about N / 9 coefficients.
int lifterLengthFor (int size)
{
    return size * 114 / 1024;
}

template <VectorLibraryLevel flavour>
void envelopePassWithCosineTransforms (benchmark::State& state)
{
    const ScopedVectorLibraryFlavour scope (flavour);
    const auto size = static_cast<int> (state.range (0));
    const int numValues = size / 2 + 1;
    const int lifterLength = lifterLengthFor (size);

    CosineTransform transform;

    if (transform.prepare (size) != 0)
    {
        state.SkipWithError ("the cosine transform refused the size");
        return;
    }

    const auto logSpectrum = testsignals::noise (static_cast<std::size_t> (numValues), 12345u, 10.0f);
    std::vector<float> cepstrum (static_cast<std::size_t> (numValues + 1));
    std::vector<float> smooth (static_cast<std::size_t> (numValues + 1));

    for (auto _ : state)
    {
        transform.transform (cepstrum.data(), logSpectrum.data(), numValues, lifterLength);
        transform.transform (smooth.data(), cepstrum.data(), lifterLength, numValues);
        benchmark::DoNotOptimize (smooth.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel ("time per pass");
}

template <VectorLibraryLevel flavour>
void envelopePassWithFullFfts (benchmark::State& state)
{
    const ScopedVectorLibraryFlavour scope (flavour);
    const auto size = static_cast<int> (state.range (0));
    const int lifterLength = lifterLengthFor (size);

    ChvxfFFT_If* fft = nullptr;

    if (vectorFunctionTable.fftCreateInstance (&fft, size, 1, 0) != 0)
    {
        state.SkipWithError ("the FFT library refused the size");
        return;
    }

    const auto logSpectrum = testsignals::noise (static_cast<std::size_t> (size), 12345u, 10.0f);
    std::vector<float> real (static_cast<std::size_t> (size / 2 + 1));
    std::vector<float> imag (static_cast<std::size_t> (size / 2 + 1));
    std::vector<float> smooth (static_cast<std::size_t> (size));

    for (auto _ : state)
    {
        fft->forwardSplit (real.data(), imag.data(), logSpectrum.data(), lifterLength);
        fft->inverseSplit (smooth.data(), real.data(), imag.data(), 1.0f, lifterLength);
        benchmark::DoNotOptimize (smooth.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel ("time per pass");
    vectorFunctionTable.fftDestroyInstance (&fft);
}

void sizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg (1024)->Arg (2048)->Arg (4096)->MinTime (0.2);
}

BENCHMARK (transform<vectorLibraryPortable, Direction::forward>)->Name ("Forward/portable")->Apply (sizes);
BENCHMARK (transform<vectorLibraryAccelerated, Direction::forward>)->Name ("Forward/accelerated")->Apply (sizes);
BENCHMARK (transform<vectorLibraryPortable, Direction::inverse>)->Name ("Inverse/portable")->Apply (sizes);
BENCHMARK (transform<vectorLibraryAccelerated, Direction::inverse>)->Name ("Inverse/accelerated")->Apply (sizes);
BENCHMARK (envelopePassWithCosineTransforms<vectorLibraryPortable>)->Name ("EnvelopePass/cosine/portable")->Apply (sizes);
BENCHMARK (envelopePassWithCosineTransforms<vectorLibraryAccelerated>)->Name ("EnvelopePass/cosine/accelerated")->Apply (sizes);
BENCHMARK (envelopePassWithFullFfts<vectorLibraryPortable>)->Name ("EnvelopePass/fullFft/portable")->Apply (sizes);
BENCHMARK (envelopePassWithFullFfts<vectorLibraryAccelerated>)->Name ("EnvelopePass/fullFft/accelerated")->Apply (sizes);
BENCHMARK (createAndDestroy<vectorLibraryPortable>)->Name ("CreateAndDestroy/portable")->Apply (sizes);
BENCHMARK (createAndDestroy<vectorLibraryAccelerated>)->Name ("CreateAndDestroy/accelerated")->Apply (sizes);
} // namespace
