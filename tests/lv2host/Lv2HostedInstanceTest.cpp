// What an LV2 host learns from a running instance of the built plug-in, hosted in this process.

#include "BundleUnderTest.h"
#include "Lv2Host.h"
#include "ScopedTemporaryHome.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

// Hosts show a parameter's value in their generic controls only once the plug-in has told them
// (the description's defaults are not read for parameters); until then they show 0, a split
// frequency of 0 Hz and a dry/wet of 0 among them. The first block tells them every value.
TEST (Lv2HostedInstance, TheFirstBlockAnnouncesTheValueOfEveryParameter)
{
    const ScopedTemporaryHome home; // the plug-in writes its settings file on construction
    Lv2Host host (bundleUnderTest(), quoralPluginUri, 48000.0, 256);

    std::vector<float> silence (256, 0.0f), left (256), right (256);
    const std::vector<const float*> inputs { silence.data(), silence.data() };
    const std::vector<float*> outputs { left.data(), right.data() };
    host.process (inputs, {}, outputs, 256);

    const std::map<std::string, float> defaults {
        { "lowBandShift", 0.0f }, { "lowBandOnOff", 1.0f },  { "highBandShift", 0.0f },   { "highBandOnOff", 1.0f },
        { "resolution", 19.99986f }, { "splitFreq", 640.0f }, { "dryWet", 100.0f },     { "soloBand", 0.0f },
        { "bypass", 0.0f },       { "carrierEnabled", 0.0f }, { "carrierSource", 0.0f },
    };

    const auto& announced = host.announcedParameters();

    for (const auto& [identifier, value] : defaults)
    {
        const auto found = announced.find (identifier);

        if (found == announced.end())
            ADD_FAILURE() << identifier << " was not announced";
        else
            EXPECT_NEAR (found->second, value, 1e-4f) << identifier;
    }

    EXPECT_EQ (announced.size(), defaults.size());
}

//==============================================================================
constexpr double hostRate = 48000.0;
constexpr std::uint32_t hostBlock = 256;
constexpr std::size_t latencyAt48k = 1024;

/// Runs a stereo voice through a hosted instance block by block; `beforeBlock` (with the block's
/// index) may change parameters or the host's ports first. Returns the output, channel by channel.
std::vector<std::vector<float>> runVoice (Lv2Host& host, std::size_t numBlocks, const std::function<void (std::size_t)>& beforeBlock = {})
{
    const auto input = testsignals::stereoVoice (hostRate, numBlocks * hostBlock);
    std::vector<std::vector<float>> output (2, std::vector<float> (input[0].size()));

    for (std::size_t block = 0; block < numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block);

        const auto start = block * hostBlock;
        const std::vector<const float*> in { input[0].data() + start, input[1].data() + start };
        const std::vector<float*> out { output[0].data() + start, output[1].data() + start };
        host.process (in, {}, out, hostBlock);
    }

    return output;
}

/// The largest difference, from `from` on, between `output` and the voice delayed by the latency.
float distanceFromDelayedInput (const std::vector<std::vector<float>>& output, std::size_t from)
{
    const auto input = testsignals::stereoVoice (hostRate, output[0].size());
    float largest = 0.0f;

    for (std::size_t channel = 0; channel < 2; ++channel)
        for (auto i = std::max (from, latencyAt48k); i < output[channel].size(); ++i)
            largest = std::max (largest, std::abs (output[channel][i] - input[channel][i - latencyAt48k]));

    return largest;
}

struct BypassCase
{
    const char* name;
    bool hostEnabled;
    float bypassBefore;                // "bypass" during the first half
    float bypassAfter;                 // ... and from the middle on, by patch:Set
    bool expectInputAfterTheMiddle;    // the delayed input, or the shifted signal
};

