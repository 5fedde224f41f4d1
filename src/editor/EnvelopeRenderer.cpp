#include "EnvelopeRenderer.h"

#include "Palette.h"
#include "Processor.h"
#include "SpectrumAnalyser.h"

#include "Algorithms/VectorOperations.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

constexpr float silenceDecibels = -100.0f;
constexpr juce::uint8 differenceAreaAlpha = 0x33;

/// A curve is a line one pixel wide, as JUCE draws a single line: flat ends, and bevelled
/// joints, which fill the notch that two separate segments leave on the outside of a bend.
const juce::PathStrokeType curveStroke { 1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt };

/// Pixels closer than this to the previous point of a curve are skipped: the 4097 values crowd
/// together at high frequencies on the logarithmic axis, and one segment per pixel column is
/// all that shows.
constexpr float pointSpacingPixels = 1.0f;

void holdOneFrame (halvex::Vector<float>& spectrum)
{
    if (spectrum.owns && spectrum.size == SpectrumAnalyser::frameSize)
        return;

    spectrum.resize (SpectrumAnalyser::frameSize);
    halvex::clear (spectrum);
}

/// Silences the values of `spectrum` that are not finite numbers (NaN input audio gives NaN
/// magnitudes): they have no level to draw, and everything downstream, the peak level included,
/// may then rely on finite values.
void silenceNonFiniteValues (halvex::Vector<float>& spectrum) noexcept
{
    for (std::size_t i = 0; i < spectrum.size; ++i)
        if (! std::isfinite (spectrum.data[i]))
            spectrum.data[i] = 0.0f;
}

/// The peak of a frame just popped into `spectrum`, or `previousLevel` decayed by a pass when
/// none was queued.
float levelAfterPop (bool popped, halvex::Vector<float>& spectrum, float previousLevel) noexcept
{
    if (! popped)
        return previousLevel * EnvelopeRenderer::levelDecayPerPass;

    silenceNonFiniteValues (spectrum);
    return halvex::peakMagnitude (spectrum);
}

/// The spectrum at the fractional index `position`, linear between neighbours; an index at or
/// beyond the end reads 0.
float valueAt (halvex::VectorView<const float> spectrum, float position) noexcept
{
    const auto index = static_cast<std::size_t> (std::max (0.0f, std::floor (position)));
    const auto fraction = position - static_cast<float> (index);
    const auto at = [&spectrum] (std::size_t i) { return i < spectrum.size ? spectrum.data[i] : 0.0f; };
    return at (index) + fraction * (at (index + 1) - at (index));
}

} // namespace

//==============================================================================
class EnvelopeRenderer::ProcessorFrames final : public FrameSource
{
public:
    explicit ProcessorFrames (Processor& processorToRead) : processor (processorToRead) {}

    bool popInputFrame (halvex::Vector<float>& frame) override { return processor.inputAnalyser.pop (frame); }
    bool popOutputFrame (halvex::Vector<float>& frame) override { return processor.outputAnalyser.pop (frame); }
    double getSampleRate() override { return processor.inputAnalyser.getSampleRate(); }

private:
    Processor& processor;
};

/// A monotonic millisecond count, so that a clock set back never stretches a pause; the pause
/// ends at once when the renderer stops, so closing the window does not wait for it.
class EnvelopeRenderer::SteadyClock final : public Clock
{
public:
    explicit SteadyClock (juce::WaitableEvent& stopSignalToWaitOn) : stopSignal (stopSignalToWaitOn) {}

    std::int64_t nowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

    void pause (int milliseconds) override { stopSignal.wait (milliseconds); }

private:
    juce::WaitableEvent& stopSignal;
};

//==============================================================================
EnvelopeRenderer::EnvelopeRenderer (Processor& processor, ImageCallback imageCallbackToUse)
    : ownFrames (std::make_unique<ProcessorFrames> (processor)),
      ownClock (std::make_unique<SteadyClock> (stopSignal)),
      frames (*ownFrames),
      clock (*ownClock),
      imageCallback (std::move (imageCallbackToUse))
{
    startJob();
}

