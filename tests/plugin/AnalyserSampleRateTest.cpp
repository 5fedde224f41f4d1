// The sample rate of each analyser's frames, as the editor's display reads it from its own
// thread while the host prepares the processor.

#include "Processor.h"
#include "TestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

TEST (AnalyserSampleRate, FollowsEachPreparationAndIsZeroWhileTheRateIsTooLow)
{
    Processor processor;
    EXPECT_EQ (processor.inputAnalyser.getSampleRate(), 0.0) << "before the first preparation";
    EXPECT_EQ (processor.outputAnalyser.getSampleRate(), 0.0);

    struct Case
    {
        double hostRate;
        double expected;
    };

    // 44.1 kHz is taken as a float, which holds it exactly; a rate that is no number, or below
    // 11025 Hz, mutes the processor and leaves the frames without a rate.
    const std::vector<Case> cases { { 48000.0, 48000.0 },
                                    { 8000.0, 0.0 },
                                    { 44100.0, 44100.0 },
                                    { 11025.0, 11025.0 },
                                    { std::numeric_limits<double>::quiet_NaN(), 0.0 },
                                    { 96000.0, 96000.0 },
                                    { 11024.0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        processor.prepareToPlay (c.hostRate, 512);
        EXPECT_EQ (processor.inputAnalyser.getSampleRate(), c.expected);
        EXPECT_EQ (processor.outputAnalyser.getSampleRate(), c.expected);
    }
}

TEST (AnalyserSampleRate, AnotherThreadReadsOnlyRatesThatWerePrepared)
{
    // Under ThreadSanitizer this is the check that the rate is handed over without a race.
    Processor processor;
    std::atomic<bool> done { false };
    std::set<double> seen;

    std::thread reader ([&] {
        while (! done.load())
        {
            seen.insert (processor.inputAnalyser.getSampleRate());
            seen.insert (processor.outputAnalyser.getSampleRate());
        }
    });

    for (int round = 0; round < 20; ++round)
        for (const double rate : { 44100.0, 8000.0, 96000.0 })
            processor.prepareToPlay (rate, 256);

    done = true;
    reader.join();

    for (const auto rate : seen)
        EXPECT_TRUE (rate == 0.0 || rate == 44100.0 || rate == 96000.0) << rate;
}
