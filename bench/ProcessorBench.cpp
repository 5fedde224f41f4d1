// The plug-in's audio callback as a host drives it, at 48 kHz with a stereo main bus and a silent
// stereo sidechain, in blocks of 64 and 512 frames, with the carrier off and with the noise
// carrier; beside it the engine alone, prepared the same way and given the very settings the
// processor hands it, and the peer musicians use for formant-preserving shifts: Rubber Band's R3
// engine (`OptionEngineFiner`, real-time, formants preserved, formants scaled by five semitones)
// on the same signal in the same run. The difference between processBlock and the engine is the
// processor's own cost: the copies in and out, the non-finite scrub, both spectrum analysers, the
// sidechain level follower, the voice tuning and the noise generator.
//
// The input is the seeded, voice-like stereo signal of the engine benchmark; each iteration first
// copies one block of it into four channels (the processor's buffer: main and sidechain; the
// engine's input: main and carrier), the same amount of copying on both sides.
//
// Counters: `realtime` is audio seconds processed per wall second, `realtimeCpu` per CPU second
// of the processing thread (what a loaded machine does not distort). processBlock also reports,
// measured over a second pass after the timed loop, `fftwShare`, the part of its time spent
// inside FFTW's transforms, and `transformShare`, the part spent in all transform work: FFTW's
// transforms and the envelope's cosine transforms, whose folding and running sums around their
// FFT are part of the transform. At the end a table compares processBlock with Rubber Band (CPU
// time, medians over repetitions), with both shares and the time of all other work per unit of
// transform time; the time of the process's first preparation is printed before the benchmarks
// run: the first instance plans the transforms.

#include "../tests/support/ScopedTemporaryHome.h"
#include "../tests/support/TestSignals.h"
#include "Processor.h"
#include "RealtimeCounters.h"
#include "TransformClock.h"

#include "Algorithms/AudioBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double signalSeconds = 2.0;

// Blocks processed before timing: enough for the overlap-add, the framing queues and the
// analysers' histories to fill.
constexpr std::size_t warmUpSamples = 8 * 4096;

// Audio measured for the transform share, after the timed loop.
constexpr std::size_t transformShareSamples = 48000;

constexpr int numChannels = 4;
constexpr int numMainChannels = 2;

// The peer's formant scale: five semitones up.
const double peerFormantScale = std::pow (2.0, 5.0 / 12.0);

struct Signals
{
    std::vector<std::vector<float>> voice = testsignals::stereoVoice (sampleRate, numSamples());
    std::vector<float> noise = testsignals::noise (numSamples(), 99, 0.5f);
    std::vector<float> silence = std::vector<float> (numSamples(), 0.0f);

    static std::size_t numSamples() { return static_cast<std::size_t> (signalSeconds * sampleRate); }
};

const Signals& signals()
{
    static const Signals shared;
    return shared;
}

/// Reads successive blocks of the signal, wrapping around at a whole number of blocks.
class BlockCursor
{
public:
    explicit BlockCursor (std::size_t blockSizeToUse)
        : blockSize (blockSizeToUse), signalLength (Signals::numSamples() - Signals::numSamples() % blockSizeToUse)
    {
    }

    /// Copies the next block: the voice into channels 0 and 1, `side` into channels 2 and 3.
    void copyNext (float* const* destination, const std::vector<float>& side)
    {
        const auto& voice = signals().voice;
        std::copy_n (voice[0].data() + position, blockSize, destination[0]);
        std::copy_n (voice[1].data() + position, blockSize, destination[1]);
        std::copy_n (side.data() + position, blockSize, destination[2]);
        std::copy_n (side.data() + position, blockSize, destination[3]);
        position = (position + blockSize) % signalLength;
    }

private:
    std::size_t blockSize;
    std::size_t signalLength;
    std::size_t position = 0;
};

/// What the summary table needs of every run, per configuration: CPU realtime factors and
/// transform shares, one per repetition.
struct Runs
{
    std::map<std::pair<int, bool>, std::vector<double>> processBlockFactors;
    std::map<std::pair<int, bool>, std::vector<double>> fftwShares;
    std::map<std::pair<int, bool>, std::vector<double>> transformShares;
    std::map<int, std::vector<double>> peerFactors;
};