EnvelopeRenderer::EnvelopeRenderer (FrameSource& framesToRender, Clock& clockToUse, ImageCallback imageCallbackToUse)
    : frames (framesToRender),
      clock (clockToUse),
      imageCallback (std::move (imageCallbackToUse))
{
}

EnvelopeRenderer::~EnvelopeRenderer()
{
    stopJob();
}

void EnvelopeRenderer::startJob()
{
    jassert (! jobStarted);
    jobStarted = true;
    threadPool.addJob (std::function<juce::ThreadPoolJob::JobStatus()> ([this] { return renderPass(); }));
}

void EnvelopeRenderer::stopJob()
{
    stopRequested.store (true);
    stopSignal.signal();

    // A pass cannot be cut short while it draws, and the job ends with the pass it is in. The
    // wait ends: a pass's work is bounded by the image's size, whatever values it is given.
    // (Giving up instead would leave the pass drawing with members about to be destroyed.)
    while (! threadPool.removeAllJobs (true, 100))
        juce::Thread::sleep (100);
}

void EnvelopeRenderer::setGeometry (const ViewGeometry& newGeometry)
{
    const juce::ScopedLock sl (lock);
    geometry = newGeometry;
}

ViewGeometry EnvelopeRenderer::getGeometry() const
{
    const juce::ScopedLock sl (lock);
    return geometry;
}

void EnvelopeRenderer::setLayerSettings (Layer layer, LayerSettings settings)
{
    const juce::ScopedLock sl (lock);
    layerSettings (layer) = settings;
}

EnvelopeRenderer::LayerSettings EnvelopeRenderer::getLayerSettings (Layer layer) const
{
    const juce::ScopedLock sl (lock);
    return const_cast<EnvelopeRenderer*> (this)->layerSettings (layer);
}

EnvelopeRenderer::LayerSettings& EnvelopeRenderer::layerSettings (Layer layer) noexcept
{
    switch (layer)
    {
        case Layer::input:
            return inputLayer;
        case Layer::output:
            return outputLayer;
        case Layer::difference:
            break;
    }

    return differenceLayer;
}

//==============================================================================
juce::ThreadPoolJob::JobStatus EnvelopeRenderer::renderPass()
{
    if (stopRequested.load())
        return juce::ThreadPoolJob::jobHasFinished;

    const auto passStart = clock.nowMs();

    // One consistent geometry for the whole pass: the view may be resized meanwhile, and an
    // image sized by one geometry must not be drawn with another.
    // The layer settings too, so the drawing below runs without the lock that the message
    // thread takes to change them.
    {
        const juce::ScopedLock sl (lock);
        passGeometry = geometry;
        passInputLayer = inputLayer;
        passOutputLayer = outputLayer;
        passDifferenceLayer = differenceLayer;
    }

    // A rate that is not a finite number above 0 counts as unknown, which draws no curve.
    const auto sampleRate = frames.getSampleRate();
    passSampleRate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    passSplitFrequency = splitFrequency.load (std::memory_order_relaxed);

    holdOneFrame (inputSpectrum);
    holdOneFrame (outputSpectrum);
    inputLevel = levelAfterPop (frames.popInputFrame (inputSpectrum), inputSpectrum, inputLevel);
    outputLevel = levelAfterPop (frames.popOutputFrame (outputSpectrum), outputSpectrum, outputLevel);

    if (passGeometry.pixelWidth > 0 && passGeometry.pixelHeight > 0)
    {
        if (! image.isValid() || image.getWidth() != passGeometry.pixelWidth || image.getHeight() != passGeometry.pixelHeight)
            image = juce::Image (juce::Image::ARGB, passGeometry.pixelWidth, passGeometry.pixelHeight, true);

        const auto isVisible = [this] (float level) {
            const auto decibels = levelToDecibels (level);
            return passGeometry.minDecibels <= decibels && decibels < passGeometry.maxDecibels;
        };

        const bool inputVisible = isVisible (inputLevel);
        const bool outputVisible = isVisible (outputLevel);
        const bool anyVisible = inputVisible || outputVisible;

        // Once the picture has faded out and nothing is visible, no image is delivered.
        if (imageHasContent || anyVisible)
        {
            const bool stillShowing = imageHasContent && fadeImage (image);

            if (imageHasContent)
                drawLayers (image, DrawMode::trail, inputVisible, outputVisible, anyVisible);

            auto delivered = image.createCopy();

            if (anyVisible)
                drawLayers (delivered, DrawMode::overlay, inputVisible, outputVisible, anyVisible);

            {
                const juce::ScopedLock sl (lock);

                // Nothing is handed over once the renderer is stopping.
                if (! stopRequested.load())
                    imageCallback (std::move (delivered));
            }

            imageHasContent = stillShowing || anyVisible;
        }
    }

    const auto elapsed = std::max<std::int64_t> (0, clock.nowMs() - passStart);

    if (elapsed < passMilliseconds)
        clock.pause (static_cast<int> (passMilliseconds - elapsed));

    return juce::ThreadPoolJob::jobNeedsRunningAgain;
}

