#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

/// A host's audio thread: processes blocks of a quiet tone through a hosted instance, one block
/// every `period`, from construction until destruction, with the instance's play head reporting
/// the transport as playing or stopped (hosts tell the plug-in, and the VST3 wrapper routes
/// parameter changes differently while playing).
///
/// Threads: construction and destruction on the host's message thread; `blocksProcessed` on
/// any thread. Pre: the instance is prepared for blocks of `blockSize` samples and outlives the
/// feeder.
class BlockFeeder final : private juce::AudioPlayHead
{
public:
    enum class Transport
    {
        stopped,
        playing
    };

    BlockFeeder (juce::AudioPluginInstance& instance, int blockSize, Transport transport, std::chrono::microseconds period);
    ~BlockFeeder() override;

    BlockFeeder (const BlockFeeder&) = delete;
    BlockFeeder& operator= (const BlockFeeder&) = delete;

    [[nodiscard]] std::uint64_t blocksProcessed() const noexcept { return blocks.load(); }

private:
    juce::Optional<PositionInfo> getPosition() const override;
    void run();

    juce::AudioPluginInstance& plugin;
    const int samplesPerBlock;
    const bool isPlaying;
    const std::chrono::microseconds blockPeriod;
    std::atomic<std::uint64_t> blocks { 0 };
    std::atomic<bool> shouldStop { false };
    std::thread audioThread;
};
