/*
 * A GoogleTest suite that drives the plug-in's Processor through JUCE's AudioProcessor interface,
 * as hosts and plug-in wrappers do. It checks bus layouts, parameters, saved state, latency,
 * reset, bypass, band switches, carriers, sidechain metering, non-finite and overflowing input,
 * LV2 behaviour, failed preparation and real-time allocation. Helpers in the anonymous namespace
 * build test signals and push them through processBlock in host-sized blocks with render. Others
 * judge the result: expectDelayedCopy demands the input back after the reported latency. Each
 * TEST_F gets a fresh processor and settings folder from ProcessorTest, and table tests derive
 * from ProcessorCaseTest with case structs named through caseName. Most tests set parameters, then
 * call prepareToPlay, then render.
 */
#include "AllocationCounter.h"
#include "ScopedMemoryHooks.h"
#include "FactoryPresets.h"
#include "HostThread.h"
#include "Processor.h"
#include "ProductVersion.h"
#include "TestHarness.h"

#include "../support/TestSignals.h"

#include "Algorithms/VectorLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Channels = std::vector<std::vector<float>>;

// The rate most tests prepare at; latencyAt48k below is the latency the SampleRates table expects
// at this rate.
constexpr double defaultRate = 48000.0;
// The block size given to prepareToPlay; render's block sizes are chosen separately and may be
// smaller or larger than this.
constexpr int defaultBlockSize = 512;
// Matches the 48000 Hz row of the latency table, and serves as the start-up length that must be
// silent in delayed-copy checks.
constexpr std::size_t latencyAt48k = 1024;

// With wet 0 the engine reconstructs its input exactly up to float rounding of the transforms.
constexpr float reconstructionTolerance = 1e-4f;

// Sample i is amplitude * sin(2π·f·i / rate), computed in double and rounded to float once; for
// example, 1000 Hz at 48 kHz repeats every 48 samples.
std::vector<float> sine (std::size_t numSamples, double frequencyHz, float amplitude, double sampleRate = defaultRate)
{
    std::vector<float> samples (numSamples);

    for (std::size_t i = 0; i < numSamples; ++i)
        samples[i] = amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * frequencyHz * static_cast<double> (i) / sampleRate));

    return samples;
}

/// A stereo signal with some spectral shape: a voice on the left, a slightly different one on the right.
Channels stereoVoice (std::size_t numSamples, double sampleRate = defaultRate)
{
    // Only forwards to the shared test signal generator, which takes the rate first and the length
    // second.
    return testsignals::stereoVoice (sampleRate, numSamples);
}

// Converts a value in the parameter's own units, such as 640 Hz or 12 semitones, to the normalised
// 0..1 value and sets it with host notification, so listeners hear it as they would hear host
// automation.
void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

/// Runs `main` and `sidechain` through the processor in blocks of `blockSize`, laid out as a host
/// lays them out (main input channels, then the sidechain's; a missing sidechain signal is
/// silence), and returns what comes back in the main channels.
Channels render (Processor& processor, const Channels& main, const Channels& sidechain, std::size_t blockSize,
                 bool throughHostBypass = false)
{
    // The main bus width decides how many output channels are returned. The sidechain channels
    // follow the main ones in the buffer.
    const auto numMain = static_cast<std::size_t> (processor.getMainBusNumInputChannels());
    // The buffer is as wide as the larger of the input and output channel counts, so every channel
    // processBlock may touch exists.
    const auto numTotal = static_cast<std::size_t> (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()));
    // All channels are taken to be as long as the first main channel, and main must hold at least
    // one channel.
    const auto numSamples = main.front().size();

    // Only main channels are collected; whatever processBlock leaves in the sidechain channels is
    // dropped.
    Channels output (numMain, std::vector<float> (numSamples));
    // Allocated once at the full block size, so later setSize calls can shrink it without
    // allocating.
    juce::AudioBuffer<float> buffer (static_cast<int> (numTotal), static_cast<int> (blockSize));
    juce::MidiBuffer midi;

    for (std::size_t start = 0; start < numSamples; start += blockSize)
    {
        // The last block is shorter when blockSize does not divide the length: 4024 samples in
        // blocks of 300 give 13 blocks of 300 and one of 124.
        const auto length = std::min (blockSize, numSamples - start);
        // Keeps the allocation (avoidReallocating) and discards old content; the clear that
        // follows zeroes every channel.
        buffer.setSize (static_cast<int> (numTotal), static_cast<int> (length), false, false, true);
        // Clearing matters when there is no sidechain signal: those channels then reach the
        // processor as silence, not as the previous block's output.
        buffer.clear();

        // A source with fewer channels than the bus repeats its last channel, so a single-channel
        // signal feeds both channels of a stereo bus.
        for (std::size_t channel = 0; channel < numMain; ++channel)
            std::copy_n (main[std::min (channel, main.size() - 1)].begin() + static_cast<std::ptrdiff_t> (start), length, buffer.getWritePointer (static_cast<int> (channel)));

        // Sidechain channels fill the slots after the main ones, up to the buffer width, and
        // likewise repeat their last channel. An empty sidechain skips the loop entirely.
        for (std::size_t channel = numMain; channel < numTotal && ! sidechain.empty(); ++channel)
            std::copy_n (sidechain[std::min (channel - numMain, sidechain.size() - 1)].begin() + static_cast<std::ptrdiff_t> (start), length, buffer.getWritePointer (static_cast<int> (channel)));

        // Chooses the path a host takes for its own bypass (processBlockBypassed) instead of the
        // normal one.
        if (throughHostBypass)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        // Reads back after processing, so the result is the processed audio, written at the
        // block's position in the output.
        for (std::size_t channel = 0; channel < numMain; ++channel)
            std::copy_n (buffer.getReadPointer (static_cast<int> (channel)), length, output[channel].begin() + static_cast<std::ptrdiff_t> (start));
    }

    return output;
}

// No sidechain signal, and a default block of 100, which does not divide the 1024-sample latency,
// so muting and framing must carry across block boundaries.
Channels render (Processor& processor, const Channels& main, std::size_t blockSize = 100)
{
    return render (processor, main, {}, blockSize);
}

// Returns the largest absolute value from index first to the end, and 0 when first is past the
// end. std::max keeps the running peak when compared with NaN, so a NaN sample never raises the
// peak; allFinite checks NaN separately.
float peakFrom (const std::vector<float>& samples, std::size_t first)
{
    float peak = 0.0f;

    for (std::size_t i = first; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

// True for an empty vector; false as soon as any sample is NaN or infinite.
bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float sample) { return std::isfinite (sample); });
}

/// Both analysers have published a frame, and every value of it is finite.
void expectFiniteDisplays (Processor& processor)
{
    // Each analyser must have a frame ready to pop. The ASSERT ends only this helper, not the
    // calling test, when a frame is missing.
    for (auto* analyser : { &processor.inputAnalyser, &processor.outputAnalyser })
    {
        halvex::Vector<float> frame;
        ASSERT_TRUE (analyser->pop (frame));
        EXPECT_TRUE (std::all_of (frame.data, frame.data + frame.size, [] (float value) { return std::isfinite (value); }));
    }
}

/// `output` is silence for `latency` samples, then `input` delayed by `latency`.
void expectDelayedCopy (const std::vector<float>& output, const std::vector<float>& input, std::size_t latency)
{
    // Length is checked first because the loops below index both vectors by the same positions.
    ASSERT_EQ (output.size(), input.size());

    // The start-up samples must be exactly zero, not merely small: the processor mutes the frames
    // that saw no input yet.
    for (std::size_t i = 0; i < std::min (latency, output.size()); ++i)
        ASSERT_EQ (output[i], 0.0f) << "start-up sample " << i;

    // Tracks the worst error and where it occurred, so a failure names the sample instead of only
    // reporting a mismatch.
    float largestError = 0.0f;
    std::size_t worstSample = 0;

    for (std::size_t i = latency; i < output.size(); ++i)
    {
        // Output sample i is compared with input sample i - latency; with a latency of 1024,
        // output[1024] must match input[0].
        const float error = std::abs (output[i] - input[i - latency]);

        if (error > largestError)
        {
            largestError = error;
            worstSample = i;
        }
    }

    EXPECT_LE (largestError, reconstructionTolerance) << "at sample " << worstSample;
}

/// A processor of its own for every test, with a clean home folder for the settings file.
class ProcessorTest : public ::testing::Test
{
protected:
    // Declared before the processor, so the temporary home exists when the processor is built and
    // is destroyed only after the processor is.
    ScopedTemporaryHome home;
    // A new instance for each test; tests that replace or reconfigure it affect only themselves.
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

// Builds a layout of one main input, an optional sidechain input and one main output. nullopt
// leaves out the sidechain bus entirely, while AudioChannelSet::disabled() keeps the bus with no
// channels.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& mainInput,
                                              const juce::AudioChannelSet& mainOutput,
                                              std::optional<juce::AudioChannelSet> sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mainInput);

    if (sidechain.has_value())
        layout.inputBuses.add (*sidechain);

    layout.outputBuses.add (mainOutput);
    return layout;
}