void EnvelopeRenderer::drawLayers (juce::Image& target, DrawMode mode, bool inputVisible, bool outputVisible, bool anyVisible) const
{
    if (passInputLayer.mode == mode && inputVisible)
        renderInputOrOutput (inputSpectrum, target, passInputLayer.regions, Palette::envelopeInputColour, Palette::envelopeInputColour);

    if (passOutputLayer.mode == mode && outputVisible)
        renderInputOrOutput (outputSpectrum, target, passOutputLayer.regions, Palette::envelopeLowBandColour,
                             Palette::envelopeHighBandColour);

    if (passDifferenceLayer.mode == mode && anyVisible)
        renderDifferenceArea (target, passDifferenceLayer.regions);
}

//==============================================================================
float EnvelopeRenderer::fadeFactor (juce::uint8 alpha) noexcept
{
    return 0.9f + (0.6f - 0.9f) * static_cast<float> (alpha) / 255.0f;
}

bool EnvelopeRenderer::fadeImage (juce::Image& imageToFade)
{
    const juce::Image::BitmapData pixels (imageToFade, juce::Image::BitmapData::readWrite);
    bool anyLeft = false;

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride);
            const auto alpha = pixel->getAlpha();

            if (alpha == 0)
                continue;

            pixel->multiplyAlpha (fadeFactor (alpha));
            anyLeft = anyLeft || pixel->getAlpha() > 0;
        }
    }

    return anyLeft;
}

float EnvelopeRenderer::levelToDecibels (float level) noexcept
{
    if (! (level > 0.0f && std::isfinite (level)))
        return silenceDecibels;

    return std::max (silenceDecibels, 20.0f * std::log10 (level));
}

//==============================================================================
float EnvelopeRenderer::binForFrequency (float hz, std::size_t numValues) const noexcept
{
    // Written so that NaN lands on bin 0 (std::clamp would pass it through) and infinity on the
    // last bin: the result always indexes the frame.
    const auto sampleRate = static_cast<float> (passSampleRate);
    const auto proportion = hz > 0.0f ? std::min (hz / sampleRate, 1.0f) : 0.0f;
    return proportion * static_cast<float> (numValues - 1);
}

float EnvelopeRenderer::splitValue() const noexcept
{
    return valueAt (inputSpectrum, binForFrequency (passSplitFrequency, inputSpectrum.size));
}

