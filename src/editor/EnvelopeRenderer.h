#pragma once

#include "ViewGeometry.h"

#include "Algorithms/Vector.h"
#include "Algorithms/VectorView.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Processor;

/// Draws the spectral display's picture on a thread of its own: the input spectrum (grey), the
/// output spectrum (blue below the split frequency, orange above it) and the area between them,
/// from the frames that the processor's two analysers publish (4097 averaged magnitudes from
/// 0 Hz to the sample rate). About every 66 ms a pass takes one frame from each analyser and
/// hands a finished image of the view's size to the image callback.
///
/// Layers: each of input, output and difference is drawn as an overlay (on the delivered image
/// only), as a trail (into a persistent image that fades every pass: m = 0.9 - 0.3 a / 255 of
/// each pixel of alpha a) or not at all, over the bands its region flags name. A curve is drawn
/// while its peak lies in the display's level range; when no frame arrives its peak decays by
/// 0.8 per pass, so a stopped transport fades out (about 29 dB per second). Once nothing is
/// visible and the trails have faded, no more images are delivered. The curves run across the
/// whole width, into the side margins, but stop at the bottom of the plot area, above the
/// scale's labels.
///
/// Threads: the view sets the geometry and the layer settings on the message thread, under
/// `lock`, and the split frequency atomically; the pass runs on the renderer's pool thread and
/// copies the geometry and the layer settings under `lock` at its start, so a change during a
/// pass takes effect in the next one, and draws without holding it. The image callback runs on the pool thread with `lock` held. One job, so passes
/// never overlap. `renderPass` may also be called by a test on its own thread, with no job
/// started.
///
/// Values that are not finite numbers never reach the drawing: a split frequency that is not
/// finite is ignored, spectrum values that are not finite count as silence, and a sample rate
/// that is not finite as unknown. Every drawing loop of a pass is bounded by the image's width
/// (about one point per pixel column), so a pass ends in a time bounded by the image's size.
///
/// Lifetime: `stopJob` (the view's destructor, then this destructor) removes the job, waiting in
/// 100 ms steps until a running pass has ended, so no callback follows it.
class EnvelopeRenderer
{
public:
    /// How a layer is drawn: on the delivered image only, into the fading image, or not at all.
    enum class DrawMode : int
    {
        overlay = 0,
        trail = 1,
        off = 2
    };

    /// The bands a layer covers: the band from the split frequency up, the band up to it.
    enum class EnvelopeRegionFlags : std::uint32_t
    {
        none = 0,
        aboveSplit = 1,
        belowSplit = 2,
        both = 3
    };

    struct LayerSettings
    {
        DrawMode mode;
        EnvelopeRegionFlags regions;

        bool operator== (const LayerSettings&) const = default;
    };

    enum class Layer
    {
        input,
        output,
        difference
    };

    /// Where a pass takes its spectra from: the processor's analysers, or a test's frames.
    class FrameSource
    {
    public:
        virtual ~FrameSource() = default;

        /// [renderer thread] Makes `frame` hold 4097 values (zeros when it did not) and copies the
        /// oldest queued frame of the input (output) into it: true; false when none is queued,
        /// leaving it as it was.
        virtual bool popInputFrame (halvex::Vector<float>& frame) = 0;
        virtual bool popOutputFrame (halvex::Vector<float>& frame) = 0;

        /// [renderer thread] The sample rate of the frames (Hz); 0 while it is unknown, which
        /// draws no curve.
        [[nodiscard]] virtual double getSampleRate() = 0;
    };

    /// The time of the passes: a millisecond count that never goes back and the pause that
    /// paces them.
    class Clock
    {
    public:
        virtual ~Clock() = default;

        [[nodiscard]] virtual std::int64_t nowMs() = 0;

        /// Waits `milliseconds`; may end early once the renderer is stopping.
        virtual void pause (int milliseconds) = 0;
    };

    using ImageCallback = std::function<void (juce::Image&&)>;

    /// Renders the processor's input and output analysers (the sample rate of the input
    /// analyser serves both) and starts the job at once; it idles while the geometry is empty.
    /// The processor outlives the renderer. Pre: `imageCallback` is not empty.
    EnvelopeRenderer (Processor& processor, ImageCallback imageCallback);

