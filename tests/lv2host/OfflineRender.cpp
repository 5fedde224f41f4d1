/*
 * Runs a whole signal through an `Lv2Host` block by block and collects the main outputs.
 * `inputPointers` builds the per-block input pointers for one kind of input, sending a mono signal
 * to every input. `renderOffline` checks the channel counts once before any processing, so a bad
 * count throws before the plug-in sees a block. It then pads the side-chain to the main length. It
 * walks the frames in block lengths that cycle through the given list, handing the host pointers
 * offset to the current frame.
 */
#include "OfflineRender.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{

/// Pointers to the `numInputs` channels that feed the inputs of one kind, starting at `frame`.
std::vector<const float*> inputPointers (const AudioSignal& signal, std::size_t numInputs, std::size_t frame,
                                         const char* kind)
{
    const auto numChannels = signal.channels.size();

    // Only a mono signal or one channel per input fits. For example, 2 channels for 4 inputs
    // throws, while 1 channel for 4 inputs is accepted.
    if (numChannels != 1 && numChannels != numInputs)
        throw std::runtime_error (std::string ("the ") + kind + " signal has " + std::to_string (numChannels)
                                  + " channels; the plug-in has " + std::to_string (numInputs) + " " + kind
                                  + " inputs (give it 1 or " + std::to_string (numInputs) + ")");

    std::vector<const float*> pointers;

    for (std::size_t input = 0; input < numInputs; ++input)
        pointers.push_back (signal.channels[numChannels == 1 ? 0 : input].data() + frame);

    return pointers;
}

} // namespace

std::vector<std::uint32_t> variedBlockLengths (std::uint32_t maxBlockFrames)
{
    // Each derived length is kept within 1..maxBlockFrames. With 512 the list is {512, 1, 259, 7,
    // 511, 100, 170, 2, 512}; `renderOffline` clamps every entry again against the host's limit.
    const auto clamp = [maxBlockFrames] (std::uint32_t length) { return std::clamp (length, 1u, maxBlockFrames); };

    return { clamp (maxBlockFrames), 1, clamp (maxBlockFrames / 2 + 3), 7, clamp (maxBlockFrames - 1),
             clamp (100), clamp (maxBlockFrames / 3), 2, clamp (maxBlockFrames) };
}

AudioSignal renderOffline (Lv2Host& host,
                           const AudioSignal& main,
                           const AudioSignal& sideChain,
                           std::span<const std::uint32_t> blockLengths)
{
    const auto numFrames = main.numFrames();
    // A side-chain signal given to a plug-in without side-chain inputs is ignored, and so is its
    // sample rate.
    const auto hasSideChain = ! sideChain.channels.empty() && host.numSideChainInputs() > 0;

    if (hasSideChain && sideChain.sampleRate != main.sampleRate)
        throw std::runtime_error ("the side-chain signal's sample rate differs from the main signal's");

    // The side-chain, padded with silence to the main signal's length.
    AudioSignal paddedSideChain;

    if (hasSideChain)
    {
        paddedSideChain = sideChain;

        for (auto& channel : paddedSideChain.channels)
            channel.resize (std::max (numFrames, channel.size()), 0.0f);

        // The returned pointers are discarded; the call only makes a side-chain channel-count
        // mismatch throw before the first block.
        static_cast<void> (inputPointers (paddedSideChain, host.numSideChainInputs(), 0, "side-chain"));
    }

    if (host.numMainInputs() > 0)
        static_cast<void> (inputPointers (main, host.numMainInputs(), 0, "main"));

    AudioSignal output;
    output.sampleRate = main.sampleRate;
    // One zeroed channel per main output, each exactly as long as the main signal.
    output.channels.assign (host.numMainOutputs(), std::vector<float> (numFrames));

    std::size_t frame = 0;

    // `block` only indexes the length cycle; the loop ends once `frame` reaches `numFrames`, so an
    // empty main signal runs no block.
    for (std::size_t block = 0; frame < numFrames; ++block)
    {
        const auto wanted = blockLengths.empty() ? host.maxBlockFrames()
                                                 : std::clamp (blockLengths[block % blockLengths.size()], 1u, host.maxBlockFrames());
        // The last block is cut to what remains. For example, 1000 frames with full blocks of 512
        // run as 512 then 488.
        const auto length = static_cast<std::uint32_t> (std::min<std::size_t> (wanted, numFrames - frame));

        // The pointers are rebuilt each block because they carry the current frame offset.
        const auto mainIn = host.numMainInputs() > 0 ? inputPointers (main, host.numMainInputs(), frame, "main")
                                                     : std::vector<const float*>();
        const auto sideChainIn = hasSideChain ? inputPointers (paddedSideChain, host.numSideChainInputs(), frame, "side-chain")
                                              : std::vector<const float*>();
        std::vector<float*> out;

        for (auto& channel : output.channels)
            out.push_back (channel.data() + frame);

        host.process (mainIn, sideChainIn, out, length);
        frame += length;
    }

    return output;
}