void EnvelopeRenderer::traceSpectrum (halvex::VectorView<const float> spectrum, juce::Rectangle<float> area, const PlotStep& plot,
                                      std::optional<float> startValue, std::optional<float> endValue, Direction direction,
                                      float fromHz, float toHz) const
{
    const auto numValues = spectrum.size;

    if (numValues < 3 || ! (passSampleRate > 0.0))
        return;

    const auto leftHz = passGeometry.xToFrequency (area.getX());
    const auto rightHz = passGeometry.xToFrequency (area.getRight());
    const auto startHz = std::max (fromHz, leftHz);
    const auto endHz = std::max (startHz, std::min (toHz, std::max (leftHz, rightHz)));

    if (! (std::isfinite (startHz) && std::isfinite (endHz)))
        return;

    const auto firstBin = binForFrequency (startHz, numValues);
    const auto lastBin = binForFrequency (endHz, numValues);

    const auto hzPerBin = static_cast<float> (passSampleRate) / static_cast<float> (numValues - 1);
    const auto xAt = [&] (float bin) { return passGeometry.frequencyToX (bin * hzPerBin); };
    const auto binAt = [&] (float x) { return binForFrequency (passGeometry.xToFrequency (x), numValues); };

    if (xAt (firstBin) > area.getRight() || xAt (lastBin) < area.getX())
        return;

    std::optional<TracePoint> previous;

    const auto plotPoint = [&] (float bin, std::optional<float> value, bool isLastPoint = false) {
        const TracePoint point { xAt (bin), passGeometry.decibelsToY (levelToDecibels (value.value_or (valueAt (spectrum, bin)))) };

        // The last point is always drawn, however close it lies to the previous one: a band
        // ends exactly at the split, where its neighbour begins or where it is closed on the
        // input curve, and no gap opens between the two colours.
        if (previous.has_value() && ! isLastPoint && std::abs (point.x - previous->x) <= pointSpacingPixels)
            return;

        plot (point, previous);
        previous = point;
    };

    // Both bins lie within the frame, so these casts are defined.
    const auto firstWholeBin = static_cast<long> (std::floor (firstBin)) + 1;
    const auto lastWholeBin = static_cast<long> (std::ceil (lastBin)) - 1;

    // The bins crowd together at high frequencies, where only one point per pixel shows: each
    // step goes straight to the first whole bin more than a pixel beyond the last point drawn.
    // So the points, and the steps, are bounded by the width, not by the number of bins; the
    // step count is capped besides, whatever rounding does.
    const auto maximumSteps = 2 * (static_cast<long> (std::ceil (area.getWidth() / pointSpacingPixels)) + 2);

    if (direction == Direction::forward)
    {
        plotPoint (firstBin, startValue);
        auto bin = firstWholeBin;

        for (long step = 0; step < maximumSteps && bin <= lastWholeBin; ++step)
        {
            plotPoint (static_cast<float> (bin), std::nullopt);
            const auto beyond = static_cast<long> (std::floor (binAt (previous->x + pointSpacingPixels))) + 1;
            bin = std::max (bin + 1, beyond);
        }

        plotPoint (lastBin, endValue, true);
    }
    else
    {
        plotPoint (lastBin, endValue);
        auto bin = lastWholeBin;

        for (long step = 0; step < maximumSteps && bin >= firstWholeBin; ++step)
        {
            plotPoint (static_cast<float> (bin), std::nullopt);
            const auto beyond = static_cast<long> (std::ceil (binAt (previous->x - pointSpacingPixels))) - 1;
            bin = std::min (bin - 1, beyond);
        }

        plotPoint (firstBin, startValue, true);
    }
}

void EnvelopeRenderer::clipAboveTheScale (juce::Graphics& g, const juce::Image& target) const
{
    // Bins quieter than the bottom of the level range would fall onto the scale labels under
    // the plot area; the curves run into the side margins, but never over the labels.
    const auto plotBottom = juce::roundToInt (passGeometry.height * passGeometry.bottomProportion);
    g.reduceClipRegion (target.getBounds().withBottom (plotBottom));
}

EnvelopeRenderer::Bands EnvelopeRenderer::bandsIn (const juce::Image& target, EnvelopeRegionFlags regions) const
{
    // The low band runs from the image's left edge up to the split, the high band from the
    // split to its right edge; a split outside the image leaves one of them empty.
    Bands bands;
    bands.area = target.getBounds().toFloat();
    bands.below = contains (regions, EnvelopeRegionFlags::belowSplit);
    bands.above = contains (regions, EnvelopeRegionFlags::aboveSplit);
    bands.belowFromHz = passGeometry.xToFrequency (bands.area.getX());
    bands.belowToHz = std::max (bands.belowFromHz, passSplitFrequency);
    bands.aboveFromHz = passSplitFrequency;
    bands.aboveToHz = std::max (passSplitFrequency, passGeometry.xToFrequency (bands.area.getRight()));
    return bands;
}