    /// Renders `frames` at the pace of `clock`, both outliving the renderer; no job runs until
    /// `startJob`. Pre: `imageCallback` is not empty.
    EnvelopeRenderer (FrameSource& frames, Clock& clock, ImageCallback imageCallback);

    /// Stops the job (`stopJob`) before anything goes.
    ~EnvelopeRenderer();

    EnvelopeRenderer (const EnvelopeRenderer&) = delete;
    EnvelopeRenderer& operator= (const EnvelopeRenderer&) = delete;

    /// [message thread] Adds the one job that runs `renderPass` again and again on the pool.
    /// Once only.
    void startJob();

    /// [message thread] Removes the job: interrupts it and waits for a running pass to end, in
    /// steps of 100 ms with 100 ms pauses between. A pass is bounded, so the wait ends as soon as
    /// the image callback has returned. Nothing runs on the pool afterwards, and no pass delivers
    /// an image from then on. Idempotent.
    void stopJob();

    /// [pool thread, or a test's thread while no job runs] One pass: pop, decay, fade, draw,
    /// deliver, then pause to make the pass last 66 ms. Asks to run again, until `stopJob` has
    /// been called: then it does nothing and finishes.
    juce::ThreadPoolJob::JobStatus renderPass();

    /// [message thread] Written under `lock`; a pass uses the values current at its start.
    void setGeometry (const ViewGeometry& newGeometry);
    void setLayerSettings (Layer layer, LayerSettings settings);
    [[nodiscard]] ViewGeometry getGeometry() const;
    [[nodiscard]] LayerSettings getLayerSettings (Layer layer) const;

    /// [any thread] The split frequency (Hz) where the output changes colour and the bands meet.
    /// A value that is not finite is ignored: the last finite one stays.
    void setSplitFrequency (float hz) noexcept
    {
        if (std::isfinite (hz))
            splitFrequency.store (hz, std::memory_order_relaxed);
    }

    [[nodiscard]] float getSplitFrequency() const noexcept { return splitFrequency.load (std::memory_order_relaxed); }

    /// [pass thread] The peak magnitudes of the last frames, decayed since.
    [[nodiscard]] float getInputLevel() const noexcept { return inputLevel; }
    [[nodiscard]] float getOutputLevel() const noexcept { return outputLevel; }

    /// [pass thread] Draws one spectrum curve into `target`: the part below the split frequency
    /// in `belowSplitColour`, the part above it in `aboveSplitColour`, each where `regions`
    /// names it. A band drawn without its neighbour ends on the input spectrum at the split.
    void renderInputOrOutput (halvex::VectorView<const float> spectrum, juce::Image& target, EnvelopeRegionFlags regions,
                              juce::Colour belowSplitColour, juce::Colour aboveSplitColour) const;

    /// [pass thread] Fills the area between the input and the output spectrum in `target`, per
    /// band in the band's colour at alpha 0x33.
    void renderDifferenceArea (juce::Image& target, EnvelopeRegionFlags regions) const;

    /// The fade factor of a pixel of alpha `alpha`: 0.9 + (0.6 - 0.9) a / 255, in single
    /// precision as JUCE's alpha arithmetic takes it.
    [[nodiscard]] static float fadeFactor (juce::uint8 alpha) noexcept;

    /// Fades every pixel of `image` (premultiplied ARGB) by its `fadeFactor` with
    /// `juce::PixelARGB::multiplyAlpha`; true when some pixel keeps an alpha above 0.
    static bool fadeImage (juce::Image& image);

    /// 20 log10 of a magnitude, at least -100 dB; -100 dB for 0 or less and for a magnitude that
    /// is not finite.
    [[nodiscard]] static float levelToDecibels (float level) noexcept;

    static constexpr int passMilliseconds = 66;
    static constexpr float levelDecayPerPass = 0.8f;

private:
    class ProcessorFrames;
    class SteadyClock;

    enum class Direction
    {
        forward,
        backward
    };

    struct TracePoint
    {
        float x;
        float y;
    };

    using PlotStep = std::function<void (TracePoint point, std::optional<TracePoint> previous)>;

