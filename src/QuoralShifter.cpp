#include "QuoralShifter.h"

#include "Algorithms/ConditionCheck.h"
#include "Algorithms/VectorOperations.h"

#include <cstring>

namespace
{
using Spectra = halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout>;

std::size_t frameSizeFor (double sampleRate) noexcept
{
    if (sampleRate > 128000.0)
        return 4096;

    if (sampleRate < 64000.0)
        return 1024;

    return 2048;
}

// Channels [first, first + count) of a block, as a block of their own.
template <typename Sample>
halvex::AudioBlockView<Sample> channelRange (halvex::AudioBlockView<Sample> block, std::size_t first, std::size_t count) noexcept
{
    return { { block.channels.data + first, count }, block.numSamples, block.offset };
}

Spectra channelRange (Spectra spectra, std::size_t first, std::size_t count) noexcept
{
    return { { spectra.channels.data + first, count }, spectra.numBins, spectra.imagOffset, spectra.offset };
}

/// True when the two hold the same bits.
bool sameSamples (halvex::VectorView<float> first, halvex::VectorView<float> second) noexcept
{
    return first.size == second.size && std::memcmp (first.data, second.data, first.size * sizeof (float)) == 0;
}

void clearSpectra (Spectra spectra) noexcept
{
    for (std::size_t channel = 0; channel < spectra.getNumChannels(); ++channel)
        halvex::clear (spectra.getChannel (channel));
}
} // namespace

SpectralShifter::SpectralShifter() = default;
SpectralShifter::~SpectralShifter() = default;

void SpectralShifter::prepare (std::uint64_t maximumBlockSize, double sampleRate)
{
    const std::size_t frameSize = frameSizeFor (sampleRate);
    const std::size_t hopSize = frameSize / 4;

    core.prepare ({ static_cast<float> (sampleRate), frameSize, numMainChannels });

    fft.prepare ({ frameSize, rectangularWindow, 1, Fft::Normalisation::none });
    const std::size_t numBins = fft.getNumFftBins();

    // The core never writes the side channels of its output, yet the full-work path resynthesises
    // them: they must hold zeros, not whatever the allocation held (garbage, NaNs, denormals).
    inputSpectrum.resize (numChannels, numBins);
    outputSpectrum.resize (numChannels, numBins);
    clearSpectra (inputSpectrum);
    clearSpectra (outputSpectrum);

    // Output channels 2 and 3 are zeros unless the full-work reference resynthesises them (from
    // spectra that are zeros too): by default nothing overlap-adds there.
    numResynthesisedChannels = doesFullWork ? numChannels : numMainChannels;

    hopping.prepare (frameSize, hopSize, numChannels);
    overlapAdd.prepare (frameSize, hopSize, numResynthesisedChannels, hannWindow, hannWindow);

    windowedFrame.resize (numChannels, frameSize);
    resynthesisedFrame.resize (numResynthesisedChannels, frameSize);

    analysisWindow.resize (frameSize);
    hannWindow (analysisWindow);

    pushWrapper.prepare (maximumBlockSize);

    startUpHopsToSilence = numStartUpHops();
}

void SpectralShifter::reset() noexcept
{
    hopping.reset();
    overlapAdd.reset();
    pushWrapper.reset();

    // Nothing reads a spectrum before the hop that writes it, but the full-work path resynthesises
    // the side channels, which must hold what prepare() left there.
    clearSpectra (inputSpectrum);
    clearSpectra (outputSpectrum);

    startUpHopsToSilence = numStartUpHops();
}

std::size_t SpectralShifter::numStartUpHops() const noexcept
{
    // Every hop of the first frame but its last is normalised by a partial window sum.
    const std::size_t hopSize = hopping.getHopSize();
    return hopSize == 0 ? 0 : hopping.getBlockSize() / hopSize - 1;
}

void SpectralShifter::process (halvex::AudioBlockView<float const> input, halvex::AudioBlockView<float> output)
{
    HALVEX_CHECK_CONDITION ("Cannot process", input.getNumChannels() == (numMainChannels + numSideChannels), 57);
    HALVEX_CHECK_CONDITION ("Cannot process", output.getNumChannels() == (numMainChannels + numSideChannels), 58);

    // Rejected resolutions and split frequencies leave the core's previous value in force.
    core.setGateThreshold (parameters.gateThreshold);
    core.setLowShift (parameters.lowShift);
    core.setLowGain (parameters.lowGain);
    core.setLowBandOff (parameters.lowBandOff);
    core.setHighShift (parameters.highShift);
    core.setHighGain (parameters.highGain);
    core.setHighBandOff (parameters.highBandOff);
    core.setResolution (parameters.resolution);
    core.setSplitFrequency (parameters.splitFrequency);
    core.setWet (parameters.wet);
    core.setCarrierEnabled (parameters.carrierEnabled);

    pushWrapper.process (input, output);
}

