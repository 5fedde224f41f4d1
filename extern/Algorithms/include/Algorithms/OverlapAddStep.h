#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"
#include "Algorithms/ConditionCheck.h"
#include "Algorithms/Vector.h"
#include "Algorithms/VectorOperations.h"
#include "Algorithms/VectorView.h"

#include <cstddef>

/// Resynthesis of a hop-based process: applies the synthesis window to each processed frame,
/// overlap-adds it and returns the oldest hop, divided by the running sum of the analysis x
/// synthesis window products that have actually overlapped there. Because the divisor counts only
/// the frames summed so far, the first hops after preparation are normalised correctly and need no
/// fade-in; in steady state an analysis-windowed frame passed through unchanged comes back exactly.
///
/// Units: blockSize (frame length N) and hopSize (H) in samples per channel; windows are N gains.
/// Ownership: owns its scratch frame, accumulator, window sum and both window products.
/// Threads: one thread at a time; prepare, process and release must not overlap.
/// Real-time: `process` allocates nothing and takes no lock; `prepare` allocates.
/// Failures: `process` throws std::runtime_error ("Cannot process, condition violated: ...")
/// for blocks of the wrong dimensions, before anything changes.
template <typename SampleType>
class OverlapAddStep
{
public:
    /// Fills a whole vector with a window (such as `hannWindow`).
    using WindowFunction = void (*) (halvex::VectorView<SampleType> window);

    /// Sizes every buffer for blockSize samples, computes the window product and the synthesis
    /// window, and zeroes the accumulator and the window sum, so output starts from silence.
    /// Pre: hopSize <= blockSize; both window functions non-null. For the division to stay
    /// finite, every element of analysis x synthesis window must be non-zero wherever a hop is
    /// read out (windows without zero elements, such as `hannWindow`, guarantee it).
    /// Throws std::bad_alloc, after which `process` refuses every block that has channels.
    void prepare (std::size_t newBlockSize,
                  std::size_t newHopSize,
                  std::size_t newNumChannels,
                  WindowFunction analysisWindow,
                  WindowFunction synthesisWindowFunction)
    {
        // Should an allocation fail, no size is described that the buffers do not hold.
        blockSize = 0;
        hopSize = 0;
        numChannels = 0;

        scratch.resize (newNumChannels, newBlockSize);
        accumulator.resize (newNumChannels, newBlockSize);
        windowSum.resize (newBlockSize);
        windowProduct.resize (newBlockSize);
        synthesisWindow.resize (newBlockSize);

        halvex::clear (accumulator.storage);
        halvex::clear (windowSum);

        synthesisWindowFunction (synthesisWindow);
        analysisWindow (windowProduct);
        halvex::multiply (windowProduct, synthesisWindow);

        blockSize = newBlockSize;
        hopSize = newHopSize;
        numChannels = newNumChannels;
    }

    /// Adds one processed frame (numChannels x blockSize) into the overlap and writes the oldest
    /// hop (numChannels x hopSize) to `outputHop`. The window sum advances once per call, for all
    /// channels together.
    /// Pre: the dimensions above, else this throws and changes nothing.
    void process (halvex::AudioBlockView<SampleType const> inputBlock, halvex::AudioBlockView<SampleType> outputHop)
    {
        HALVEX_CHECK_CONDITION ("Cannot process", inputBlock.hasDimensions (numChannels, blockSize), 65);
        HALVEX_CHECK_CONDITION ("Cannot process", outputHop.hasDimensions (numChannels, hopSize), 66);

        halvex::add (windowSum, windowProduct);

        const halvex::VectorView<SampleType const> hopWindowSum { windowSum.data, hopSize };

        for (std::size_t channel = 0; channel < numChannels; ++channel)
        {
            const auto windowed = scratch.getChannel (channel);
            const auto sums = accumulator.getChannel (channel);
            const auto hop = outputHop.getChannel (channel);

            halvex::copy (windowed, inputBlock.getChannel (channel));
            halvex::multiply (windowed, synthesisWindow);
            halvex::add (sums, windowed);
            halvex::copy (hop, { sums.data, hopSize });
            halvex::divide (hop, hopWindowSum);
            halvex::shiftLeft (sums, hopSize);
        }

        halvex::shiftLeft (windowSum, hopSize);
    }

    /// Zeroes the accumulator and the window sum, as `prepare` leaves them, without allocating:
    /// output restarts from silence, the first hops normalised by the sums actually overlapped.
    /// The windows stay.
    void reset() noexcept
    {
        halvex::clear (accumulator.storage);
        halvex::clear (windowSum);
    }

    /// Frees the scratch frame and the accumulator. The windows, the window sum and the sizes
    /// stay, but no channel is left, so `process` refuses every block that has channels until
    /// the next `prepare`.
    void release()
    {
        scratch.resize (0, 0);
        accumulator.resize (0, 0);
        numChannels = 0;
    }

    [[nodiscard]] std::size_t getBlockSize() const noexcept { return blockSize; }
    [[nodiscard]] std::size_t getHopSize() const noexcept { return hopSize; }
    [[nodiscard]] std::size_t getNumChannels() const noexcept { return numChannels; }

private:
    std::size_t blockSize = 0;
    std::size_t hopSize = 0;
    std::size_t numChannels = 0;

    /// One synthesis-windowed frame.
    halvex::AudioBlock<SampleType> scratch;

    /// Overlap-add sums, aligned with windowSum: element 0 is the oldest sample still open.
    halvex::AudioBlock<SampleType> accumulator;

    /// Running sum of the window products that overlap each accumulator element.
    halvex::Vector<SampleType> windowSum;

    /// Analysis window x synthesis window, element by element.
    halvex::Vector<SampleType> windowProduct;

    halvex::Vector<SampleType> synthesisWindow;
};