Runs& runs()
{
    static Runs all;
    return all;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

/// A processor at the plug-in's defaults with both bands shifted, as the engine benchmark runs.
std::unique_ptr<Processor> makeProcessor (int blockSize, bool isNoiseCarrier)
{
    auto processor = std::make_unique<Processor>();
    setPlain (*processor->lowBandShift, 3.0f);
    setPlain (*processor->highBandShift, -4.0f);
    setPlain (*processor->carrierEnabled, isNoiseCarrier ? 1.0f : 0.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

double audioSecondsOf (std::size_t numBlocks, std::size_t blockSize)
{
    return static_cast<double> (numBlocks) * static_cast<double> (blockSize) / sampleRate;
}

/// Runs the benchmark's timed loop over `processNextBlock` and sets both realtime counters;
/// returns the CPU realtime factor.
template <typename ProcessNextBlock>
double timeBlocks (benchmark::State& state, std::size_t blockSize, ProcessNextBlock&& processNextBlock)
{
    for (std::size_t done = 0; done < warmUpSamples; done += blockSize)
        processNextBlock();

    RealtimeClock clock;
    clock.start();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::ClobberMemory();
    }

    clock.stop();

    const auto audioSeconds = audioSecondsOf (static_cast<std::size_t> (state.iterations()), blockSize);
    clock.setCounters (state, audioSeconds);
    state.SetLabel ("time per block");
    return clock.cpuFactor (audioSeconds);
}

void processBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const bool isNoiseCarrier = state.range (1) != 0;
    const auto processor = makeProcessor (blockSize, isNoiseCarrier);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    BlockCursor cursor (static_cast<std::size_t> (blockSize));

    const auto processNextBlock = [&]
    {
        cursor.copyNext (buffer.getArrayOfWritePointers(), signals().silence);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    const auto factor = timeBlocks (state, static_cast<std::size_t> (blockSize), processNextBlock);

    // The share of processBlock spent in transforms, with the wrappers counting: a pass of its own,
    // so that their clock reads stay out of the realtime factors.
    transformclock::reset();
    std::uint64_t callTicks = 0;

    for (std::size_t done = 0; done < transformShareSamples; done += static_cast<std::size_t> (blockSize))
    {
        cursor.copyNext (buffer.getArrayOfWritePointers(), signals().silence);
        transformclock::setCounting (true);
        const auto start = transformclock::now();
        processor->processBlock (buffer, midi);
        callTicks += transformclock::now() - start;
        transformclock::setCounting (false);
    }

    const auto shareOf = [callTicks] (std::uint64_t ticks) { return callTicks > 0 ? static_cast<double> (ticks) / static_cast<double> (callTicks) : 0.0; };
    const double fftwShare = shareOf (transformclock::transformTicks());
    const double share = shareOf (transformclock::allTransformTicks());
    state.counters["fftwShare"] = fftwShare;
    state.counters["transformShare"] = share;

    const auto key = std::make_pair (blockSize, isNoiseCarrier);
    runs().processBlockFactors[key].push_back (factor);
    runs().fftwShares[key].push_back (fftwShare);
    runs().transformShares[key].push_back (share);
}

void engineAlone (benchmark::State& state)
{
    const auto blockSize = static_cast<std::size_t> (state.range (0));
    const bool isNoiseCarrier = state.range (1) != 0;

    // The settings the processor hands the engine for this configuration.
    SpectralShifter::Parameters settings;
    {
        const auto processor = makeProcessor (static_cast<int> (blockSize), isNoiseCarrier);
        juce::AudioBuffer<float> buffer (numChannels, static_cast<int> (blockSize));
        juce::MidiBuffer midi;
        buffer.clear();
        processor->processBlock (buffer, midi);
        settings = processor->getLastEngineParameters();
    }

    SpectralShifter shifter;
    shifter.prepare (blockSize, sampleRate);
    shifter.parameters = settings;

    halvex::AudioBlock<float> input;
    halvex::AudioBlock<float> output;
    input.resize (numChannels, blockSize);
    output.resize (numChannels, blockSize);
    BlockCursor cursor (blockSize);

    timeBlocks (state, blockSize, [&]
                {
                    cursor.copyNext (input.channels.data, isNoiseCarrier ? signals().noise : signals().silence);
                    shifter.process (input, output);
                    benchmark::DoNotOptimize (output.storage.data);
                });
}

/// The largest part of the processor's own cost, for the breakdown: the input and the output
/// analyser taking in one stereo block each.
void analysers (benchmark::State& state)
{
    const auto blockSize = static_cast<std::size_t> (state.range (0));

    SpectrumAnalyser inputAnalyser;
    SpectrumAnalyser outputAnalyser;
    inputAnalyser.prepare (static_cast<float> (sampleRate), static_cast<int> (blockSize), 2);
    outputAnalyser.prepare (static_cast<float> (sampleRate), static_cast<int> (blockSize), 2);

    halvex::AudioBlock<float> block;
    block.resize (numChannels, blockSize);
    BlockCursor cursor (blockSize);
    const halvex::AudioBlockView<float> stereo { { block.channels.data, 2 }, blockSize };

    timeBlocks (state, blockSize, [&]
                {
                    cursor.copyNext (block.channels.data, signals().silence);
                    inputAnalyser.process (stereo);
                    outputAnalyser.process (stereo);
                });
}

/// The peer on the same voice, stereo, in the same blocks: formants scaled by five semitones at
/// the original pitch, everything it has ready taken out after every block.
void rubberBand (benchmark::State& state)
{
    using RubberBand::RubberBandStretcher;

    const auto blockSize = static_cast<std::size_t> (state.range (0));
    RubberBandStretcher stretcher (static_cast<std::size_t> (sampleRate), numMainChannels,
                                   RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionProcessRealTime
                                       | RubberBandStretcher::OptionFormantPreserved);
    stretcher.setFormantScale (peerFormantScale);
    stretcher.setMaxProcessSize (blockSize);

    halvex::AudioBlock<float> block;
    block.resize (numChannels, blockSize);
    BlockCursor cursor (blockSize);

    // Room for what the stretcher may hand out at once.
    constexpr std::size_t outputCapacity = 16384;
    halvex::AudioBlock<float> output;
    output.resize (numMainChannels, outputCapacity);

    const auto processNextBlock = [&]
    {
        cursor.copyNext (block.channels.data, signals().silence);
        stretcher.process (block.channels.data, blockSize, false);

        for (int available = stretcher.available(); available > 0; available = stretcher.available())
            stretcher.retrieve (output.channels.data, std::min (static_cast<std::size_t> (available), outputCapacity));

        benchmark::DoNotOptimize (output.storage.data);
    };

    runs().peerFactors[static_cast<int> (blockSize)].push_back (timeBlocks (state, blockSize, processNextBlock));
}

void configurations (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "block", "noise" })
        ->ArgsProduct ({ { 64, 512 }, { 0, 1 } })
        ->UseRealTime()
        ->MinTime (0.5);
}