/// A processor of its own for every case of a table.
template <typename Case>
class ProcessorCaseTest : public ProcessorTest, public ::testing::WithParamInterface<Case>
{
};

/// Names each instance of a table after its case's `name`.
constexpr auto caseName = [] (const auto& parameterInfo) { return std::string (parameterInfo.param.name); };

/// Test cases print as their names.
template <typename Case>
    requires requires (const Case& testCase) { { testCase.name } -> std::convertible_to<const char*>; }
// Chosen by GoogleTest for any case type with a name member convertible to const char*, so failure
// messages show the case name instead of raw bytes.
void PrintTo (const Case& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

} // namespace

//==============================================================================
TEST_F (ProcessorTest, DeclaresStereoMainAndSidechainBuses)
{
    // Two input buses (main and sidechain) and one output bus.
    ASSERT_EQ (processor->getBusCount (true), 2);
    ASSERT_EQ (processor->getBusCount (false), 1);

    // Each row names a bus by direction and index; all three must be stereo, enabled by default
    // and enabled now.
    const struct
    {
        bool isInput;
        int index;
        const char* name;
    } buses[] = { { true, 0, "Main" }, { false, 0, "Main" }, { true, 1, "Sidechain" } };

    for (const auto& expected : buses)
    {
        SCOPED_TRACE (expected.name);
        // The bus pointer is used without a null check; the counts asserted above guarantee that
        // these indices exist.
        const auto* bus = processor->getBus (expected.isInput, expected.index);
        EXPECT_EQ (bus->getName(), expected.name);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
        EXPECT_TRUE (bus->isEnabled());
    }
}

namespace
{

// One bus layout and whether the processor should accept it. A sidechain of nullopt means the
// layout has no second input bus at all.
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet mainInput;
    juce::AudioChannelSet mainOutput;
    std::optional<juce::AudioChannelSet> sidechain;
    bool isAccepted;
};

using ProcessorLayoutTest = ProcessorCaseTest<LayoutCase>;

} // namespace

TEST_P (ProcessorLayoutTest, AcceptsEqualMonoOrStereoMainBusesWithAnySidechain)
{
    const auto& layoutCase = GetParam();
    // The case fields are passed straight to makeLayout, so a nullopt sidechain produces a
    // one-input-bus layout.
    const auto layout = makeLayout (layoutCase.mainInput, layoutCase.mainOutput, layoutCase.sidechain);

    // Asks the processor directly, which also covers layouts the framework would reject earlier
    // because of their bus count.
    EXPECT_EQ (processor->isBusesLayoutSupported (layout), layoutCase.isAccepted);

    // The framework refuses a layout with another number of buses before asking the processor.
    if (layoutCase.sidechain.has_value())
    {
        // setBusesLayout returns whether the layout was applied, and it must agree with
        // isBusesLayoutSupported.
        EXPECT_EQ (processor->setBusesLayout (layout), layoutCase.isAccepted);
    }
}

// Main input and output must match and be mono or stereo. A sidechain may be stereo, mono,
// disabled or absent. Mismatched, disabled or wider main buses are refused.
INSTANTIATE_TEST_SUITE_P (
    Layouts,
    ProcessorLayoutTest,
    ::testing::Values (
        LayoutCase { "StereoWithStereoSidechain", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        LayoutCase { "MonoWithStereoSidechain", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        LayoutCase { "StereoWithMonoSidechain", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), true },
        LayoutCase { "StereoWithDisabledSidechain", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), true },
        LayoutCase { "StereoWithoutSidechainBus", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), std::nullopt, true },
        LayoutCase { "StereoInMonoOut", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        LayoutCase { "MonoInStereoOut", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false },
        LayoutCase { "BothMainBusesDisabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
        // The engine shifts two channels: wider main buses would leave the rest unprocessed and early.
        LayoutCase { "ThreeChannels", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::stereo(), false },
        LayoutCase { "Quadraphonic", juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::stereo(), false },
        LayoutCase { "FivePointOne", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false }),
    caseName);

// The program interface is a single unnamed program: selecting program 3 or renaming program 0
// changes nothing, and any index, even 5, reads back an empty name.
TEST_F (ProcessorTest, AnswersTheFrameworkQuestions)
{
    EXPECT_EQ (processor->getName(), "QUORAL 1.0.1");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    // The host-facing bypass is the tree's "bypass" parameter here; under the LV2 wrapper the
    // processor returns none, which a later test checks.
    EXPECT_EQ (processor->getBypassParameter(), processor->parameters.getParameter ("bypass"));

    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (5).isEmpty());
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Renamed");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isEmpty());

    EXPECT_TRUE (processor->hasEditor());
}

// The host's parameter list must match the table row by row, so the order of getParameters is part
// of what is checked.
TEST_F (ProcessorTest, ElevenParametersWithTheirTextsBehindTheMemberPointers)
{
    const struct
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* label;
        // Each row's accessor returns the processor's member pointer, so it can be compared with
        // the host list entry at the same index.
        std::function<juce::AudioProcessorParameter*(Processor&)> member;
    } expected[] = {
        { "lowBandShift", "Low Band Shift", "0.0", "st", [] (Processor& p) { return p.lowBandShift; } },
        { "lowBandOnOff", "Low Band On/Off", "On", "", [] (Processor& p) { return p.lowBandOnOff; } },
        { "highBandShift", "High Band Shift", "0.0", "st", [] (Processor& p) { return p.highBandShift; } },
        { "highBandOnOff", "High Band On/Off", "On", "", [] (Processor& p) { return p.highBandOnOff; } },
        { "resolution", "Resolution", "20.0", "Hz", [] (Processor& p) { return p.resolution; } },
        { "splitFreq", "Split Frequency", "640.0", "Hz", [] (Processor& p) { return p.splitFreq; } },
        { "dryWet", "Dry/Wet", "100", "%", [] (Processor& p) { return p.dryWet; } },
        { "soloBand", "Solo Band", "None", "", [] (Processor& p) { return p.soloBand; } },
        { "bypass", "Bypass", "Off", "", [] (Processor& p) { return p.bypass; } },
        { "carrierEnabled", "Carrier On/Off", "Off", "", [] (Processor& p) { return p.carrierEnabled; } },
        { "carrierSource", "Carrier Source", "Noise", "", [] (Processor& p) { return p.carrierSource; } },
    };

    const auto& hostParameters = processor->getParameters();
    // Exactly eleven; the loop below indexes the fixed table by host index, so more parameters
    // would run past it.
    ASSERT_EQ (hostParameters.size(), 11);

    for (int index = 0; index < hostParameters.size(); ++index)
    {
        const auto& row = expected[index];
        SCOPED_TRACE (row.id);
        // Every host parameter must be a RangedAudioParameter, the type that carries IDs and
        // conversions.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        // A maximum length of 100 is large enough that no name in the table is shortened.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (row.member (*processor), parameter);
    }

    // Dry/wet text shows whole percent and does not round up: 99.9 must read "99", not "100".
    setPlain (*processor->dryWet, 99.9f);
    EXPECT_EQ (processor->dryWet->getCurrentValueAsText(), "99");
    // Shift text keeps one decimal, so -36 reads "-36.0".
    setPlain (*processor->lowBandShift, -36.0f);
    EXPECT_EQ (processor->lowBandShift->getCurrentValueAsText(), "-36.0");
}

TEST_F (ProcessorTest, ConstructionWritesTheVersionsAndNoStateProperty)
{
    const auto& state = processor->parameters.state;
    // The state tree's type is "Processor", the root that saved state carries.
    EXPECT_EQ (state.getType().toString(), "Processor");

    const auto version = state.getProperty ("productVersion").toString().toStdString();
    // The stored version must be "1.0.1+" followed by seven lowercase hex digits, and must equal
    // what productVersionText returns for the running build.
    EXPECT_TRUE (std::regex_match (version, std::regex (R"(1\.0\.1\+[0-9a-f]{7})"))) << version;
    EXPECT_EQ (version, productVersionText().toStdString()) << "a new instance writes the running build's text";

    // The chunk version is stored as an int, not as text or a double, and is 1.
    ASSERT_TRUE (state.getProperty (StateIds::chunkVersion).isInt());
    EXPECT_EQ (static_cast<int> (state.getProperty (StateIds::chunkVersion)), 1);

    // None of these properties is written at construction; each appears only once set, and until
    // then its wrapper reports its default.
    for (const auto* absent : { &StateIds::tuningFrequency, &StateIds::isBandLinkEnabled, &StateIds::isSideChainGateEnabled,
                                &StateIds::presetIndexProperty, &StateIds::presetModificationProperty, &StateIds::sampleRateTooLow,
                                &StateIds::hasMidiInputActivity })
        EXPECT_FALSE (state.hasProperty (*absent)) << absent->toString();

    // Defaults read through the property wrappers: tuning 440 Hz, band link and sidechain gate on,
    // no preset index, not modified.
    EXPECT_EQ (processor->tuningFrequency.get(), 440.0f);
    EXPECT_TRUE (processor->isBandLinkEnabled.get());
    EXPECT_TRUE (processor->isSideChainGateEnabled.get());
    EXPECT_EQ (processor->presetIndexProperty.get(), std::nullopt);
    EXPECT_FALSE (processor->presetModificationProperty.get());

    // The tuning frequency is clamped to 420..460 Hz: 300 becomes 420, 500 becomes 460, and values
    // inside, including both ends, pass unchanged.
    const struct
    {
        float in;
        float out;
    } clamps[] = { { 300.0f, 420.0f }, { 500.0f, 460.0f }, { 440.5f, 440.5f }, { 420.0f, 420.0f }, { 460.0f, 460.0f } };

    for (const auto& clamp : clamps)
        EXPECT_EQ (Processor::clampTuningFrequency (clamp.in), clamp.out) << clamp.in;

    // NaN is not clamped to either end; it comes back as NaN.
    EXPECT_TRUE (std::isnan (Processor::clampTuningFrequency (std::numeric_limits<float>::quiet_NaN())));

    // set clamps too: storing 1000 Hz reads back as 460 Hz.
    processor->tuningFrequency.set (1000.0f);
    EXPECT_EQ (processor->tuningFrequency.get(), 460.0f);
}

