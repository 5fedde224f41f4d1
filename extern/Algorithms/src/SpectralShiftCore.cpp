#include "Algorithms/SpectralShiftCore.h"

#include "Algorithms/VectorOperations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace
{
using Bins = halvex::ComplexVectorView<float, halvex::ComplexSplitLayout>;
using ConstBins = halvex::ComplexVectorView<float const, halvex::ComplexSplitLayout>;

// Added to every envelope before it divides, so that a zero envelope never divides.
constexpr float envelopeFloor = 1e-24f;

template <typename Value>
halvex::ComplexVectorView<Value, halvex::ComplexSplitLayout> binRange (halvex::ComplexVectorView<Value, halvex::ComplexSplitLayout> bins,
                                                                      std::size_t firstBin,
                                                                      std::size_t numBins) noexcept
{
    bins.offset += firstBin;
    bins.size = numBins;
    return bins;
}

// Both parts of source.size bins.
void copyBins (Bins destination, ConstBins source) noexcept
{
    halvex::copy ({ destination.getReal(), source.size }, { source.getReal(), source.size });
    halvex::copy ({ destination.getImag(), source.size }, { source.getImag(), source.size });
}

void clearBins (Bins bins) noexcept
{
    halvex::clear ({ bins.getReal(), bins.size });
    halvex::clear ({ bins.getImag(), bins.size });
}

void resizeZeroed (halvex::Vector<float>& vector, std::size_t numElements)
{
    vector.resize (numElements);
    halvex::clear (vector);
}
} // namespace

void SpectralShiftCore::prepare (PrepareSpec spec)
{
    // The estimator checks the frame length first, so a length the transform refuses changes
    // nothing else here.
    const int estimatorFftSize = spec.fftSize <= static_cast<std::uint64_t> (INT_MAX) ? static_cast<int> (spec.fftSize) : 0;
    envelopeEstimation.prepare (estimatorFftSize, spec.sampleRate);

    const auto numBins = static_cast<std::size_t> (spec.fftSize / 2 + 1);
    magnitude.resize (numBins);
    resizeZeroed (inputEnvelope, numBins);
    resizeZeroed (shiftedEnvelope, numBins);
    resizeZeroed (carrierEnvelope, numBins);
    drySpectrum.resize (static_cast<std::size_t> (spec.numChannels), numBins);

    sampleRate = spec.sampleRate;
    fftSize = spec.fftSize;
    numChannels = spec.numChannels;

    // A split bin set for a longer frame (or a higher rate) would otherwise reach past the bins.
    limitSplitBinToFrame();
}

void SpectralShiftCore::limitSplitBinToFrame() noexcept
{
    splitBin = std::min (splitBin, fftSize / 2);
}

void SpectralShiftCore::process (halvex::ComplexAudioBlockView<float const, halvex::ComplexSplitLayout> input,
                                 halvex::ComplexAudioBlockView<float, halvex::ComplexSplitLayout> output) noexcept
{
    const auto half = static_cast<std::size_t> (fftSize / 2);
    const auto low = static_cast<std::size_t> (splitBin);
    const auto outputBins = output.getNumBins();

    for (std::size_t channel = 0; channel < drySpectrum.getNumChannels(); ++channel)
        copyBins (drySpectrum.getChannel (channel), input.getChannel (channel));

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
            halvex::magnitude (carrierBins, magnitude);
            const float carrierPeak = halvex::maxValue (magnitude);

            if (carrierPeak > gateThreshold * static_cast<float> (half))
            {
                copyBins (outputChannel, carrierBins);
                envelopeEstimation.estimate (magnitude.data, carrierEnvelope.data);
                halvex::add (carrierEnvelope, envelopeFloor);
                halvex::divide (outputChannel, carrierEnvelope);
            }
            else
            {
                // A carrier too quiet (or not a number) must not be whitened into loud noise.
                clearBins (outputChannel);
            }
        }
        else
        {
            copyBins (outputChannel, inputBins);
            // In place, so that the warp and the envelope view see the raised values too.
            halvex::add (inputEnvelope, envelopeFloor);
            halvex::divide (outputChannel, inputEnvelope);
        }

        warpEnvelope (0, low, lowShift);

        if (low < half)
            warpEnvelope (low, half, highShift);

        halvex::multiply (binRange (outputChannel, 0, low), lowGain);
        halvex::multiply (binRange (outputChannel, low, half - low), highGain);
        halvex::multiply (outputChannel, shiftedEnvelope);

        if (lowBandOff && low != 0)
            copyBins (binRange (outputChannel, 0, low), binRange (dryBins, 0, low));

        if (highBandOff && outputBins != low)
            copyBins (binRange (outputChannel, low, outputBins - low), binRange (dryBins, low, outputBins - low));

        halvex::multiply (outputChannel, wet);
        halvex::multiply (dryBins, 1.0f - wet);
        halvex::add (outputChannel, dryBins);
    }
}

void SpectralShiftCore::warpEnvelope (std::uint64_t firstBin, std::uint64_t endBin, float shiftSemitones) noexcept
{
    const float ratio = std::exp2 (shiftSemitones / 12.0f);
    const float sourceStep = 1.0f / ratio;
    const float half = static_cast<float> (fftSize / 2);

    const float* const source = inputEnvelope.data;
    float* const warped = shiftedEnvelope.data;

    for (auto bin = static_cast<std::size_t> (firstBin); bin < endBin; ++bin)
    {
        // Bin k reads the envelope at k / ratio, rounded half up. The position is compared
        // before it becomes an index: the source lies inside the frame exactly when the
        // truncated position does, and an extreme shift (an infinite or undefined position)
        // reads nothing instead of converting an unrepresentable float.
        const float sourcePosition = std::fma (static_cast<float> (bin), sourceStep, 0.5f);
        warped[bin] = sourcePosition < half ? source[static_cast<std::size_t> (sourcePosition)] : 0.0f;
    }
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

    if (! (firstBinPosition > 0.0f))
        splitBin = 0;
    else if (firstBinPosition >= static_cast<float> (half))
        splitBin = half;
    else
        splitBin = static_cast<std::uint64_t> (firstBinPosition);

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
    lowShift = semitones;
    return accepted;
}

std::int32_t SpectralShiftCore::setHighShift (float semitones) noexcept
{
    highShift = semitones;
    return accepted;
}

void SpectralShiftCore::setLowGain (float gain) noexcept
{
    lowGain = gain;
}

void SpectralShiftCore::setHighGain (float gain) noexcept
{
    highGain = gain;
}

void SpectralShiftCore::setLowBandOff (bool isOff) noexcept
{
    lowBandOff = isOff;
}

void SpectralShiftCore::setHighBandOff (bool isOff) noexcept
{
    highBandOff = isOff;
}

void SpectralShiftCore::setWet (float wetAmount) noexcept
{
    wet = wetAmount;
}

void SpectralShiftCore::setCarrierEnabled (bool isEnabled) noexcept
{
    carrierEnabled = isEnabled;
}

void SpectralShiftCore::setGateThreshold (float threshold) noexcept
{
    gateThreshold = threshold;
}
