// What an LV2 host learns from a running instance of the built plug-in, hosted in this process.

#include "BundleUnderTest.h"
#include "Lv2Host.h"
#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>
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

    // The answer comes from the plug-in's message thread and goes out with a later block.
    const auto allAnswered = [&host, &cases]
    {
        for (const auto& nanCase : cases)
            if (host.announcedParameters().at (nanCase.identifier) != nanCase.goodValue)
                return false;

        return true;
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);

    do
    {
        host.process (inputs, {}, outputs, 256);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (! allAnswered() && std::chrono::steady_clock::now() < deadline);

    for (const auto& nanCase : cases)
        EXPECT_EQ (host.announcedParameters().at (nanCase.identifier), nanCase.goodValue) << nanCase.identifier;
}

} // namespace