TEST_F (ProcessorTest, SavedStateIsTheStateTreeAsABinaryStream)
{
    // A parameter and a plain tree property are both changed, so the saved data must carry both
    // kinds of value.
    setPlain (*processor->splitFreq, 1234.0f);
    processor->isBandLinkEnabled.set (false);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // Our own bytes, so the framework's reader may be trusted with them here.
    const auto restored = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    // Equivalence with copyState shows that the saved block is the whole state tree and nothing
    // more.
    EXPECT_TRUE (restored.isEquivalentTo (processor->parameters.copyState()));
    // The band link property set to false above survived the round trip as false.
    EXPECT_FALSE (static_cast<bool> (restored.getProperty (StateIds::isBandLinkEnabled)));
}

TEST_F (ProcessorTest, MidiInputChangesNothing)
{
    processor->prepareToPlay (defaultRate, defaultBlockSize);

    // Four channels: two for the main bus and two for the sidechain, all silent.
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    // The event count is taken first, so the check below shows that processBlock neither consumes
    // nor adds MIDI events.
    const auto eventsBefore = midi.getNumEvents();

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        // The same MIDI buffer is handed in every block, so its events are offered eight times.
        processor->processBlock (buffer, midi);
    }

    // Runs any work the processor posted to the message thread, so an asynchronous state update
    // would be visible to the checks.
    dispatchPendingMessages();
    EXPECT_EQ (midi.getNumEvents(), eventsBefore);
    EXPECT_FALSE (processor->parameters.state.hasProperty (StateIds::hasMidiInputActivity));
    // Silence in, silence out: the voice bank is never heard.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

//==============================================================================
namespace
{

// A sample rate and the latency in samples the processor must report for it.
struct LatencyCase
{
    double sampleRate;
    int latency;
};

// Printed as the rate in Hz, since this case type has no name member for the generic PrintTo.
void PrintTo (const LatencyCase& latencyCase, std::ostream* stream)
{
    *stream << latencyCase.sampleRate << " Hz";
}

using ProcessorLatencyTest = ProcessorCaseTest<LatencyCase>;

} // namespace

TEST_P (ProcessorLatencyTest, ReportsOneFrameAndSilencesItAfterEveryPreparation)
{
    const auto [sampleRate, latency] = GetParam();
    // The latency plus 1500 samples, so audible output after the muted start-up can be checked.
    const auto numSamples = static_cast<std::size_t> (latency) + 1500;
    const auto input = stereoVoice (numSamples, sampleRate);

    // The second pass prepares the same instance again with the same settings; its start-up must
    // be muted again rather than carrying the first pass's history.
    for (int preparation = 0; preparation < 2; ++preparation)
    {
        SCOPED_TRACE (preparation == 0 ? "first preparation" : "same preparation again");
        processor->prepareToPlay (sampleRate, defaultBlockSize);
        EXPECT_EQ (processor->getLatencySamples(), latency);

        // Blocks of 100 do not divide the latency: the muting carries over block boundaries.
        const auto output = render (*processor, input, 100);

        for (const auto& channel : output)
        {
            // Only the first latency samples are taken, and every one of them must be exactly
            // zero.
            EXPECT_EQ (peakFrom ({ channel.begin(), channel.begin() + latency }, 0), 0.0f);
            // After the muted start-up the voice must come through, with a peak above 0.05.
            EXPECT_GT (peakFrom (channel, static_cast<std::size_t> (latency)), 0.05f);
        }
    }
}

// Latency doubles with the rate: 1024 samples below 64 kHz (63999 still gives 1024), 2048 from 64
// kHz to 128 kHz, and 4096 at 176.4 and 192 kHz. Case names are the rate cut to an integer.
INSTANTIATE_TEST_SUITE_P (SampleRates,
                          ProcessorLatencyTest,
                          ::testing::Values (LatencyCase { 11025.0, 1024 },
                                             LatencyCase { 44100.0, 1024 },
                                             LatencyCase { 48000.0, 1024 },
                                             LatencyCase { 63999.0, 1024 },
                                             LatencyCase { 64000.0, 2048 },
                                             LatencyCase { 96000.0, 2048 },
                                             LatencyCase { 128000.0, 2048 },
                                             LatencyCase { 176400.0, 4096 },
                                             LatencyCase { 192000.0, 4096 }),
                          [] (const ::testing::TestParamInfo<LatencyCase>& parameterInfo) { return std::to_string (static_cast<int> (parameterInfo.param.sampleRate)); });

//==============================================================================
TEST_F (ProcessorTest, ResetForgetsEveryEarlierBlockLikeAFreshPreparation)
{
    // What a host does on a transport stop or jump: audio, reset, then other audio. Nothing of the
    // first part may come back, and the rest must sound as from a freshly prepared instance.
    setPlain (*processor->highBandShift, 5.0f);
    // Two different lengths of the same voice; the earlier one fills the processor's history
    // before the reset.
    const auto earlier = stereoVoice (14000);
    const auto later = stereoVoice (9000);
    // Longer than the 1024-sample latency, so the prepended silence covers the muted start-up and
    // some silent frames after it.
    const std::size_t silentSamples = 3000;
    // Each channel of the later audio is preceded by silentSamples zeros.
    Channels laterAfterSilence (2);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        laterAfterSilence[channel].assign (silentSamples, 0.0f);
        laterAfterSilence[channel].insert (laterAfterSilence[channel].end(), later[channel].begin(), later[channel].end());
    }

    processor->prepareToPlay (defaultRate, defaultBlockSize);
    // The sidechain is given one channel, which render repeats into both sidechain slots; the left
    // main channel serves as sidechain signal.
    render (*processor, earlier, Channels { earlier[1] }, 300);
    // The level meter must have registered the sidechain, otherwise the check after the reset
    // would prove nothing.
    ASSERT_GT (processor->sidechainLevel.load(), 0.1f);

    std::size_t allocations = 0;
    {
        const ScopedAllocationCounter counter;
        processor->reset();
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    // Reset keeps the prepared latency of 1024 at 48 kHz.
    EXPECT_EQ (processor->getLatencySamples(), static_cast<int> (latencyAt48k));

    // An explicitly silent sidechain, so any level the meter shows afterwards could only be left
    // over from before the reset.
    const auto afterReset = render (*processor, laterAfterSilence, Channels { std::vector<float> (laterAfterSilence[0].size(), 0.0f) }, 100);
    EXPECT_EQ (processor->sidechainLevel.load(), 0.0f) << "the level meter forgot the old sidechain";

    // A separate instance with the same shift, prepared and never run, gives the output the reset
    // instance must match.
    Processor fresh;
    setPlain (*fresh.highBandShift, 5.0f);
    fresh.prepareToPlay (defaultRate, defaultBlockSize);
    const auto expected = render (fresh, laterAfterSilence, 100);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        // The muted start-up, then frames that hold nothing but the silence.
        EXPECT_EQ (peakFrom ({ afterReset[channel].begin(), afterReset[channel].begin() + silentSamples }, 0), 0.0f)
            << "silence after a reset stays silent";
        // Exact equality, not a tolerance: after the reset the processor must behave exactly as
        // the fresh instance.
        EXPECT_EQ (afterReset[channel], expected[channel]);
    }
}

//==============================================================================
namespace
{

// A layout choice plus bypass, dry/wet and shift settings under which no wet signal may reach the
// output.
struct BypassCase
{
    const char* name;
    bool isMono;
    bool bypass;
    float dryWet;
    float shift;
};

using ProcessorBypassTest = ProcessorCaseTest<BypassCase>;

} // namespace

