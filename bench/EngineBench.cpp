// The whole shifting engine as the plug-in runs it: how many seconds of stereo audio it processes
// per second of wall time (the realtime factor), per vector-library flavour, sample rate, block
// size and carrier setting, and how many smoothing passes the envelope estimation needed per
// estimate (one channel of one frame) on the way.
//
// The input is a seeded, voice-like stereo signal (a glottal pulse train with vibrato through
// formant resonators, slightly different in each channel), because the estimator's cost depends on
// the content; the carrier, when on, is seeded white noise in both carrier channels, as the
// plug-in's noise carrier is. Settings are the plug-in's defaults with both bands shifted.
//
// Counters: `realtime` is audio seconds processed per wall second (so 100 means one second of
// audio takes 10 ms), `realtimeCpu` per CPU second of the processing thread (what a shared,
// loaded machine does not distort); `passesMean` and `passesMax` are the estimator's smoothing
// passes per estimate while timed; `estimatesPerHop` is 2 with the carrier off and 3 with it on
// (gate open: one for each main channel, one for the carrier both carrier channels share).

#include "QuoralShifter.h"
#include "RealtimeCounters.h"
#include "ScopedVectorLibraryFlavour.h"
#include "TestSignals.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Long enough that the loop rarely repeats the same stretch within a measurement, short enough to
// build quickly at 192 kHz.
constexpr double signalSeconds = 2.0;

// Blocks processed before timing: enough for the overlap-add and the framing queues to fill.
constexpr int warmUpFrames = 4;

/// Four channels of `signalSeconds`: the stereo voice, then the noise carrier twice.
halvex::AudioBlock<float> makeInput (double sampleRate)
{
    const auto numSamples = static_cast<std::size_t> (signalSeconds * sampleRate);
    const auto voice = testsignals::stereoVoice (sampleRate, numSamples);
    const auto carrier = testsignals::noise (numSamples, 99, 0.5f);

    halvex::AudioBlock<float> input;
    input.resize (SpectralShifter::numMainChannels + SpectralShifter::numSideChannels, numSamples);

    std::copy (voice[0].begin(), voice[0].end(), input.getChannel (0).data);
    std::copy (voice[1].begin(), voice[1].end(), input.getChannel (1).data);
    std::copy (carrier.begin(), carrier.end(), input.getChannel (2).data);
    std::copy (carrier.begin(), carrier.end(), input.getChannel (3).data);
    return input;
}

template <VectorLibraryLevel flavour, bool fullWork>
void engine (benchmark::State& state)
{
    const ScopedVectorLibraryFlavour scope (flavour);

    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<std::size_t> (state.range (1));
    const bool carrierEnabled = state.range (2) != 0;

    const auto input = makeInput (sampleRate);
    const std::size_t signalLength = input.getNumSamples() - input.getNumSamples() % blockSize;

    halvex::AudioBlock<float> output;
    output.resize (input.getNumChannels(), blockSize);

    SpectralShifter shifter;
    shifter.setFullWorkReference (fullWork);
    shifter.prepare (blockSize, sampleRate);
    shifter.parameters.lowShift = 3.0f;
    shifter.parameters.highShift = -4.0f;
    shifter.parameters.carrierEnabled = carrierEnabled;

    std::size_t position = 0;

    const auto processNextBlock = [&]
    {
        const halvex::AudioBlockView<float const> inputBlock { input.channels, blockSize, position };
        shifter.process (inputBlock, output);
        position = (position + blockSize) % signalLength;
    };

    const auto warmUpSamples = static_cast<std::size_t> (warmUpFrames) * shifter.getLatencySamples();

    for (std::size_t done = 0; done < warmUpSamples; done += blockSize)
        processNextBlock();

    shifter.resetEnvelopePassCounts();

    RealtimeClock clock;
    clock.start();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::DoNotOptimize (output.storage.data);
        benchmark::ClobberMemory();
    }

    clock.stop();

    const auto passCounts = shifter.getEnvelopePassCounts();
    const auto hopSize = shifter.getLatencySamples() / 4;
    const auto audioSeconds = static_cast<double> (state.iterations()) * static_cast<double> (blockSize) / sampleRate;

    clock.setCounters (state, audioSeconds);
    state.counters["passesMean"] = passCounts.estimates > 0 ? static_cast<double> (passCounts.passes) / static_cast<double> (passCounts.estimates) : 0.0;
    state.counters["passesMax"] = passCounts.mostPasses;
    state.counters["estimatesPerHop"] = static_cast<double> (passCounts.estimates)
                                        / std::max (1.0, static_cast<double> (state.iterations()) * static_cast<double> (blockSize) / static_cast<double> (hopSize));
    state.SetLabel ("time per block");
}

void configurations (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block", "carrier" })
        ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 }, { 0, 1 } })
        ->UseRealTime()
        ->MinTime (0.5);
}

// What skipping the unread work saves: the same engine transforming and resynthesising all four
// channels on every hop (identical output).
void referenceConfigurations (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block", "carrier" })->ArgsProduct ({ { 48000 }, { 512 }, { 0, 1 } })->UseRealTime()->MinTime (0.5);
}

BENCHMARK (engine<vectorLibraryAccelerated, false>)->Name ("Engine/accelerated")->Apply (configurations);
BENCHMARK (engine<vectorLibraryPortable, false>)->Name ("Engine/portable")->Apply (configurations);
BENCHMARK (engine<vectorLibraryAccelerated, true>)->Name ("EngineFullWork/accelerated")->Apply (referenceConfigurations);
} // namespace
