#include "Algorithms/SpectralShiftCore.h"

#include "Algorithms/VectorOperations.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
using Bins = halvex::ComplexVectorView<float, halvex::ComplexSplitLayout>;
using ConstBins = halvex::ComplexVectorView<float const, halvex::ComplexSplitLayout>;

// Added to every envelope before it divides, so that a zero envelope never divides.
constexpr float envelopeFloor = 1e-24f;

/// True when both parts of every bin have the same bits in the two.
bool sameBins (ConstBins first, ConstBins second) noexcept
{
    const auto bytes = first.size * sizeof (float);
    return std::memcmp (first.getReal(), second.getReal(), bytes) == 0 && std::memcmp (first.getImag(), second.getImag(), bytes) == 0;
}

void resizeZeroed (halvex::Vector<float>& vector, std::size_t numElements)
{
    vector.resize (numElements);
    halvex::clear (vector);
}

enum class BinTreatment
{
    gained,   ///< processed: times the band's gain, then times the warped envelope
    ungained, ///< processed without a gain
    unprocessed
};

/// The last steps of a frame for bins [first, end) of a channel, whose output holds the flattened
/// bins: a processed bin becomes flattened x gain x warped envelope, an unprocessed one the dry
/// bin, and the result is output x wet + dry x dryShare. One pass over the bins instead of one
/// per step; each element goes through the steps' products and sum in the same order, so the
/// values are the same.
template <BinTreatment treatment>
void finishPart (float* output, const float* dry, const float* envelope, std::size_t first, std::size_t end, float gain, float wet, float dryShare) noexcept
{
    for (std::size_t bin = first; bin < end; ++bin)
    {
        float value = dry[bin];

        if constexpr (treatment != BinTreatment::unprocessed)
        {
            value = output[bin];

            if constexpr (treatment == BinTreatment::gained)
                value *= gain;

            value *= envelope[bin];
        }

        output[bin] = value * wet + dry[bin] * dryShare;
    }
}

void finishBins (Bins output, ConstBins dry, const float* envelope, std::size_t first, std::size_t end, BinTreatment treatment, float gain, float wet, float dryShare) noexcept
{
    const auto finishBoth = [&] (auto finish)
    {
        finish (output.getReal(), dry.getReal(), envelope, first, end, gain, wet, dryShare);
        finish (output.getImag(), dry.getImag(), envelope, first, end, gain, wet, dryShare);
    };

    switch (treatment)
    {
        case BinTreatment::gained: finishBoth (finishPart<BinTreatment::gained>); break;
        case BinTreatment::ungained: finishBoth (finishPart<BinTreatment::ungained>); break;
        case BinTreatment::unprocessed: finishBoth (finishPart<BinTreatment::unprocessed>); break;
    }
}
} // namespace

void SpectralShiftCore::prepare (PrepareSpec settings)
{
    // The estimator checks the frame length first, so a length the transform refuses changes
    // nothing else here.
    const int estimatorFftSize = settings.fftSize <= static_cast<std::uint64_t> (INT_MAX) ? static_cast<int> (settings.fftSize) : 0;
    envelopeEstimation.prepare (estimatorFftSize, settings.sampleRate);

    const auto numBins = static_cast<std::size_t> (settings.fftSize / 2 + 1);
    magnitude.resize (numBins);
    resizeZeroed (inputEnvelope, numBins);
    resizeZeroed (shiftedEnvelope, numBins);
    resizeZeroed (carrierEnvelope, numBins);
    drySpectrum.resize (static_cast<std::size_t> (settings.numChannels), numBins);
    warpSources.resize (numBins - 1);

    sampleRate = settings.sampleRate;
    fftSize = settings.fftSize;
    numChannels = settings.numChannels;

    // A split bin set for a longer frame (or a higher rate) would otherwise reach past the bins.
    splitBin = std::min (splitBin, fftSize / 2);
    warpSourcesAreCurrent = false;
}

void SpectralShiftCore::process (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> input,
                                 halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> output) noexcept
{
    const auto half = static_cast<std::size_t> (fftSize / 2);
    const auto low = static_cast<std::size_t> (splitBin);
    const auto outputBins = output.getNumBins();

    if (! warpSourcesAreCurrent)
        computeWarpSources();

    for (std::size_t channel = 0; channel < drySpectrum.getNumChannels(); ++channel)
        halvex::copy (drySpectrum.getChannel (channel), input.getChannel (channel));

    // Whether the last carrier channel analysed let its carrier through; carrierEnvelope then
    // holds its (raised) envelope.
    bool lastCarrierGateOpen = false;

    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        const ConstBins inputBins = input.getChannel (channel);
        const Bins outputChannel = output.getChannel (channel);
        const Bins dryBins = drySpectrum.getChannel (channel);

        halvex::magnitude (inputBins, magnitude);
        envelopeEstimation.estimate (magnitude.data, inputEnvelope.data);

        if (carrierEnabled)
        {
            const ConstBins carrierBins = input.getChannel (numChannels + channel);

            // The noise carrier, and a mono sidechain, give every channel the same carrier: the
            // gate and the envelope of the previous one, computed from the very same bins, hold.
            const bool repeatsLastCarrier = channel > 0 && sameBins (carrierBins, input.getChannel (numChannels + channel - 1));

            if (! repeatsLastCarrier)
            {
                halvex::magnitude (carrierBins, magnitude);
                const float carrierPeak = halvex::maxValue (magnitude);
                lastCarrierGateOpen = carrierPeak > gateThreshold * static_cast<float> (half);

                if (lastCarrierGateOpen)
                {
                    envelopeEstimation.estimate (magnitude.data, carrierEnvelope.data);
                    halvex::add (carrierEnvelope, envelopeFloor);
                }
            }

            if (lastCarrierGateOpen)
            {
                halvex::copy (outputChannel, carrierBins);
                halvex::divide (outputChannel, carrierEnvelope);
            }
            else
            {
                // A carrier too quiet (or not a number) must not be whitened into loud noise.
                halvex::clear (outputChannel);
            }
        }
        else
        {
            halvex::copy (outputChannel, inputBins);
            // In place, so that the warp and the envelope view see the raised values too.
            halvex::add (inputEnvelope, envelopeFloor);
            halvex::divide (outputChannel, inputEnvelope);
        }

        warpEnvelope();

        // Band gains (not on the Nyquist bin), the warped envelope, the unprocessed bins of
        // switched-off bands (the Nyquist bin goes with the high band), and the wet and dry mix.
        const float dryShare = 1.0f - wet;
        const float* const envelope = shiftedEnvelope.data;
        finishBins (outputChannel, dryBins, envelope, 0, low, lowBandOff ? BinTreatment::unprocessed : BinTreatment::gained, lowGain, wet, dryShare);
        finishBins (outputChannel, dryBins, envelope, low, half, highBandOff ? BinTreatment::unprocessed : BinTreatment::gained, highGain, wet, dryShare);
        finishBins (outputChannel, dryBins, envelope, std::max (low, half), outputBins, highBandOff ? BinTreatment::unprocessed : BinTreatment::ungained, 1.0f, wet, dryShare);
    }
}