TEST_P (ProcessorBypassTest, ReturnsTheInputWithTheSameLatencyWhileNothingIsWet)
{
    const auto& bypassCase = GetParam();

    if (bypassCase.isMono)
    {
        // The mono case keeps a stereo sidechain, a layout the layout table accepts.
        ASSERT_TRUE (processor->setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    }

    // The bool becomes normalised 0 or 1 for the bypass parameter.
    setPlain (*processor->bypass, bypassCase.bypass ? 1.0f : 0.0f);
    setPlain (*processor->dryWet, bypassCase.dryWet);
    // The shifts are set to non-zero values in most cases, so an exact copy shows the wet path was
    // not mixed in.
    setPlain (*processor->lowBandShift, bypassCase.shift);
    setPlain (*processor->highBandShift, bypassCase.shift);
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    // Bypass and dry/wet must not change the reported latency.
    ASSERT_EQ (processor->getLatencySamples(), static_cast<int> (latencyAt48k));

    const auto input = stereoVoice (latencyAt48k + 3000);
    // Two sines at 300 Hz and 500 Hz, one per sidechain channel, so a swap or overwrite of the
    // sidechain channels would be detected.
    const auto sidechain = Channels { sine (input[0].size(), 300.0, 0.25f), sine (input[0].size(), 500.0, 0.25f) };

    // Render by hand, to see that the sidechain channels come back untouched.
    const auto numMain = static_cast<std::size_t> (processor->getMainBusNumInputChannels());
    // The main channels plus two sidechain channels, the whole signal in one buffer.
    juce::AudioBuffer<float> buffer (static_cast<int> (numMain + 2), static_cast<int> (input[0].size()));

    for (std::size_t channel = 0; channel < numMain; ++channel)
        buffer.copyFrom (static_cast<int> (channel), 0, input[channel].data(), buffer.getNumSamples());

    buffer.copyFrom (static_cast<int> (numMain), 0, sidechain[0].data(), buffer.getNumSamples());
    buffer.copyFrom (static_cast<int> (numMain + 1), 0, sidechain[1].data(), buffer.getNumSamples());

    // The render pass checks the main output; the hand-built buffer afterwards checks the
    // sidechain channels.
    const auto output = render (*processor, input, sidechain, 300);

    for (std::size_t channel = 0; channel < numMain; ++channel)
    {
        SCOPED_TRACE (channel);
        // Each main channel must be the input delayed by 1024, within the reconstruction
        // tolerance.
        expectDelayedCopy (output[channel], input[channel], latencyAt48k);
    }

    juce::MidiBuffer midi;
    // One call with the whole 4024-sample signal, longer than the 512 prepared, on the instance
    // that already rendered it once; only the sidechain channels are checked afterwards.
    processor->processBlock (buffer, midi);

    // The sidechain channels must come back bit for bit as written.
    for (std::size_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (std::equal (sidechain[channel].begin(), sidechain[channel].end(), buffer.getReadPointer (static_cast<int> (numMain + channel))))
            << "sidechain channel " << channel;
}

// Bypass wins over a 30 % mix and 12 semitones; a dry/wet of 0 alone gives the same copy; and a
// mono layout behaves like stereo.
INSTANTIATE_TEST_SUITE_P (Settings,
                          ProcessorBypassTest,
                          ::testing::Values (BypassCase { "BypassOverridesDryWet", false, true, 30.0f, 12.0f },
                                             BypassCase { "DryWetAtZero", false, false, 0.0f, -7.0f },
                                             BypassCase { "MonoBypassed", true, true, 100.0f, 5.0f }),
                          caseName);

TEST_F (ProcessorTest, ShiftedOutputIsNotTheInput)
{
    // The counterpart of the bypass cases: with wet signal the delayed-copy check must fail.
    setPlain (*processor->lowBandShift, 12.0f);
    setPlain (*processor->highBandShift, 12.0f);
    processor->prepareToPlay (defaultRate, defaultBlockSize);

    const auto input = stereoVoice (latencyAt48k + 3000);
    const auto output = render (*processor, input);

    float largestDifference = 0.0f;

    // Compares the left output with the left input delayed by the latency, as expectDelayedCopy
    // does, but asks for a large difference instead of a small one.
    for (std::size_t i = latencyAt48k; i < output[0].size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (output[0][i] - input[0][i - latencyAt48k]));

    EXPECT_GT (largestDifference, 0.05f);
}

//==============================================================================
namespace
{

// Solo and band switch settings, and the gains and off flags the engine must receive for them.
struct SwitchCase
{
    const char* name;
    int solo;
    bool isLowOn;
    bool isHighOn;
    float lowGain;
    bool isLowBandOff;
    float highGain;
    bool isHighBandOff;
};

using ProcessorSwitchTest = ProcessorCaseTest<SwitchCase>;

} // namespace

TEST_P (ProcessorSwitchTest, SoloAndBandSwitchesBecomeBandGainsAndOffFlags)
{
    const auto& switches = GetParam();
    // The solo choice is given by index: 0 means no solo, and the SoloMode values select a band.
    setPlain (*processor->soloBand, static_cast<float> (switches.solo));
    setPlain (*processor->lowBandOnOff, switches.isLowOn ? 1.0f : 0.0f);
    setPlain (*processor->highBandOnOff, switches.isHighOn ? 1.0f : 0.0f);
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    // One short render lets the processor turn the parameters into engine settings.
    render (*processor, stereoVoice (256));

    // Reads the settings the processor handed to the engine for the last block.
    const auto& settings = processor->getLastEngineParameters();
    EXPECT_EQ (settings.lowGain, switches.lowGain);
    EXPECT_EQ (settings.lowBandOff, switches.isLowBandOff);
    EXPECT_EQ (settings.highGain, switches.highGain);
    EXPECT_EQ (settings.highBandOff, switches.isHighBandOff);
}

// Without solo, both gains stay 1 and each switch only sets its band's off flag. With a solo, the
// other band's gain drops to 0 while its off flag stays false, and the soloed band's own switch
// still sets its flag.
INSTANTIATE_TEST_SUITE_P (
    Switches,
    ProcessorSwitchTest,
    ::testing::Values (SwitchCase { "NoSoloBothOn", 0, true, true, 1.0f, false, 1.0f, false },
                       SwitchCase { "NoSoloLowOff", 0, false, true, 1.0f, true, 1.0f, false },
                       SwitchCase { "NoSoloHighOff", 0, true, false, 1.0f, false, 1.0f, true },
                       // A soloed band plays alone: the other is muted, never passed through unprocessed.
                       SwitchCase { "LowSoloHighOff", static_cast<int> (Processor::SoloMode::lowBand), true, false, 1.0f, false, 0.0f, false },
                       SwitchCase { "LowSoloLowOff", static_cast<int> (Processor::SoloMode::lowBand), false, true, 1.0f, true, 0.0f, false },
                       SwitchCase { "HighSoloLowOff", static_cast<int> (Processor::SoloMode::highBand), false, true, 0.0f, false, 1.0f, false },
                       SwitchCase { "HighSoloBothOff", static_cast<int> (Processor::SoloMode::highBand), false, false, 0.0f, false, 1.0f, true }),
    caseName);

TEST_F (ProcessorTest, ParametersBecomeTheEngineSettingsOfTheNextBlock)
{
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    // Kept as a reference and read again after each block, so it shows each new block's settings.
    const auto& settings = processor->getLastEngineParameters();
    // One 64-sample block, enough for parameter changes to reach the engine.
    const auto processOneBlock = [this] { render (*processor, stereoVoice (64), 64); };

    processOneBlock();
    // The default resolution parameter, 20, reaches the engine as about 280.
    EXPECT_NEAR (settings.resolution, 280.0f, 0.002f) << "the default resolution";
    EXPECT_EQ (settings.splitFrequency, 640.0f);
    EXPECT_EQ (settings.wet, 1.0f);
    EXPECT_FALSE (settings.carrierEnabled);
    // The gate threshold is 1e-8 while the sidechain gate preference is on and 1e-10 while it is
    // off.
    EXPECT_EQ (settings.gateThreshold, 1e-8f);

    const struct
    {
        float resolution;
        float hz;
    } resolutions[] = { { 1.0f, 160.0f }, { 50.0f, 574.43f }, { 100.0f, 1200.0f } };

    for (const auto& row : resolutions)
    {
        setPlain (*processor->resolution, row.resolution);
        processOneBlock();
        EXPECT_NEAR (settings.resolution, row.hz, 0.01f) << "resolution " << row.resolution;
    }

    setPlain (*processor->lowBandShift, -7.5f);
    setPlain (*processor->highBandShift, 24.0f);
    setPlain (*processor->splitFreq, 1500.0f);
    setPlain (*processor->dryWet, 30.0f);
    setPlain (*processor->carrierEnabled, 1.0f);
    // A plain property, not a parameter; it must reach the engine as well, through the gate
    // threshold.
    processor->isSideChainGateEnabled.set (false);
    processOneBlock();
    EXPECT_NEAR (settings.lowShift, -7.5f, 1e-4f);
    EXPECT_NEAR (settings.highShift, 24.0f, 1e-4f);
    EXPECT_NEAR (settings.splitFrequency, 1500.0f, 0.01f);
    // A dry/wet of 30 % reaches the engine as wet 0.3.
    EXPECT_NEAR (settings.wet, 0.3f, 1e-6f);
    EXPECT_TRUE (settings.carrierEnabled);
    EXPECT_EQ (settings.gateThreshold, 1e-10f);

    setPlain (*processor->bypass, 1.0f);
    processOneBlock();
    // Bypass sets wet to 0 although dry/wet is still at 30 %.
    EXPECT_EQ (settings.wet, 0.0f);
}

TEST_F (ProcessorTest, NonFiniteValuesFromTheHostNeverReachTheEngineAndReadBackInRange)
{
    // Hosts pass NaN and infinities through from broken automation. NaN carries no value and is
    // ignored; an infinity is as far as the range goes, like any other value beyond it.
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    const auto& settings = processor->getLastEngineParameters();
    const auto input = stereoVoice (256);

    // Every host parameter gets each of the three bad values in turn.
    for (auto* parameter : processor->getParameters())
    {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (parameter->getName (64) + " set to " + juce::String (bad));

            // What a host's automation does: the value, then the notification.
            parameter->setValueNotifyingHost (0.4f);
            const float goodValue = parameter->getValue();
            parameter->setValueNotifyingHost (bad);

            // A choice included: the framework rounds its NaN to the first choice, which would
            // turn a sidechain carrier into noise.
            EXPECT_EQ (parameter->getValue(), std::isnan (bad) ? goodValue : (bad > 0.0f ? 1.0f : 0.0f));

            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            // The raw value the processor reads, in plain units, must stay finite as well.
            EXPECT_TRUE (std::isfinite (processor->parameters.getRawParameterValue (ranged->paramID)->load()));

            const auto output = render (*processor, input, 256);
            EXPECT_TRUE (allFinite (output[0]) && allFinite (output[1]));

            // Every engine setting that comes from a parameter must be finite after the block.
            for (const float setting : { settings.lowShift, settings.highShift, settings.lowGain, settings.highGain, settings.resolution, settings.splitFrequency, settings.wet })
                EXPECT_TRUE (std::isfinite (setting));

            // Restored to its default, so the next parameter is tested against default settings.
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        }
    }
}

//==============================================================================
namespace
{

// A carrier source choice, a sidechain level, the gate preference, and whether the output must be
// audible once settled.
struct CarrierCase
{
    const char* name;
    int source;
    float sidechainAmplitude; // of a 1 kHz sine; 0 for silence
    bool isGateEnabled;
    bool isAudible;
};

using ProcessorCarrierTest = ProcessorCaseTest<CarrierCase>;

} // namespace

TEST_P (ProcessorCarrierTest, CarrierExcitesTheEnvelopeUnlessTheGateClosesIt)
{
    const auto& carrier = GetParam();
    setPlain (*processor->carrierEnabled, 1.0f);
    // The source choice by index: 0 is noise, 1 is the sidechain, and 4 is an index the table
    // expects to act as noise.
    setPlain (*processor->carrierSource, static_cast<float> (carrier.source));
    processor->isSideChainGateEnabled.set (carrier.isGateEnabled);
    processor->prepareToPlay (defaultRate, defaultBlockSize);

    const auto numSamples = latencyAt48k + 4096;
    const auto input = stereoVoice (numSamples);
    const auto sidechainSignal = sine (numSamples, 1000.0, carrier.sidechainAmplitude);
    // The same sine goes to both sidechain channels.
    const auto output = render (*processor, input, { sidechainSignal, sidechainSignal }, 256);

    // Past the frames that still saw the start-up history.
    const auto settled = 2 * latencyAt48k;

    for (const auto& channel : output)
    {
        // Finite in every case; audibility is then judged only after the settled point.
        EXPECT_TRUE (allFinite (channel));

        if (carrier.isAudible)
            EXPECT_GT (peakFrom (channel, settled), 0.01f);
        else
            EXPECT_LT (peakFrom (channel, settled), 1e-6f);
    }
}

// A silent sidechain carrier is silent with or without the gate. A 1e-8 sine sits between the gate
// thresholds (1e-8 on, 1e-10 off), so it is silenced only while the gate preference is on.
INSTANTIATE_TEST_SUITE_P (
    Carriers,
    ProcessorCarrierTest,
    ::testing::Values (CarrierCase { "Noise", 0, 0.0f, true, true },
                       CarrierCase { "UnusedChoiceActsAsNoise", 4, 0.0f, true, true },
                       CarrierCase { "Sidechain", 1, 0.25f, true, true },
                       CarrierCase { "SilentSidechain", 1, 0.0f, true, false },
                       CarrierCase { "SilentSidechainWithoutGate", 1, 0.0f, false, false },
                       // Between the two thresholds: only the gate preference closes it.
                       CarrierCase { "FaintSidechainGated", 1, 1e-8f, true, false },
                       CarrierCase { "FaintSidechainWithoutGate", 1, 1e-8f, false, true }),
    caseName);

TEST_F (ProcessorTest, SidechainCarrierWithoutSidechainChannelsIsGated)
{
    // With the sidechain bus disabled, render builds a buffer of only the two main channels, so
    // the sidechain carrier has no signal at all.
    ASSERT_TRUE (processor->setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled())));
    setPlain (*processor->carrierEnabled, 1.0f);
    setPlain (*processor->carrierSource, 1.0f);
    processor->prepareToPlay (defaultRate, defaultBlockSize);

    const auto output = render (*processor, stereoVoice (latencyAt48k + 4096), 256);

    for (const auto& channel : output)
        EXPECT_LT (peakFrom (channel, 2 * latencyAt48k), 1e-6f);

    // The meter stays at exactly zero, since there is no sidechain channel to measure.
    EXPECT_EQ (processor->sidechainLevel.load(), 0.0f);
}