    /// Where the bands of a layer lie in an image, in Hz, and which of them it draws.
    struct Bands
    {
        juce::Rectangle<float> area;
        bool below = false;
        bool above = false;
        float belowFromHz = 0.0f;
        float belowToHz = 0.0f;
        float aboveFromHz = 0.0f;
        float aboveToHz = 0.0f;
    };

    [[nodiscard]] Bands bandsIn (const juce::Image& target, EnvelopeRegionFlags regions) const;

    void traceSpectrum (halvex::VectorView<const float> spectrum, juce::Rectangle<float> area, const PlotStep& plot,
                        std::optional<float> startValue, std::optional<float> endValue, Direction direction,
                        float fromHz, float toHz) const;
    void fillBandDifference (juce::Graphics& g, juce::Colour colour, float fromHz, float toHz, bool startAtSplit, bool endAtSplit,
                             juce::Rectangle<float> area) const;
    void clipAboveTheScale (juce::Graphics& g, const juce::Image& target) const;
    [[nodiscard]] float binForFrequency (float hz, std::size_t numValues) const noexcept;
    [[nodiscard]] float splitValue() const noexcept;
    void drawLayers (juce::Image& target, DrawMode mode, bool inputVisible, bool outputVisible, bool anyVisible) const;
    [[nodiscard]] LayerSettings& layerSettings (Layer layer) noexcept;

    std::unique_ptr<FrameSource> ownFrames;
    juce::WaitableEvent stopSignal { true };
    std::atomic<bool> stopRequested { false };
    std::unique_ptr<Clock> ownClock;
    FrameSource& frames;
    Clock& clock;

    // Belong to the pass alone.
    juce::Image image;
    ViewGeometry passGeometry;
    LayerSettings passInputLayer { DrawMode::off, EnvelopeRegionFlags::none };
    LayerSettings passOutputLayer { DrawMode::off, EnvelopeRegionFlags::none };
    LayerSettings passDifferenceLayer { DrawMode::off, EnvelopeRegionFlags::none };
    double passSampleRate = 0.0;
    float passSplitFrequency = 0.0f;
    halvex::Vector<float> inputSpectrum;
    halvex::Vector<float> outputSpectrum;
    float inputLevel = 0.0f;
    float outputLevel = 0.0f;
    bool imageHasContent = true;

    // Guarded by `lock`.
    ViewGeometry geometry;

    juce::ThreadPool threadPool;
    bool jobStarted = false;
    std::atomic<float> splitFrequency { 1000.0f };
    static_assert (std::atomic<float>::is_always_lock_free);

    // Guarded by `lock`.
    LayerSettings inputLayer { DrawMode::trail, EnvelopeRegionFlags::both };
    LayerSettings outputLayer { DrawMode::trail, EnvelopeRegionFlags::both };
    LayerSettings differenceLayer { DrawMode::overlay, EnvelopeRegionFlags::both };

    mutable juce::CriticalSection lock;
    ImageCallback imageCallback;

    JUCE_LEAK_DETECTOR (EnvelopeRenderer)
};

[[nodiscard]] constexpr EnvelopeRenderer::EnvelopeRegionFlags operator& (EnvelopeRenderer::EnvelopeRegionFlags a,
                                                                          EnvelopeRenderer::EnvelopeRegionFlags b) noexcept
{
    return static_cast<EnvelopeRenderer::EnvelopeRegionFlags> (static_cast<std::uint32_t> (a) & static_cast<std::uint32_t> (b));
}

[[nodiscard]] constexpr EnvelopeRenderer::EnvelopeRegionFlags operator| (EnvelopeRenderer::EnvelopeRegionFlags a,
                                                                          EnvelopeRenderer::EnvelopeRegionFlags b) noexcept
{
    return static_cast<EnvelopeRenderer::EnvelopeRegionFlags> (static_cast<std::uint32_t> (a) | static_cast<std::uint32_t> (b));
}

/// True when `flags` holds every band of `band`.
[[nodiscard]] constexpr bool contains (EnvelopeRenderer::EnvelopeRegionFlags flags, EnvelopeRenderer::EnvelopeRegionFlags band) noexcept
{
    return (flags & band) == band;
}