void SpectralShifter::processHop (halvex::AudioBlockView<float const> inputHop, halvex::AudioBlockView<float> outputHop)
{
    // The Hopping stage keeps every channel's history, the carrier's included, so that switching
    // the carrier on finds a complete frame.
    hopping.process (inputHop, windowedFrame);

    // The record cannot change during process(), so this is the setting the core runs with.
    const std::size_t numAnalysedChannels = doesFullWork || parameters.carrierEnabled ? numChannels : numMainChannels;

    // The noise carrier, and a mono sidechain, fill both carrier channels alike: the second one's
    // spectrum is then the first one's, transformed once.
    const bool carriersAlike = numAnalysedChannels == numChannels && sameSamples (windowedFrame.getChannel (numChannels - 2), windowedFrame.getChannel (numChannels - 1));
    const std::size_t numTransformed = carriersAlike ? numChannels - 1 : numAnalysedChannels;

    for (std::size_t channel = 0; channel < numTransformed; ++channel)
        halvex::multiply (windowedFrame.getChannel (channel), analysisWindow);

    fft.forward (channelRange<float> (windowedFrame, 0, numTransformed), channelRange (inputSpectrum, 0, numTransformed));

    if (carriersAlike)
        halvex::copy (inputSpectrum.getChannel (numChannels - 1), inputSpectrum.getChannel (numChannels - 2));

    core.process (inputSpectrum, outputSpectrum);

    fft.inverse (channelRange (outputSpectrum, 0, numResynthesisedChannels), resynthesisedFrame);
    overlapAdd.process (resynthesisedFrame, channelRange (outputHop, 0, numResynthesisedChannels));

    // Input the arithmetic cannot hold (samples that are not numbers, or so large that the
    // transforms overflow) turns whole frames into values that are not numbers. They leave as
    // silence instead of reaching the host; the damage is gone from the overlap-add one frame
    // after it has left the analysis frame.
    for (std::size_t channel = 0; channel < numResynthesisedChannels; ++channel)
        halvex::replaceNonFinite (outputHop.getChannel (channel));

    // What the overlap-add of zero frames would give.
    for (std::size_t channel = numResynthesisedChannels; channel < outputHop.getNumChannels(); ++channel)
        halvex::clear (outputHop.getChannel (channel));

    // Until a whole frame has passed, the overlap-add divides by a sum of fewer window products
    // than steady state; near a frame's edge that sum is tiny, and dividing processed (no longer
    // window-shaped) frames by it turns the zero history into a loud transient. Those hops are
    // the silence that the start of the output stands for.
    if (startUpHopsToSilence > 0)
    {
        --startUpHopsToSilence;

        for (std::size_t channel = 0; channel < outputHop.getNumChannels(); ++channel)
            halvex::clear (outputHop.getChannel (channel));
    }
}

std::uint64_t SpectralShifter::getLatencySamples() const
{
    return pushWrapper.getLatency();
}

void SpectralShifter::release()
{
    pushWrapper.release();
    hopping.release();
    fft.reset();
    inputSpectrum.resize (0, 0);
    outputSpectrum.resize (0, 0);
    overlapAdd.release();
    windowedFrame.resize (0, 0);
    resynthesisedFrame.resize (0, 0);
}

SpectralEnvelopeEstimation::PassCounts SpectralShifter::getEnvelopePassCounts() const noexcept
{
    return core.getEnvelopeEstimation().getPassCounts();
}

void SpectralShifter::resetEnvelopePassCounts() noexcept
{
    core.resetPassCounts();
}

int SpectralShifter::getEnvelopeMaxPasses() const noexcept
{
    return core.getEnvelopeEstimation().getMaxPasses();
}

BlockSize SpectralShifter::wrappedInputBlockSize() const noexcept
{
    return { hopping.getHopSize(), hopping.getHopSize() };
}

BlockSize SpectralShifter::wrappedOutputBlockSize() const noexcept
{
    return { overlapAdd.getHopSize(), overlapAdd.getHopSize() };
}

std::uint64_t SpectralShifter::wrappedLatency() const noexcept
{
    // The output hop of a frame is its oldest hop.
    return hopping.getBlockSize() - hopping.getHopSize();
}