TEST_F (ProcessorTest, NoiseCarrierReplacesTheExcitation)
{
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    const auto input = stereoVoice (latencyAt48k + 4096);
    // A baseline without a carrier, from the same instance.
    const auto withoutCarrier = render (*processor, input, 256);

    setPlain (*processor->carrierEnabled, 1.0f);
    // Prepared again, so the noise pass starts from a fresh history like the baseline did.
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    const auto withNoise = render (*processor, input, 256);

    // The noise is drawn afresh for every block: the two channels get the same noise, so a
    // correlated pair stays correlated, but the result is not the voice any more.
    float largestDifference = 0.0f;

    // Compared only after twice the latency, past the frames that still saw the start-up.
    for (std::size_t i = 2 * latencyAt48k; i < input[0].size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (withNoise[0][i] - withoutCarrier[0][i]));

    EXPECT_GT (largestDifference, 0.01f);
}

//==============================================================================
namespace
{

using ProcessorLowRateTest = ProcessorCaseTest<bool>;

} // namespace

TEST_P (ProcessorLowRateTest, MutesBelowTheMinimumRateAndPublishesTheFlag)
{
    // True dispatches the message thread between the low-rate and the good preparation; false
    // dispatches only after both. Either order must publish the right flag.
    const bool dispatchesBetween = GetParam();
    const auto& state = processor->parameters.state;

    // 8000 Hz is below the lowest rate the processor accepts; since nothing was ever prepared, the
    // latency is still 0.
    processor->prepareToPlay (8000.0, defaultBlockSize);
    EXPECT_EQ (processor->getLatencySamples(), 0) << "nothing was prepared";

    // Constant ones, so any leak through the mute would show as a non-zero peak.
    const auto ones = Channels (2, std::vector<float> (2000, 1.0f));
    const auto muted = render (*processor, ones);
    EXPECT_EQ (peakFrom (muted[0], 0), 0.0f);
    EXPECT_EQ (peakFrom (muted[1], 0), 0.0f);

    if (dispatchesBetween)
    {
        dispatchPendingMessages();
        // The flag is set to true once the message thread has run.
        EXPECT_TRUE (static_cast<bool> (state.getProperty (StateIds::sampleRateTooLow)));
    }

    processor->prepareToPlay (44100.0, defaultBlockSize);
    // 1024 at 44.1 kHz, as in the latency table.
    EXPECT_EQ (processor->getLatencySamples(), 1024);
    dispatchPendingMessages();
    // The flag must now exist and be false, whichever dispatch order came before.
    ASSERT_TRUE (state.hasProperty (StateIds::sampleRateTooLow));
    EXPECT_FALSE (static_cast<bool> (state.getProperty (StateIds::sampleRateTooLow)));
    // The voice is audible after the 1024-sample latency at the new rate.
    EXPECT_GT (peakFrom (render (*processor, stereoVoice (3000, 44100.0))[0], 1024), 0.05f);

    // Back to a low rate: muted again, and the latency of the last good preparation stays.
    processor->prepareToPlay (8000.0, defaultBlockSize);
    // A rejected rate leaves the latency of the last good preparation, 1024, in place.
    EXPECT_EQ (processor->getLatencySamples(), 1024);
    EXPECT_EQ (peakFrom (render (*processor, ones)[0], 0), 0.0f);
    dispatchPendingMessages();
    EXPECT_TRUE (static_cast<bool> (state.getProperty (StateIds::sampleRateTooLow)));
}

INSTANTIATE_TEST_SUITE_P (MessageThread,
                          ProcessorLowRateTest,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& parameterInfo) { return parameterInfo.param ? "RunsBetween" : "RunsAfterBoth"; });

