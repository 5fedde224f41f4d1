/*
 * Runs a host-style audio thread from construction until destruction: each turn writes a sine on
 * up to two input channels, passes the buffer to the instance's processBlock, counts the block and
 * sleeps to the next period boundary. The feeder is also the instance's play head, and getPosition
 * derives its time from the atomic block count. The constructor installs the play head before
 * starting the thread. The destructor stops and joins the thread before removing the play head, so
 * no block runs without one.
 */
#include "BlockFeeder.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>

BlockFeeder::BlockFeeder (juce::AudioPluginInstance& instance, int blockSize, Transport transport, std::chrono::microseconds period)
    : plugin (instance),
      samplesPerBlock (blockSize),
      isPlaying (transport == Transport::playing),
      blockPeriod (period)
{
    plugin.setPlayHead (this);
    audioThread = std::thread ([this] { run(); });
}

BlockFeeder::~BlockFeeder()
{
    shouldStop = true;
    audioThread.join();
    plugin.setPlayHead (nullptr);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> BlockFeeder::getPosition() const
{
    PositionInfo position;
    position.setIsPlaying (isPlaying);
    // Time is blocks times block size: after 3 blocks of 512 samples, the play head reports sample
    // 1536.
    position.setTimeInSamples (static_cast<juce::int64> (blocks.load()) * samplesPerBlock);
    position.setBpm (120.0);
    return position;
}

void BlockFeeder::run()
{
    // So that per-thread CPU figures can tell it from the plug-in's threads.
    pthread_setname_np (pthread_self(), "host audio");

    const auto channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, samplesPerBlock);
    juce::MidiBuffer midi;
    const auto mainInputs = std::min (2, plugin.getTotalNumInputChannels());
    double phase = 0.0;
    auto nextBlock = std::chrono::steady_clock::now();

    while (! shouldStop.load())
    {
        buffer.clear();

        for (int sample = 0; sample < samplesPerBlock; ++sample, phase += 0.0287)
            for (int channel = 0; channel < mainInputs; ++channel)
                buffer.setSample (channel, sample, static_cast<float> (0.1 * std::sin (phase)));

        plugin.processBlock (buffer, midi);
        blocks.fetch_add (1);

        // Deadlines advance from the previous deadline rather than from now, so a slow block does
        // not shift later ones. After a long stall, sleep_until returns at once until the schedule
        // catches up.
        nextBlock += blockPeriod;
        std::this_thread::sleep_until (nextBlock);
    }
}