void SpectralShiftCore::computeWarpSources() noexcept
{
    const auto low = static_cast<std::size_t> (splitBin);
    const auto half = static_cast<std::size_t> (fftSize / 2);

    warpBands[0] = computeWarpBand (0, low, lowShift);
    warpBands[1] = computeWarpBand (low, std::max (low, half), highShift);
    warpSourcesAreCurrent = true;
}

SpectralShiftCore::WarpBand SpectralShiftCore::computeWarpBand (std::size_t firstBin, std::size_t endBin, float shiftSemitones) noexcept
{
    const float ratio = std::exp2 (shiftSemitones / 12.0f);
    const float sourceStep = 1.0f / ratio;
    const float half = static_cast<float> (fftSize / 2);

    // The source position never decreases from one bin to the next (the step is 0 or more, or
    // else not a number or infinite, when no bin has a source), so the bins that have a source
    // are the first ones of the band, and the rest get 0.
    WarpBand band { firstBin, firstBin, endBin };

    for (std::size_t bin = firstBin; bin < endBin; ++bin)
    {
        // Bin k reads the envelope at k / ratio, rounded half up. The position is compared
        // before it becomes an index: the source lies inside the frame exactly when the
        // truncated position does, and an extreme shift (an infinite or undefined position)
        // reads nothing instead of converting an unrepresentable float.
        const float sourcePosition = std::fma (static_cast<float> (bin), sourceStep, 0.5f);

        if (! (sourcePosition < half))
            break;

        warpSources.data[bin] = static_cast<std::uint32_t> (sourcePosition);
        band.readableEnd = bin + 1;
    }

    return band;
}

void SpectralShiftCore::warpEnvelope() noexcept
{
    const std::uint32_t* const sources = warpSources.data;
    const float* const source = inputEnvelope.data;
    float* const warped = shiftedEnvelope.data;

    for (const auto& band : warpBands)
    {
        for (std::size_t bin = band.begin; bin < band.readableEnd; ++bin)
            warped[bin] = source[sources[bin]];

        halvex::clear ({ warped + band.readableEnd, band.end - band.readableEnd });
    }
}

void SpectralShiftCore::changeSetting (float& setting, float value) noexcept
{
    // Compared as bits: a shift that is not a number must not count as changed on every block,
    // and one that is must not count as unchanged.
    if (std::bit_cast<std::uint32_t> (setting) != std::bit_cast<std::uint32_t> (value))
        warpSourcesAreCurrent = false;

    setting = value;
}

halvex::VectorView<float const> SpectralShiftCore::getInputEnvelope() const noexcept
{
    return inputEnvelope;
}

halvex::VectorView<float const> SpectralShiftCore::getShiftedEnvelope() const noexcept
{
    return shiftedEnvelope;
}

std::int32_t SpectralShiftCore::setSplitFrequency (float frequencyHz) noexcept
{
    if (frequencyHz == 0.0f || std::isnan (frequencyHz) || frequencyHz >= sampleRate / 2.0f)
        return rejected;

    const float firstBinPosition = std::ceil (frequencyHz / sampleRate * static_cast<float> (fftSize));
    const auto half = fftSize / 2;
    const auto previousSplitBin = splitBin;

    if (! (firstBinPosition > 0.0f))
        splitBin = 0;
    else if (firstBinPosition >= static_cast<float> (half))
        splitBin = half;
    else
        splitBin = static_cast<std::uint64_t> (firstBinPosition);

    if (splitBin != previousSplitBin)
        warpSourcesAreCurrent = false;

    return accepted;
}

std::int32_t SpectralShiftCore::setResolution (float resolutionHz) noexcept
{
    if (! (resolutionHz >= 0.0f) || resolutionHz >= sampleRate / 2.0f)
        return rejected;

    envelopeEstimation.setResolution (resolutionHz);
    return accepted;
}

std::int32_t SpectralShiftCore::setLowShift (float semitones) noexcept
{
    changeSetting (lowShift, semitones);
    return accepted;
}

std::int32_t SpectralShiftCore::setHighShift (float semitones) noexcept
{
    changeSetting (highShift, semitones);
    return accepted;
}
