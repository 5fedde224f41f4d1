#include "SpectrumAnalyser.h"

#include "Algorithms/VectorOperations.h"

#include <algorithm>

namespace
{

/// Whole 2048-sample frame periods in half a second: the averaging then forgets at about the same
/// speed at every sample rate. Rates that are no positive number count none; absurdly high ones
/// are capped, so the conversion stays defined.
std::uint32_t framesInHalfSecondAt (double sampleRate) noexcept
{
    const auto frames = 0.5 * sampleRate / static_cast<double> (SpectrumAnalyser::samplesPerFrame);

    if (! (frames >= 1.0))
        return 0;

    return static_cast<std::uint32_t> (std::min (frames, 1.0e6));
}

} // namespace

//==============================================================================
SpectrumAnalyser::FrameFifo::FrameFifo()
{
    stagingFrame.resize (frameSize);
}

void SpectrumAnalyser::FrameFifo::prepare()
{
    for (auto& slot : slots)
        slot.resize (frameSize);
}

bool SpectrumAnalyser::FrameFifo::push (halvex::VectorView<float const> frameValues) noexcept
{
    halvex::copy (stagingFrame, frameValues);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    indices.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 0)
        return false;

    halvex::copy (slots[static_cast<std::size_t> (start1)], stagingFrame);
    indices.finishedWrite (1);
    return true;
}

bool SpectrumAnalyser::FrameFifo::pop (halvex::Vector<float>& frame)
{
    if (! (frame.owns && frame.size == frameSize))
    {
        frame.resize (frameSize);
        halvex::clear (frame);
    }

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    indices.prepareToRead (1, start1, size1, start2, size2);

    if (size1 == 0)
        return false;

    halvex::copy (frame, slots[static_cast<std::size_t> (start1)]);
    indices.finishedRead (1);
    return true;
}

//==============================================================================
SpectrumAnalyser::SpectrumAnalyser()
{
    fft.prepare ({ fftSize, rectangularWindow, 1, Fft::Normalisation::none });
    spectrum.resize (1, fft.getNumFftBins());
}

void SpectrumAnalyser::prepare (float sampleRate, int maximumBlockSize, int numChannels)
{
    fifo.prepare();

    halvex::clear (history());
    historyWriteIndex = 0;
    halvex::clear ({ transformBuffer.getWritePointer (0), historySize });
    halvex::clear ({ average.getWritePointer (0), frameSize });

    const auto rate = static_cast<double> (sampleRate);
    prepared = PreparedSettings { rate,
                                  static_cast<std::uint32_t> (std::max (maximumBlockSize, 0)),
                                  static_cast<std::uint32_t> (std::max (numChannels, 0)) };

    framesInHalfSecond = framesInHalfSecondAt (rate);
    newFrameWeight = 1.0f / static_cast<float> (framesInHalfSecond + 1);

    publishedSampleRate.store (rate, std::memory_order_release);
}

double SpectrumAnalyser::getSampleRate() const noexcept
{
    return publishedSampleRate.load (std::memory_order_acquire);
}

void SpectrumAnalyser::forgetSampleRate() noexcept
{
    publishedSampleRate.store (0.0, std::memory_order_release);
}

void SpectrumAnalyser::process (const halvex::AudioBlockView<float>& block) noexcept
{
    if (! prepared.has_value() || block.getNumChannels() == 0)
        return;

    const auto numSamples = block.getNumSamples();
    auto framesComputed = false;
    std::size_t position = 0;

    // At least one pass, so that an empty block is one empty chunk like any other.
    do
    {
        const auto length = std::min (historySize, numSamples - position);
        takeInChunk (block, position, length);
        position += length;
        samplesSinceFrame += static_cast<std::uint32_t> (length);

        if (samplesSinceFrame >= samplesPerFrame)
        {
            // Not carried over: a frame follows each chunk that brings the count to 2048 or more.
            samplesSinceFrame = 0;
            computeFrame();
            framesComputed = true;
        }
    } while (position < numSamples);

    if (framesComputed)
        fifo.push ({ average.getReadPointer (0), frameSize });
}

bool SpectrumAnalyser::pop (halvex::Vector<float>& frame)
{
    return fifo.pop (frame);
}

void SpectrumAnalyser::takeInChunk (const halvex::AudioBlockView<float>& block, std::size_t start, std::size_t length) noexcept
{
    // The history is a ring (oldest sample at `historyWriteIndex`), so taking in a short block
    // writes only the block instead of moving the whole 8192-sample history.
    const auto ring = history();
    const auto firstRun = std::min (length, historySize - historyWriteIndex);
    const auto numChannels = block.getNumChannels();

    const auto takeIn = [&] (halvex::VectorView<float> target, std::size_t offsetInChunk)
    {
        const auto chunkOf = [&] (std::size_t channel)
        {
            return halvex::VectorView<float const> { block.getChannel (channel).data + start + offsetInChunk, target.size };
        };

        halvex::copy (target, chunkOf (0));

        if (numChannels < 2)
            return;

        for (std::size_t channel = 1; channel < numChannels; ++channel)
            halvex::add (target, chunkOf (channel));

        halvex::multiply (target, 1.0f / static_cast<float> (numChannels));
    };

    takeIn ({ ring.data + historyWriteIndex, firstRun }, 0);
    takeIn ({ ring.data, length - firstRun }, firstRun);

    historyWriteIndex = (historyWriteIndex + length) % historySize;
}

void SpectrumAnalyser::computeFrame() noexcept
{
    auto* values = transformBuffer.getWritePointer (0);

    // Only the older half of the history is transformed, from the ring's oldest sample on.
    const auto ring = history();
    const auto firstRun = std::min (fftSize, historySize - historyWriteIndex);
    halvex::copy ({ values, firstRun }, { ring.data + historyWriteIndex, firstRun });
    halvex::copy ({ values + firstRun, fftSize - firstRun }, { ring.data, fftSize - firstRun });

    float* const channels[] { values };
    fft.forward ({ { channels, 1 }, fftSize }, spectrum);

    // In double precision, as std::hypot would give them: damaged input must not overflow into
    // infinite magnitudes on the display.
    constexpr std::size_t numBins = fftSize / 2 + 1;
    halvex::preciseMagnitude (spectrum.getChannel (0), { values, numBins });

    const halvex::VectorView<float> magnitudes { values, numBins };
    halvex::multiply (magnitudes, 1.0f / static_cast<float> (fftSize));

    // The spectrum of real samples is symmetric, and the average of symmetric frames stays so:
    // only the lower half is averaged, and the upper half mirrors it (the very values averaging
    // the mirrored magnitudes would give). Value 4096 has no magnitude and stays 0.
    float* const averaged = average.getWritePointer (0);
    const halvex::VectorView<float> lowerHalf { averaged, numBins };
    halvex::multiply (lowerHalf, static_cast<float> (framesInHalfSecond));
    halvex::add (lowerHalf, magnitudes);
    halvex::multiply (lowerHalf, newFrameWeight);

    for (std::size_t k = numBins; k < fftSize; ++k)
        averaged[k] = averaged[fftSize - k];

    averaged[fftSize] = 0.0f;
}

halvex::VectorView<float> SpectrumAnalyser::history() noexcept
{
    return { historyBuffer.getWritePointer (0), historySize };
}