void EnvelopeRenderer::renderInputOrOutput (halvex::VectorView<const float> spectrum, juce::Image& target, EnvelopeRegionFlags regions,
                                            juce::Colour belowSplitColour, juce::Colour aboveSplitColour) const
{
    if (! (passSampleRate > 0.0))
        return;

    juce::Graphics g (target);
    clipAboveTheScale (g, target);
    const auto bands = bandsIn (target, regions);

    // Each band's curve is one polyline, stroked once: a line per segment would build and fill
    // an outline for every one of the hundreds of segments.
    const auto strokeBand = [&] (juce::Colour colour, std::optional<float> startValue, std::optional<float> endValue, float fromHz,
                                 float toHz) {
        juce::Path curve;
        curve.preallocateSpace (3 * (target.getWidth() + 4));

        const PlotStep addPoint = [&curve] (TracePoint point, std::optional<TracePoint> previous) {
            if (previous.has_value())
                curve.lineTo (point.x, point.y);
            else
                curve.startNewSubPath (point.x, point.y);
        };

        traceSpectrum (spectrum, bands.area, addPoint, startValue, endValue, Direction::forward, fromHz, toHz);
        g.setColour (colour);
        g.strokePath (curve, curveStroke);
    };

    // A band drawn without its neighbour is closed on the input curve at the split, where the
    // neighbour would have taken over.
    if (bands.below)
        strokeBand (belowSplitColour, std::nullopt, bands.above ? std::nullopt : std::optional (splitValue()), bands.belowFromHz,
                    bands.belowToHz);

    if (bands.above)
        strokeBand (aboveSplitColour, bands.below ? std::nullopt : std::optional (splitValue()), std::nullopt, bands.aboveFromHz,
                    bands.aboveToHz);
}

void EnvelopeRenderer::renderDifferenceArea (juce::Image& target, EnvelopeRegionFlags regions) const
{
    if (! (passSampleRate > 0.0))
        return;

    juce::Graphics g (target);
    clipAboveTheScale (g, target);
    const auto bands = bandsIn (target, regions);

    if (bands.below)
        fillBandDifference (g, Palette::envelopeLowBandColour.withAlpha (differenceAreaAlpha), bands.belowFromHz, bands.belowToHz, false,
                            ! bands.above, bands.area);

    if (bands.above)
        fillBandDifference (g, Palette::envelopeHighBandColour.withAlpha (differenceAreaAlpha), bands.aboveFromHz, bands.aboveToHz,
                            ! bands.below, false, bands.area);
}

void EnvelopeRenderer::fillBandDifference (juce::Graphics& g, juce::Colour colour, float fromHz, float toHz, bool startAtSplit,
                                           bool endAtSplit, juce::Rectangle<float> area) const
{
    const auto atSplit = splitValue();
    const auto startValue = startAtSplit ? std::optional (atSplit) : std::nullopt;
    const auto endValue = endAtSplit ? std::optional (atSplit) : std::nullopt;

    // Along the input curve and back along the output curve: the area between them.
    juce::Path between;
    bool started = false;

    const PlotStep addPoint = [&between, &started] (TracePoint point, std::optional<TracePoint>) {
        if (started)
            between.lineTo (point.x, point.y);
        else
            between.startNewSubPath (point.x, point.y);

        started = true;
    };

    traceSpectrum (inputSpectrum, area, addPoint, startValue, endValue, Direction::forward, fromHz, toHz);
    traceSpectrum (outputSpectrum, area, addPoint, startValue, endValue, Direction::backward, fromHz, toHz);

    between.closeSubPath();
    g.setColour (colour);
    g.fillPath (between);
}
