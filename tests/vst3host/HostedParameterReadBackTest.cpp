#include "BlockFeeder.h"
#include "HostedVst3Plugin.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// About twice real time, so that blocks keep arriving while the host's message thread sets
// values and the rows of the table pass quickly.
constexpr auto blockPeriod = std::chrono::microseconds (5000);

enum class Kind
{
    continuous,
    onOff,
    choice
};

struct HostedParameterCase
{
    const char* name;
    Kind kind;
    float goodValue; // normalised, away from the default where the kind allows
};

const HostedParameterCase hostedParameters[] = {
    { "Low Band Shift", Kind::continuous, 0.25f },
    { "Low Band On/Off", Kind::onOff, 0.0f },
    { "High Band Shift", Kind::continuous, 0.75f },
    { "High Band On/Off", Kind::onOff, 0.0f },
    { "Resolution", Kind::continuous, 0.5f },
    { "Split Frequency", Kind::continuous, 0.25f },
    { "Dry/Wet", Kind::continuous, 0.5f },
    { "Solo Band", Kind::choice, 0.5f }, // "Low Band Solo"
    { "Bypass", Kind::onOff, 1.0f },
    { "Carrier On/Off", Kind::onOff, 1.0f },
    { "Carrier Source", Kind::choice, 1.0f / 6.0f }, // "Sidechain"
};

struct NonFiniteValue
{
    const char* name;
    float value;
};

const NonFiniteValue nonFiniteValues[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() },
    { "+inf", std::numeric_limits<float>::infinity() },
    { "-inf", -std::numeric_limits<float>::infinity() },
};

/// The value the plug-in keeps when a host sends `sent` after the good value: a NaN carries no
/// value (also for a choice, which the framework would round to its first choice), an infinity is
/// the end of the range.
float keptValue (const HostedParameterCase& parameter, float sent)
{
    if (std::isnan (sent))
        return parameter.goodValue;

    return sent > 0.0f ? 1.0f : 0.0f;
}

bool isNear (float value, float expected)
{
    return std::abs (value - expected) <= 1.0e-6f;
}

/// Lets `count` more blocks pass through the plug-in while the host's message loop runs.
void waitForBlocks (const BlockFeeder& feeder, std::uint64_t count)
{
    const auto target = feeder.blocksProcessed() + count;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return feeder.blocksProcessed() >= target; })) << "the audio thread stopped";
}

class HostedParameterReadBackTest : public ::testing::TestWithParam<BlockFeeder::Transport>
{
};

const char* transportName (BlockFeeder::Transport transport)
{
    return transport == BlockFeeder::Transport::playing ? "TransportPlaying" : "TransportStopped";
}

} // namespace

// Names the transport in test listings and failures.
void PrintTo (BlockFeeder::Transport transport, std::ostream* stream)
{
    *stream << transportName (transport);
}

// A host sets a non-finite value the way its controller does (setParamNormalized on the edit
// controller, then a parameter change in the next process call) while blocks are processed. The
// value the host reads back, shows and saves must become the finite value the plug-in kept.
TEST_P (HostedParameterReadBackTest, TheHostReadsBackTheFiniteValueThePluginKept)
{
    HostedVst3Plugin hosted (HostedVst3Plugin::bundleUnderTest(), sampleRate, blockSize);
    const BlockFeeder feeder (hosted.instance(), blockSize, GetParam(), blockPeriod);
    int mostTurns = 0;

    for (const auto& parameterCase : hostedParameters)
    {
        auto& parameter = hosted.parameter (parameterCase.name);

        for (const auto& sent : nonFiniteValues)
        {
            SCOPED_TRACE (juce::String (parameterCase.name) + " set to " + sent.name);

            parameter.setValue (parameterCase.goodValue);
            waitForBlocks (feeder, 3);
            ASSERT_TRUE (isNear (parameter.getValue(), parameterCase.goodValue)) << "the good value did not stay: " << parameter.getValue();

            parameter.setValue (sent.value);
            const float expected = keptValue (parameterCase, sent.value);
            int turns = 0;
            const bool agreed = runMessageLoopUntil ([&]
                                                     {
                                                         ++turns;
                                                         return isNear (parameter.getValue(), expected);
                                                     },
                                                     std::chrono::seconds (2));

            EXPECT_TRUE (agreed) << "the host reads " << parameter.getValue() << ", the plug-in kept " << expected;
            mostTurns = std::max (mostTurns, turns);

            // Whatever is still on its way (the same value through the next process call, a
            // second announcement) must not move it again.
            waitForBlocks (feeder, 3);
            dispatchPendingMessages();
            EXPECT_TRUE (isNear (parameter.getValue(), expected)) << "later the host reads " << parameter.getValue();
        }
    }

    std::cout << "[ read back ] at most " << mostTurns << " message-loop turns of 1 ms until the host agreed\n";
}

INSTANTIATE_TEST_SUITE_P (Vst3Host,
                          HostedParameterReadBackTest,
                          ::testing::Values (BlockFeeder::Transport::stopped, BlockFeeder::Transport::playing),
                          [] (const auto& testInfo) { return std::string (transportName (testInfo.param)); });
