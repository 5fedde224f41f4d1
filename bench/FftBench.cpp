// One forward or one inverse real transform of the FFT library, per flavour and size, and what
// creating an instance costs. Transforms run on instances created outside the timed loop, as the
// engine creates them when it is prepared.
// The input is a fixed, seeded signal; a transform's cost does not depend on the values, but
// denormals or silence would make the comparison less plain.

#include "ChvxfFFT_If.h"

#include "Algorithms/VectorLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
std::vector<float> seededSignal (int size)
{
    std::vector<float> values (static_cast<std::size_t> (size));
    std::uint32_t state = 12345u;

    for (auto& value : values)
    {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float> (state >> 8) / static_cast<float> (1u << 23) - 1.0f;
    }

    return values;
}

/// Installs a flavour for one benchmark and puts the product's flavour back afterwards.
struct FlavourScope
{
    explicit FlavourScope (VectorLibraryLevel flavour) { selectVectorLibraryFlavour (flavour); }
    ~FlavourScope() { selectVectorLibraryFlavour (vectorLibraryAccelerated); }

    FlavourScope (const FlavourScope&) = delete;
    FlavourScope& operator= (const FlavourScope&) = delete;
};

enum class Direction
{
    forward,
    inverse
};

template <VectorLibraryLevel flavour, Direction direction>
void transform (benchmark::State& state)
{
    const FlavourScope scope (flavour);
    const auto size = static_cast<int> (state.range (0));

    ChvxfFFT_If* fft = nullptr;

    if (vectorFunctionTable.fftCreateInstance (&fft, size, 1, 0) != 0)
    {
        state.SkipWithError ("the FFT library refused the size");
        return;
    }

    const auto frame = seededSignal (size);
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
    const FlavourScope scope (flavour);
    const auto size = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        ChvxfFFT_If* fft = nullptr;
        vectorFunctionTable.fftCreateInstance (&fft, size, 1, 2);
        benchmark::DoNotOptimize (fft);
        vectorFunctionTable.fftDestroyInstance (&fft);
    }
}

void sizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg (1024)->Arg (2048)->Arg (4096)->MinTime (0.2);
}

BENCHMARK (transform<vectorLibraryPortable, Direction::forward>)->Name ("Forward/portable")->Apply (sizes);
BENCHMARK (transform<vectorLibraryAccelerated, Direction::forward>)->Name ("Forward/accelerated")->Apply (sizes);
BENCHMARK (transform<vectorLibraryPortable, Direction::inverse>)->Name ("Inverse/portable")->Apply (sizes);
BENCHMARK (transform<vectorLibraryAccelerated, Direction::inverse>)->Name ("Inverse/accelerated")->Apply (sizes);
BENCHMARK (createAndDestroy<vectorLibraryPortable>)->Name ("CreateAndDestroy/portable")->Apply (sizes);
BENCHMARK (createAndDestroy<vectorLibraryAccelerated>)->Name ("CreateAndDestroy/accelerated")->Apply (sizes);
} // namespace