BENCHMARK (processBlock)->Name ("Processor/processBlock")->Apply (configurations);
BENCHMARK (engineAlone)->Name ("Processor/engineAlone")->Apply (configurations);
BENCHMARK (analysers)->Name ("Processor/analysers")->ArgNames ({ "block" })->Arg (64)->Arg (512)->UseRealTime()->MinTime (0.5);
BENCHMARK (rubberBand)->Name ("Peer/RubberBandR3")->ArgNames ({ "block" })->Arg (64)->Arg (512)->UseRealTime()->MinTime (0.5);

/// The first instance of the process, as a host's plug-in scan makes it: construction and the
/// first prepareToPlay, each in wall and CPU time. Later instances find the transforms planned.
void printFirstPreparation()
{
    RealtimeClock construction;
    construction.start();
    auto processor = std::make_unique<Processor>();
    construction.stop();

    RealtimeClock preparation;
    preparation.start();
    processor->prepareToPlay (sampleRate, 512);
    preparation.stop();

    RealtimeClock secondInstance;
    secondInstance.start();
    auto second = std::make_unique<Processor>();
    second->prepareToPlay (sampleRate, 512);
    secondInstance.stop();

    // A factor of one audio second is the inverse of the time taken.
    const auto milliseconds = [] (double factorOfOneSecond) { return factorOfOneSecond > 0.0 ? 1000.0 / factorOfOneSecond : 0.0; };
    std::printf ("First instance at 48 kHz, block 512: construction %.1f ms wall (%.1f ms CPU), first prepareToPlay %.1f ms wall (%.1f ms CPU); "
                 "second instance, both together: %.1f ms wall\n",
                 milliseconds (construction.wallFactor (1.0)), milliseconds (construction.cpuFactor (1.0)),
                 milliseconds (preparation.wallFactor (1.0)), milliseconds (preparation.cpuFactor (1.0)),
                 milliseconds (secondInstance.wallFactor (1.0)));
}

void printComparison()
{
    const auto& all = runs();

    if (all.processBlockFactors.empty())
        return;

    std::printf ("\nprocessBlock against Rubber Band R3 (48 kHz stereo, realtime factors in CPU time, medians)\n");
    std::printf ("%-6s %-8s %12s %11s %6s %10s %16s %14s\n", "block", "carrier", "processBlock", "RubberBand", "ratio", "FFTW share",
                 "transform share", "other/transform");

    for (const auto& [key, factors] : all.processBlockFactors)
    {
        const auto [blockSize, isNoiseCarrier] = key;
        const double ours = median (factors);
        const auto peer = all.peerFactors.find (blockSize);
        const double peerFactor = peer == all.peerFactors.end() ? 0.0 : median (peer->second);
        const double fftwShare = median (all.fftwShares.at (key));
        const double share = median (all.transformShares.at (key));

        std::printf ("%-6d %-8s %12.1f %11.1f %6.1f %9.1f%% %15.1f%% %14.2f\n", blockSize, isNoiseCarrier ? "noise" : "off", ours, peerFactor,
                     peerFactor > 0.0 ? ours / peerFactor : 0.0, 100.0 * fftwShare, 100.0 * share, share > 0.0 ? (1.0 - share) / share : 0.0);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Every processor reads, and may write, the global settings file in the home folder: the
    // benchmark runs with a temporary one.
    const ScopedTemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    printFirstPreparation();
    benchmark::RunSpecifiedBenchmarks();
    printComparison();
    benchmark::Shutdown();
    return 0;
}
