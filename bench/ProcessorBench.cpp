// The plug-in's audio callback as a host drives it, at 48 kHz with a stereo main bus and a silent
// stereo sidechain, in blocks of 64 and 512 frames, with the carrier off and with the noise
// carrier; beside it the engine alone, prepared the same way and given the very settings the
// processor hands it. The difference between the two is the processor's own cost: the copies in
// and out, the non-finite scrub, both spectrum analysers, the sidechain level follower, the voice
// tuning and the noise generator.
//
// The input is the seeded, voice-like stereo signal of the engine benchmark; each iteration first
// copies one block of it into four channels (the processor's buffer: main and sidechain; the
// engine's input: main and carrier), the same amount of copying on both sides.
//
// Counters: `realtime` is audio seconds processed per wall second.

#include "../tests/support/ScopedTemporaryHome.h"
#include "../tests/support/TestSignals.h"
#include "Processor.h"

#include "Algorithms/AudioBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double signalSeconds = 2.0;

// Blocks processed before timing: enough for the overlap-add, the framing queues and the
// analysers' histories to fill.
constexpr std::size_t warmUpSamples = 8 * 4096;

constexpr int numChannels = 4;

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

void setAudioCounters (benchmark::State& state, std::size_t blockSize)
{
    const auto audioSeconds = static_cast<double> (state.iterations()) * static_cast<double> (blockSize) / sampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetLabel ("time per block");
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
    };

    for (std::size_t done = 0; done < warmUpSamples; done += static_cast<std::size_t> (blockSize))
        processNextBlock();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setAudioCounters (state, static_cast<std::size_t> (blockSize));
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

    const auto processNextBlock = [&]
    {
        cursor.copyNext (input.channels.data, isNoiseCarrier ? signals().noise : signals().silence);
        shifter.process (input, output);
    };

    for (std::size_t done = 0; done < warmUpSamples; done += blockSize)
        processNextBlock();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::DoNotOptimize (output.storage.data);
        benchmark::ClobberMemory();
    }

    setAudioCounters (state, blockSize);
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

    const auto processNextBlock = [&]
    {
        cursor.copyNext (block.channels.data, signals().silence);
        inputAnalyser.process (stereo);
        outputAnalyser.process (stereo);
    };

    for (std::size_t done = 0; done < warmUpSamples; done += blockSize)
        processNextBlock();

    for (auto _ : state)
    {
        processNextBlock();
        benchmark::ClobberMemory();
    }

    setAudioCounters (state, blockSize);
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

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