TEST_F (ProcessorTest, NonFiniteSampleRatesMuteLikeLowOnes)
{
    // NaN, infinity, zero and a negative rate, prepared one after another on the same instance;
    // each must mute like a rate that is too low.
    for (const double rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -48000.0 })
    {
        SCOPED_TRACE (rate);
        processor->prepareToPlay (rate, defaultBlockSize);
        EXPECT_EQ (peakFrom (render (*processor, Channels (2, std::vector<float> (600, 0.5f)))[0], 0), 0.0f);
    }
}

//==============================================================================
TEST_F (ProcessorTest, SidechainLevelRisesWithinTenAndFallsWithinHundredFiftyMilliseconds)
{
    // One millisecond at 48 kHz, so one block equals one millisecond.
    constexpr std::size_t samplesPerMillisecond = 48;
    processor->prepareToPlay (defaultRate, static_cast<int> (samplesPerMillisecond));

    // Channels 0 and 1 are main and stay silent; channels 2 and 3 are the sidechain.
    juce::AudioBuffer<float> buffer (4, static_cast<int> (samplesPerMillisecond));
    juce::MidiBuffer midi;

    // Blocks of one millisecond; returns the level after the last of them.
    const auto runMilliseconds = [&] (int milliseconds, float sidechainValue)
    {
        for (int block = 0; block < milliseconds; ++block)
        {
            buffer.clear();
            // A constant value on both sidechain channels, a step the meter must follow.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (2), sidechainValue, buffer.getNumSamples());
            juce::FloatVectorOperations::fill (buffer.getWritePointer (3), sidechainValue, buffer.getNumSamples());
            processor->processBlock (buffer, midi);
        }

        // The meter value after the last block of the run.
        return processor->sidechainLevel.load();
    };

    EXPECT_EQ (processor->sidechainLevel.load(), 0.0f);
    // The runs add up: after 5 ms the level is still below 0.45 (90 % of 0.5); after 10 ms it is
    // at least 0.474, about 95 % of the step.
    EXPECT_LT (runMilliseconds (5, 0.5f), 0.45f) << "still rising after 5 ms";
    EXPECT_GE (runMilliseconds (5, 0.5f), 0.474f) << "95 % of the step after 10 ms";
    // After 110 ms at 0.5 the level has settled within 1e-4 of it.
    EXPECT_NEAR (runMilliseconds (100, 0.5f), 0.5f, 1e-4f);
    // From here the sidechain is silent: after 100 ms the level is still above 0.025, which is 5 %
    // of 0.5.
    EXPECT_GT (runMilliseconds (100, 0.0f), 0.05f * 0.5f) << "still falling after 100 ms";
    // A block reports its loudest moment, its first sample: the block after the 150th millisecond
    // is the first to show the level reached at 150 ms.
    EXPECT_GT (runMilliseconds (49, 0.0f), 0.05f * 0.5f) << "still falling after 149 ms";
    // After 151 ms of silence the level is at most 0.025.
    EXPECT_LE (runMilliseconds (2, 0.0f), 0.05f * 0.5f) << "down to 5 % after 150 ms";
}

//==============================================================================
namespace
{

// A non-finite value and whether it goes into the sidechain or into the main input.
struct NonFiniteCase
{
    const char* name;
    float value;
    bool inSidechain;
};

using ProcessorNonFiniteTest = ProcessorCaseTest<NonFiniteCase>;

} // namespace

TEST_P (ProcessorNonFiniteTest, NonFiniteSamplesPoisonNeitherOutputNorDisplays)
{
    const auto& nonFinite = GetParam();

    if (nonFinite.inSidechain)
    {
        // With the sidechain as carrier, the sidechain samples reach the engine, so poisoned
        // sidechain samples are actually processed.
        setPlain (*processor->carrierEnabled, 1.0f);
        setPlain (*processor->carrierSource, 1.0f);
    }

    processor->prepareToPlay (defaultRate, defaultBlockSize);

    // Long enough for both analysers to publish frames that saw the bad samples.
    const std::size_t numSamples = 5 * SpectrumAnalyser::historySize;
    auto main = stereoVoice (numSamples);
    auto sidechain = Channels { sine (numSamples, 220.0, 0.3f), sine (numSamples, 330.0, 0.3f) };
    // Only the chosen signal gets the bad samples; the other stays clean.
    auto& poisoned = nonFinite.inSidechain ? sidechain : main;

    // A bad sample every 1000 samples, starting at 777.
    for (std::size_t i = 777; i < numSamples; i += 1000)
        poisoned[i % 2][i] = nonFinite.value;

    // Blocks of 500, so bad samples fall in many different blocks.
    const auto output = render (*processor, main, sidechain, 500);

    for (const auto& channel : output)
    {
        EXPECT_TRUE (allFinite (channel));
        // The bad samples must not mute the output: after two latencies there is still a peak
        // above 0.01.
        EXPECT_GT (peakFrom (channel, 2 * latencyAt48k), 0.01f) << "still audible";
    }

    // The sidechain meter must not turn NaN or infinite either.
    EXPECT_TRUE (std::isfinite (processor->sidechainLevel.load()));

    expectFiniteDisplays (*processor);
}

INSTANTIATE_TEST_SUITE_P (
    Samples,
    ProcessorNonFiniteTest,
    ::testing::Values (NonFiniteCase { "NaNInMain", std::numeric_limits<float>::quiet_NaN(), false },
                       NonFiniteCase { "InfinityInMain", std::numeric_limits<float>::infinity(), false },
                       NonFiniteCase { "NegativeInfinityInMain", -std::numeric_limits<float>::infinity(), false },
                       NonFiniteCase { "NaNInSidechainCarrier", std::numeric_limits<float>::quiet_NaN(), true },
                       NonFiniteCase { "InfinityInSidechainCarrier", std::numeric_limits<float>::infinity(), true }),
    caseName);

//==============================================================================
namespace
{

// A burst length, a function giving burst sample i, and a function applying settings before
// preparation.
struct DamagedInputCase
{
    const char* name;
    std::size_t length;
    float (*sample) (std::size_t index);
    void (*settings) (Processor&);
};

using ProcessorDamagedInputTest = ProcessorCaseTest<DamagedInputCase>;

void bypassed (Processor& processor) { setPlain (*processor.bypass, 1.0f); }
void allDry (Processor& processor) { setPlain (*processor.dryWet, 0.0f); }
void shifted (Processor& processor) { setPlain (*processor.lowBandShift, -4.0f); }

// Every third sample is -2e25, the rest +2e25; squaring one gives 4e50, beyond float's maximum of
// about 3.4e38.
float hugeBurst (std::size_t i) { return i % 3 == 0 ? -2e25f : 2e25f; }
// A single sample at the largest finite float.
float largestFloat (std::size_t) { return std::numeric_limits<float>::max(); }
// Samples of magnitude up to 1e18, varying with the square of the index.
float noiseAt1e18 (std::size_t i) { return 1e18f * std::sin (1.7f * static_cast<float> (i * i)); }

} // namespace

TEST_P (ProcessorDamagedInputTest, NoNonFiniteSampleLeavesAndTheDamageIsForgottenWithinTwoFrames)
{
    // Finite samples that the arithmetic cannot hold: neither the soft bypass nor an all-dry mix
    // may pass what they turn into, since the dry signal runs through the engine too.
    const auto& damage = GetParam();
    // Settings are applied before preparation, as with the reference instance below.
    damage.settings (*processor);
    processor->prepareToPlay (defaultRate, defaultBlockSize);

    const std::size_t numSamples = 5 * SpectrumAnalyser::historySize;
    const std::size_t damageStart = 5000;
    const auto clean = stereoVoice (numSamples);
    auto damaged = clean;

    // The burst replaces samples starting at sample 5000 in both channels.
    for (auto& channel : damaged)
        for (std::size_t i = 0; i < damage.length; ++i)
            channel[damageStart + i] = damage.sample (i);

    const auto output = render (*processor, damaged, 500);

    // A second instance with the same settings, run on the undamaged signal, gives the output
    // expected once the damage has passed.
    Processor reference;
    damage.settings (reference);
    reference.prepareToPlay (defaultRate, defaultBlockSize);
    const auto expected = render (reference, clean, 500);

    // The burst end plus two latencies plus a quarter latency: for HugeBurst, 5000 + 40 + 2048 +
    // 256 = 7344. From there on the output must equal the reference exactly.
    const std::size_t recovered = damageStart + damage.length + 2 * latencyAt48k + latencyAt48k / 4;

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_TRUE (allFinite (output[channel]));
        // Exact equality from the recovered sample to the end, so no trace of the burst may
        // remain.
        EXPECT_TRUE (std::equal (output[channel].begin() + static_cast<std::ptrdiff_t> (recovered), output[channel].end(),
                                 expected[channel].begin() + static_cast<std::ptrdiff_t> (recovered)))
            << "the output has not recovered";
    }

    expectFiniteDisplays (*processor);
}