// The window's bypass button, a preset and automation change "bypass" through patch:Set; hosts
// leave their own bypass port at "enabled" meanwhile. Both bypasses must work, each on its own.
TEST (Lv2HostedInstance, TheWindowsBypassAndTheHostsOwnBypassEachGiveTheDelayedInput)
{
    const BypassCase cases[] = {
        { "the window's bypass, the host's port enabled", true, 0.0f, 1.0f, true },
        { "the host's own bypass", false, 0.0f, 0.0f, true },
        { "both", false, 1.0f, 1.0f, true },
        { "the window's bypass ended, the host's port enabled", true, 1.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        Lv2Host host (bundleUnderTest(), quoralPluginUri, hostRate, hostBlock);
        host.setParameter ("lowBandShift", 12.0f);
        host.setParameter ("highBandShift", 12.0f);
        host.setParameter ("bypass", c.bypassBefore);
        host.setHostEnabled (c.hostEnabled);

        constexpr std::size_t numBlocks = 80;
        constexpr std::size_t middle = numBlocks / 2;
        const auto output = runVoice (host, numBlocks, [&] (std::size_t block) {
            if (block == middle)
                host.setParameter ("bypass", c.bypassAfter);
        });

        // The engine's wet amount follows at the next frame: a frame later the output is one or the other.
        const auto settled = middle * hostBlock + 2 * latencyAt48k;
        const auto distance = distanceFromDelayedInput (output, settled);

        if (c.expectInputAfterTheMiddle)
            EXPECT_LT (distance, 1e-4f);
        else
            EXPECT_GT (distance, 0.05f) << "the shifted signal, not the input";
    }
}

// JUCE's LV2 wrapper wrote its host bypass parameter from the enabled port before every block and
// told the host each time: about 94 messages a second that nothing had changed.
TEST (Lv2HostedInstance, NoMessageGoesToTheHostWhileNothingChanges)
{
    const ScopedTemporaryHome home;
    Lv2Host host (bundleUnderTest(), quoralPluginUri, hostRate, hostBlock);
    runVoice (host, 1);
    const auto afterFirstBlock = host.announcementCounts();

    runVoice (host, 200, [&host] (std::size_t block) { host.setHostEnabled (block < 100); });

    EXPECT_EQ (host.announcementCounts(), afterFirstBlock);
}

// The plug-in describes one program without a name, which hosts list as a blank preset. Picking it
// must change nothing: no parameter, no state, no sound.
TEST (Lv2HostedInstance, TheBlankProgramPresetChangesNothing)
{
    const ScopedTemporaryHome home;
    Lv2Host picked (bundleUnderTest(), quoralPluginUri, hostRate, hostBlock);
    Lv2Host untouched (bundleUnderTest(), quoralPluginUri, hostRate, hostBlock);

    const auto presets = picked.presets();
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets.front().second, "");

    for (auto* host : { &picked, &untouched })
    {
        host->setParameter ("lowBandShift", -5.0f);
        host->setParameter ("splitFreq", 1500.0f);
    }

    constexpr std::size_t numBlocks = 40;
    const auto reference = runVoice (untouched, numBlocks);
    const auto output = runVoice (picked, numBlocks, [&] (std::size_t block) {
        if (block == numBlocks / 2)
            picked.applyPreset (presets.front().first);
    });

    EXPECT_EQ (output, reference);
    EXPECT_EQ (picked.announcedParameters(), untouched.announcedParameters());
    EXPECT_EQ (picked.announcementCounts(), untouched.announcementCounts());
}

// A host that sends NaN (broken automation) holds NaN in its own controls until the plug-in
// tells it the value it kept, the last good one. (The wrapper itself turns a NaN for a choice into
// its first choice, and clamps an infinity, before the parameter sees either: the plug-in cannot
// tell those from values the host meant.)
TEST (Lv2HostedInstance, ANaNFromTheHostIsAnsweredWithTheValueKept)
{
    struct NaNCase
    {
        const char* identifier;
        float goodValue; // plain, away from the default
    };

    const NaNCase cases[] = {
        { "dryWet", 50.0f },
        { "splitFreq", 1000.0f },
        { "lowBandOnOff", 0.0f },
    };

    const ScopedTemporaryHome home;
    Lv2Host host (bundleUnderTest(), quoralPluginUri, 48000.0, 256);

    std::vector<float> silence (256, 0.0f), left (256), right (256);
    const std::vector<const float*> inputs { silence.data(), silence.data() };
    const std::vector<float*> outputs { left.data(), right.data() };

    // The first block announces the defaults; the host's own values are not echoed back.
    host.process (inputs, {}, outputs, 256);

    for (const auto& nanCase : cases)
        host.setParameter (nanCase.identifier, nanCase.goodValue);

    host.process (inputs, {}, outputs, 256);

    for (const auto& nanCase : cases)
        host.setParameter (nanCase.identifier, std::numeric_limits<float>::quiet_NaN());

    // Answered with the very block that carried the NaN: the plug-in's audio callback announces
    // the kept value, and the wrapper sends it at the end of that block.
    host.process (inputs, {}, outputs, 256);

    for (const auto& nanCase : cases)
        EXPECT_EQ (host.announcedParameters().at (nanCase.identifier), nanCase.goodValue) << nanCase.identifier;

    const auto countsAfterTheAnswer = host.announcementCounts();

    for (int block = 0; block < 20; ++block)
        host.process (inputs, {}, outputs, 256);

    EXPECT_EQ (host.announcementCounts(), countsAfterTheAnswer) << "one answer per value refused";
}

} // namespace