INSTANTIATE_TEST_SUITE_P (
    Bursts,
    ProcessorDamagedInputTest,
    ::testing::Values (DamagedInputCase { "HugeBurst", 40, hugeBurst, shifted },
                       DamagedInputCase { "HugeBurstBypassed", 40, hugeBurst, bypassed },
                       DamagedInputCase { "HugeBurstAllDry", 40, hugeBurst, allDry },
                       DamagedInputCase { "LargestFloat", 1, largestFloat, shifted },
                       DamagedInputCase { "LargestFloatBypassed", 1, largestFloat, bypassed },
                       DamagedInputCase { "NoiseAt1e18AllDry", 2048, noiseAt1e18, allDry }),
    caseName);

//==============================================================================
TEST_F (ProcessorTest, CreatePluginFilterInstallsTheTooltipsFirst)
{
    // Clears any translations first, so those checked below can only have been installed by
    // createPluginFilter.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The factory returns a raw pointer; the unique_ptr owns and deletes the instance.
    const std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    EXPECT_NE (dynamic_cast<Processor*> (created.get()), nullptr);
    EXPECT_EQ (juce::translate ("tooltipBypass"), "Latency-compensated soft bypass. If both bands are off, toggling re-enables them.");
    EXPECT_EQ (juce::translate ("TOOLTIPDRYWET"), "Blend signal between Dry (0) and Wet (100).\nReset to Default (100) = Double-click edge");
    // A key without a translation comes back unchanged.
    EXPECT_EQ (juce::translate ("Bypass"), "Bypass") << "texts the table does not hold come back unchanged";

    // Cleared again, so the mappings do not leak into later tests.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

//==============================================================================
namespace
{

/// Counts the value changes each parameter announces to the processor's listeners, as a
/// plug-in format's wrapper hears them.
class AnnouncementCounter : private juce::AudioProcessorListener
{
public:
    // Registers with the processor on construction and removes itself on destruction, so counting
    // covers only the counter's lifetime.
    explicit AnnouncementCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~AnnouncementCounter() override { processor.removeListener (this); }

    // Parameter index to the number of changes announced for it.
    std::map<int, int> byIndex;

private:
    // Called for each announced parameter change; only the index is counted, not the value.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++byIndex[index]; }
    // Other processor changes are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

} // namespace

TEST (ProcessorUnderLv2, TheFirstPreparationAnnouncesEveryValueOnceAndMarksNoPresetModified)
{
    const ScopedTemporaryHome home;
    // Only the next processor built sees the LV2 wrapper type; it is reset right afterwards so
    // later instances are not affected.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // A project whose factory preset was never changed.
    processor.presetIndexProperty.set (3UL);
    // Attached after construction, so only the announcements made by preparation are counted.
    const AnnouncementCounter counter (processor);

    // Prepared twice: every parameter must be announced once in total, so the second preparation
    // announces nothing.
    processor.prepareToPlay (defaultRate, defaultBlockSize);
    processor.prepareToPlay (defaultRate, defaultBlockSize);
    dispatchPendingMessages();

    // Every parameter appears in the map, each with a count of exactly 1.
    EXPECT_EQ (counter.byIndex.size(), static_cast<std::size_t> (processor.getParameters().size()));

    for (const auto& [index, count] : counter.byIndex)
        EXPECT_EQ (count, 1) << "parameter " << index;

    // Announcing the values must not mark the preset as modified.
    EXPECT_FALSE (processor.presetModificationProperty.get());
}

namespace
{

/// A processor as JUCE's LV2 wrapper creates it.
std::unique_ptr<Processor> makeLv2Processor()
{
    // Sets the wrapper type only around construction, as in the test above.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<Processor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/// One block as JUCE 7.0.5's LV2 wrapper runs it with the host's lv2:enabled port at `isEnabled`:
/// a host bypass parameter is written from the port before every block; without one, a disabled
/// plug-in is run through `processBlockBypassed`.
void runLikeTheLv2Wrapper (Processor& processor, juce::AudioBuffer<float>& buffer, bool isEnabled)
{
    juce::MidiBuffer midi;

    // The branch depends on whether the processor exposes a host bypass parameter; when it does,
    // the port value is written to it before each block.
    if (auto* hostBypass = processor.getBypassParameter())
    {
        // Enabled maps to bypass 0 and disabled to 1.
        hostBypass->setValueNotifyingHost (isEnabled ? 0.0f : 1.0f);
        processor.processBlock (buffer, midi);
    }
    else if (isEnabled)
    {
        processor.processBlock (buffer, midi);
    }
    else
    {
        // Without a host bypass parameter, a disabled plug-in runs through the host's bypass path.
        processor.processBlockBypassed (buffer, midi);
    }
}

} // namespace

TEST (ProcessorUnderLv2, TheHostsEnabledPortIsTheSoftBypassAndLeavesBypassToTheWindow)
{
    const ScopedTemporaryHome home;
    auto processor = makeLv2Processor();

    // An LV2 host leaves its enabled port at "enabled" until its own bypass is pressed; a host
    // bypass parameter would be reset from it before every block.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    // Both bands shifted, so an exact delayed copy can only come from a bypass.
    setPlain (*processor->lowBandShift, 12.0f);
    setPlain (*processor->highBandShift, 12.0f);
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    const auto input = stereoVoice (latencyAt48k + 3000);

    SCOPED_TRACE ("the host's own bypass: the input with the plug-in's latency");
    // The host's own bypass must return the input after the reported latency, even with both
    // shifts set.
    const auto output = render (*processor, input, {}, 300, true);

    for (std::size_t channel = 0; channel < 2; ++channel)
        expectDelayedCopy (output[channel], input[channel], latencyAt48k);

    SCOPED_TRACE ("the window's bypass, the port left at enabled, many blocks later");
    // The bypass parameter is switched on from the window, while the port stays at enabled
    // throughout.
    setPlain (*processor->bypass, 1.0f);
    juce::AudioBuffer<float> buffer (4, defaultBlockSize);

    // 200 blocks with the port at enabled, enough time for a wrapper's per-block write to switch
    // the bypass off again if it could.
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        runLikeTheLv2Wrapper (*processor, buffer, true);
    }

    EXPECT_TRUE (processor->bypass->get());
    // Bypass is still on, and the engine got wet 0 for the last block.
    EXPECT_EQ (processor->getLastEngineParameters().wet, 0.0f);

    setPlain (*processor->bypass, 0.0f);
    runLikeTheLv2Wrapper (*processor, buffer, true);
    // Turning the parameter off gives wet 1 in the next block.
    EXPECT_EQ (processor->getLastEngineParameters().wet, 1.0f) << "and the window ends it again";
}

TEST (ProcessorUnderLv2, FactoryPresetsStayUnmarkedThroughBlocksAndRefusedValuesUntilAKnobMoves)
{
    const ScopedTemporaryHome home;
    auto processor = makeLv2Processor();
    processor->prepareToPlay (defaultRate, defaultBlockSize);
    juce::AudioBuffer<float> buffer (4, defaultBlockSize);

    // Each factory preset is applied on the same instance in turn.
    for (std::size_t preset = 0; preset < factoryPresets.size(); ++preset)
    {
        SCOPED_TRACE (factoryPresets[preset].name);

        // As the window's preset selector applies one.
        factoryPresets[preset].apply (processor->parameters);
        processor->presetIndexProperty.set (preset);
        processor->presetModificationProperty.set (false);

        // Whatever a wrapper or host notifies without changing a value: JUCE 7.0.5's LV2 wrapper
        // wrote "bypass" = 0 before every block, hosts send values the parameters refuse, and
        // the value kept is announced back.
        onHostThread<bool> ([&]
        {
            for (int block = 0; block < 100; ++block)
            {
                auto& bypass = static_cast<juce::AudioProcessorParameter&> (*processor->bypass);
                // Bypass is re-announced with its current value before each block, a notification
                // that changes nothing.
                bypass.setValueNotifyingHost (bypass.getValue());
                runLikeTheLv2Wrapper (*processor, buffer, true);
            }

            for (auto* parameter : processor->getParameters())
            {
                // NaN is refused and the value kept, then the kept value is announced back;
                // neither may count as a change.
                parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
                parameter->setValueNotifyingHost (parameter->getValue());
            }

            return true;
        });
        // Lets asynchronous handling of the notifications run before the flag is checked.
        dispatchPendingMessages();

        EXPECT_FALSE (processor->presetModificationProperty.get());

        // Moves dry/wet away from its current value whatever it is: above 50 % goes to 20,
        // otherwise to 80.
        setPlain (*processor->dryWet, processor->dryWet->get() > 50.0f ? 20.0f : 80.0f);
        EXPECT_TRUE (processor->presetModificationProperty.get()) << "a knob that moves marks it";
    }
}

//==============================================================================
TEST_F (ProcessorTest, BlocksLongerThanThePreparedMaximumAreProcessedInPieces)
{
    // Bypass, so the result must be an exact delayed copy however the long blocks are split.
    setPlain (*processor->bypass, 1.0f);
    // Prepared for at most 64 samples, then rendered in blocks of 1000.
    processor->prepareToPlay (defaultRate, 64);

    const auto input = stereoVoice (latencyAt48k + 5000);
    const auto output = render (*processor, input, 1000);

    for (std::size_t channel = 0; channel < 2; ++channel)
        expectDelayedCopy (output[channel], input[channel], latencyAt48k);
}

TEST_F (ProcessorTest, BlocksWhileNothingIsPreparedComeBackSilent)
{
    // Constant ones, so any output would show as a non-zero peak.
    const auto ones = Channels (2, std::vector<float> (700, 1.0f));

    // Processing before any prepareToPlay must return silence.
    const auto beforePreparation = render (*processor, ones);
    EXPECT_EQ (peakFrom (beforePreparation[0], 0), 0.0f);
    EXPECT_EQ (peakFrom (beforePreparation[1], 0), 0.0f);

    processor->prepareToPlay (defaultRate, defaultBlockSize);
    // After releaseResources the processor is unprepared again and must return silence.
    processor->releaseResources();

    const auto afterRelease = render (*processor, ones);
    EXPECT_EQ (peakFrom (afterRelease[0], 0), 0.0f);
    EXPECT_EQ (peakFrom (afterRelease[1], 0), 0.0f);
}

namespace
{

/// Makes the DSP library's allocations fail after a given number of successes, for its lifetime.
class FailingAllocations
{
public:
    // Stores the budget in static counters, which the static allocate hook reads; only one
    // instance at a time gives meaningful counts.
    explicit FailingAllocations (int allowedAllocations) noexcept
    {
        remaining = allowedAllocations;
        failures = 0;
    }

    // The number of allocations refused since this instance was built.
    [[nodiscard]] static int getFailures() noexcept { return failures; }

private:
    // Post-decrement: with a budget of 2, the first two calls succeed and every later call fails.
    // The alignment argument is ignored.
    static void* allocate (std::size_t bytes, std::size_t)
    {
        if (remaining-- > 0)
            return std::malloc (bytes); // what the library's own hook does

        ++failures;
        return nullptr;
    }

    static inline int remaining = 0;
    static inline int failures = 0;

    // The hook is installed when the object is built and stays in place until it is destroyed.
    ScopedMemoryHooks hooks { allocate };
};

} // namespace

TEST_F (ProcessorTest, FailedPreparationLeavesItLoadedAndSilentUntilTheNextOne)
{
    setPlain (*processor->bypass, 1.0f);
    const auto input = stereoVoice (latencyAt48k + 1000);
    const auto ones = Channels (2, std::vector<float> (1000, 1.0f));

    // Fail at every allocation the preparation makes in turn, until one goes through.
    int allowed = 0;

    for (;; ++allowed)
    {
        SCOPED_TRACE ("allocations allowed: " + std::to_string (allowed));
        bool hasFailed = false;

        {
            // The scope ends before rendering, so only the preparation runs under the failing
            // hook.
            const FailingAllocations failing (allowed);
            // Another block size each time, so the work buffers must be allocated again.
            EXPECT_NO_THROW (processor->prepareToPlay (defaultRate, defaultBlockSize + allowed));
            // Read while the hook is still installed, since the counters are reset only by the
            // next instance.
            hasFailed = FailingAllocations::getFailures() > 0;
        }

        // The loop ends at the first budget that covers every allocation of the preparation.
        if (! hasFailed)
            break;

        // A failed preparation must leave the processor silent, not crash or play stale audio.
        const auto silent = render (*processor, ones);
        ASSERT_EQ (peakFrom (silent[0], 0), 0.0f);
        ASSERT_EQ (peakFrom (silent[1], 0), 0.0f);

        // A preparation with normal allocation must bring it back: bypassed output is again the
        // delayed input.
        processor->prepareToPlay (defaultRate, defaultBlockSize);
        const auto recovered = render (*processor, input);
        expectDelayedCopy (recovered[0], input[0], latencyAt48k);
        // Stops at the first failed pass instead of repeating the same failure for every later
        // budget.
        ASSERT_FALSE (HasFailure());
    }

    // The work buffers, the engine's transforms and framing, and the analysers' queues all
    // allocate: failures hit every stage of the preparation.
    EXPECT_GT (allowed, 10);
}

//==============================================================================
namespace
{

using ProcessorBlockSizeZeroTest = ProcessorCaseTest<int>;

} // namespace

TEST_P (ProcessorBlockSizeZeroTest, UnknownBlockSizeKeepsTheLatencyTheEngineHas)
{
    setPlain (*processor->bypass, 1.0f);
    // Block sizes of 0 and -1, which tell the processor nothing about the blocks to come.
    processor->prepareToPlay (defaultRate, GetParam());
    // The latency is still the 1024 of a 48 kHz preparation.
    EXPECT_EQ (processor->getLatencySamples(), static_cast<int> (latencyAt48k));

    const auto input = stereoVoice (latencyAt48k + 3000);
    // Blocks of 700 after an unknown block size must still give an exact delayed copy.
    const auto output = render (*processor, input, 700);
    expectDelayedCopy (output[0], input[0], latencyAt48k);
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          ProcessorBlockSizeZeroTest,
                          ::testing::Values (0, -1),
                          [] (const ::testing::TestParamInfo<int>& parameterInfo) { return parameterInfo.param == 0 ? std::string ("Zero") : std::string ("Negative"); });

//==============================================================================
namespace
{

// Carrier on or off, the carrier source, and the block size used for processing.
struct AllocationCase
{
    const char* name;
    bool isCarrierOn;
    int source;
    int blockSize;
};

using ProcessorAllocationTest = ProcessorCaseTest<AllocationCase>;

} // namespace

TEST_P (ProcessorAllocationTest, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    const auto& allocationCase = GetParam();
    setPlain (*processor->carrierEnabled, allocationCase.isCarrierOn ? 1.0f : 0.0f);
    setPlain (*processor->carrierSource, static_cast<float> (allocationCase.source));
    // Prepared for 256; the LongerThanPrepared case then processes blocks of 1000, and ShortBlock
    // blocks of 17.
    processor->prepareToPlay (defaultRate, 256);

    const auto input = stereoVoice (static_cast<std::size_t> (allocationCase.blockSize));
    juce::AudioBuffer<float> buffer (4, allocationCase.blockSize);
    juce::MidiBuffer midi;

    const auto fill = [&]
    {
        // channel % 2 puts the voice into the sidechain channels as well: main left and right,
        // then sidechain left and right.
        for (int channel = 0; channel < 4; ++channel)
            buffer.copyFrom (channel, 0, input[static_cast<std::size_t> (channel % 2)].data(), allocationCase.blockSize);
    };

    // Past the first frames, so every stage has run at least once.
    for (int block = 0; block < 10; ++block)
    {
        fill();
        processor->processBlock (buffer, midi);
    }

    std::size_t allocations = 0;
    std::size_t locks = 0;

    for (int block = 0; block < 10; ++block)
    {
        fill();

        // Switching the carrier on and off silences the voice bank as well, and a new tuning
        // reaches the voices.
        if (block == 5)
        {
            setPlain (*processor->carrierEnabled, allocationCase.isCarrierOn ? 0.0f : 1.0f);
            processor->tuningFrequency.set (450.0f);
        }

        // The counter covers only processBlock, not the buffer fill before it.
        const ScopedAllocationCounter counter;
        processor->processBlock (buffer, midi);
        allocations += counter.count();
        locks += counter.lockCount();
    }

    // No allocation and no lock in any of the ten measured blocks.
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
}

// Carrier off, the noise and sidechain carriers, blocks longer than prepared, and a short block.
INSTANTIATE_TEST_SUITE_P (Configurations,
                          ProcessorAllocationTest,
                          ::testing::Values (AllocationCase { "CarrierOff", false, 0, 256 },
                                             AllocationCase { "Noise", true, 0, 256 },
                                             AllocationCase { "Sidechain", true, 1, 256 },
                                             AllocationCase { "LongerThanPrepared", false, 0, 1000 },
                                             AllocationCase { "ShortBlock", true, 0, 17 }),
                          caseName);

TEST (ProcessorRealTimeCounters, SeeTheFrameworksOwnAllocationsAndLocks)
{
    // The framework allocates with malloc and locks through its own classes: a test that counts
    // only operator new and std::mutex would miss both.
    {
        std::size_t allocations = 0;
        {
            const ScopedAllocationCounter counter;
            juce::MemoryBlock block;
            // Growing a MemoryBlock allocates through malloc, which the counter must register.
            block.setSize (64);
            allocations = counter.count();
        }
        EXPECT_GT (allocations, 0u);
    }

    // Skipped when the counter cannot see lock calls in this build, since the lock count would
    // then read zero.
    if (! ScopedAllocationCounter::countsLocks())
        GTEST_SKIP() << "lock functions belong to the sanitizer in this build";

    const juce::CriticalSection lock;
    std::size_t locks = 0;
    {
        const ScopedAllocationCounter counter;
        {
            // Taking and releasing the lock once must count as exactly one lock.
            const juce::ScopedLock scope (lock);
        }
        locks = counter.lockCount();
    }
    EXPECT_EQ (locks, 1u);
}
