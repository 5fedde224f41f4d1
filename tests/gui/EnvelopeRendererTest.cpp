// The envelope renderer's passes, driven by hand with frames and a clock of the test's own
// (no thread), and its job on the pool: the curves for known frames, the level decay, the
// trail fade, pacing, the geometry a pass draws with, and stopping while a pass runs.

#include "editor/EnvelopeRenderer.h"

#include "PixelProbe.h"
#include "SpectrumAnalyser.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Flags = EnvelopeRenderer::EnvelopeRegionFlags;
using Mode = EnvelopeRenderer::DrawMode;
using Layer = EnvelopeRenderer::Layer;
using Spectrum = std::vector<float>;

constexpr double sampleRate = 48000.0;
constexpr float splitHz = 1000.0f;
const ViewGeometry designGeometry = ViewGeometry::forSpectralView (912, 340, 22);

float magnitudeOf (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

/// A frame at `floorDb` everywhere, raised to `bumpDb` from `fromHz` to `toHz`.
Spectrum spectrum (float floorDb, float fromHz = 0.0f, float toHz = 0.0f, float bumpDb = 0.0f)
{
    Spectrum values (SpectrumAnalyser::frameSize, magnitudeOf (floorDb));

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const auto hz = static_cast<float> (static_cast<double> (i) * sampleRate / static_cast<double> (SpectrumAnalyser::fftSize));

        if (fromHz < toHz && hz >= fromHz && hz <= toHz)
            values[i] = magnitudeOf (bumpDb);
    }

    return values;
}

/// Frames queued by the test, popped as the analysers' queues are popped.
class TestFrames final : public EnvelopeRenderer::FrameSource
{
public:
    bool popInputFrame (halvex::Vector<float>& frame) override { return pop (input, frame); }
    bool popOutputFrame (halvex::Vector<float>& frame) override { return pop (output, frame); }
    double getSampleRate() override { return rate; }

    std::deque<Spectrum> input;
    std::deque<Spectrum> output;
    double rate = sampleRate;

    /// Runs inside every pass, while it takes its frames: where a change made on another thread
    /// meanwhile lands.
    std::function<void()> duringPass;

    /// Every pop hands out this frame again: the analysers of a running processor.
    std::optional<Spectrum> endless;

private:
    bool pop (std::deque<Spectrum>& queue, halvex::Vector<float>& frame)
    {
        if (duringPass)
            duringPass();

        if (! (frame.owns && frame.size == SpectrumAnalyser::frameSize))
        {
            frame.resize (SpectrumAnalyser::frameSize);
            std::fill_n (frame.data, frame.size, 0.0f);
        }

        if (endless.has_value())
        {
            std::copy (endless->begin(), endless->end(), frame.data);
            return true;
        }

        if (queue.empty())
            return false;

        std::copy (queue.front().begin(), queue.front().end(), frame.data);
        queue.pop_front();
        return true;
    }
};

/// Time that moves only when the pass pauses (or the test moves it).
class TestClock final : public EnvelopeRenderer::Clock
{
public:
    std::int64_t nowMs() override { return now; }

    void pause (int milliseconds) override
    {
        pauses.push_back (milliseconds);
        now += milliseconds;

        if (sleepsForReal)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    std::int64_t now = 100000;
    std::vector<int> pauses;
    bool sleepsForReal = false;
};

class EnvelopeRendererPass : public ::testing::Test
{
protected:
    EnvelopeRendererPass()
    {
        renderer.setGeometry (designGeometry);
        renderer.setSplitFrequency (splitHz);
    }

    /// Draws only `layer`, in `mode`, over `regions`.
    void drawOnly (Layer layer, Mode mode, Flags regions = Flags::both)
    {
        for (const auto each : { Layer::input, Layer::output, Layer::difference })
            renderer.setLayerSettings (each, { each == layer ? mode : Mode::off, regions });
    }

    juce::Image pass()
    {
        const auto before = images.size();
        EXPECT_EQ (renderer.renderPass(), juce::ThreadPoolJob::jobNeedsRunningAgain);
        return images.size() > before ? images.back() : juce::Image();
    }

    TestFrames frames;
    TestClock clock;
    std::vector<juce::Image> images;
    EnvelopeRenderer renderer { frames, clock, [this] (juce::Image&& image) { images.push_back (std::move (image)); } };
};

/// The rows of column `x` (within `rows`) that show `colour` drawn solidly (alpha above a half),
/// within `tolerance` per channel.
std::vector<int> rowsShowing (const juce::Image& image, int x, juce::Colour colour, juce::Range<int> rows = { 0, 1 << 20 }, int tolerance = 10)
{
    std::vector<int> found;

    for (int y = std::max (rows.getStart(), 0); y < std::min (rows.getEnd(), image.getHeight()); ++y)
    {
        const auto pixel = image.getPixelAt (x, y);

        if (pixel.getAlpha() > 128 && colourDistance (pixel.withAlpha (1.0f), colour) <= tolerance)
            found.push_back (y);
    }

    return found;
}

::testing::AssertionResult curveAt (const juce::Image& image, float hz, float decibels, juce::Colour colour)
{
    const auto x = juce::roundToInt (designGeometry.frequencyToX (hz));
    const auto y = designGeometry.decibelsToY (decibels);
    const auto rows = rowsShowing (image, x, colour);

    if (std::any_of (rows.begin(), rows.end(), [y] (int row) { return std::abs (static_cast<float> (row) - y) <= 1.5f; }))
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << "no " << colour.toDisplayString (true) << " at x " << x << " near y " << y << "; rows:";

    for (const auto row : rows)
        failure << " " << row;

    return failure;
}

/// Some pixel of `area` shows `colour` drawn solidly.
bool anyPixelShows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int x = std::max (area.getX(), 0); x < std::min (area.getRight(), image.getWidth()); ++x)
        if (! rowsShowing (image, x, colour, { area.getY(), area.getBottom() }).empty())
            return true;

    return false;
}

/// Some pixel of the image is not transparent.
bool showsAnything (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}

/// Runs `work` on a thread of its own and waits at most `bound` for it. Work that does not end
/// can neither be joined nor left running with the test's objects gone: the test process then
/// ends, failing.
void expectToEndWithin (std::chrono::milliseconds bound, const std::function<void()>& work)
{
    std::promise<void> ended;
    auto hasEnded = ended.get_future();
    std::thread worker ([&] {
        work();
        ended.set_value();
    });

    if (hasEnded.wait_for (bound) != std::future_status::ready)
    {
        ADD_FAILURE() << "still running after " << bound.count() << " ms";
        std::fflush (stdout);
        std::_Exit (EXIT_FAILURE);
    }

    worker.join();
}

} // namespace

//==============================================================================
TEST_F (EnvelopeRendererPass, APeakLandsAtItsFrequencyAndLevelInItsBandsColour)
{
    struct Case
    {
        const char* name;
        Layer layer;
        float bumpFromHz;
        float bumpToHz;
        juce::Colour belowSplit;
        juce::Colour aboveSplit;
    };

    // A plateau rather than a single bin: at high frequencies the curve keeps one point per
    // pixel column, and a lone bin there may fall between two.
    const std::vector<Case> cases {
        { "input, low peak", Layer::input, 150.0f, 250.0f, Palette::envelopeInputColour, Palette::envelopeInputColour },
        { "output, low peak", Layer::output, 150.0f, 250.0f, Palette::envelopeLowBandColour, Palette::envelopeHighBandColour },
        { "output, high peak", Layer::output, 4000.0f, 6000.0f, Palette::envelopeLowBandColour, Palette::envelopeHighBandColour },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        drawOnly (c.layer, Mode::overlay);
        const auto frame = spectrum (-70.0f, c.bumpFromHz, c.bumpToHz, -20.0f);
        (c.layer == Layer::input ? frames.input : frames.output).push_back (frame);

        const auto image = pass();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (912, 340));

        const auto peakHz = (c.bumpFromHz + c.bumpToHz) / 2.0f;
        const auto isLow = peakHz < splitHz;
        EXPECT_TRUE (curveAt (image, peakHz, -20.0f, isLow ? c.belowSplit : c.aboveSplit)) << "the peak";
        EXPECT_TRUE (curveAt (image, isLow ? 5000.0f : 200.0f, -70.0f, isLow ? c.aboveSplit : c.belowSplit)) << "the floor in the other band";
        EXPECT_TRUE (curveAt (image, 40.0f, -70.0f, c.belowSplit));
        EXPECT_TRUE (curveAt (image, 15000.0f, -70.0f, c.aboveSplit));

        // The curves run into the side margins, from about 17.6 Hz at x 0 to 22.7 kHz at x 912.
        EXPECT_FALSE (rowsShowing (image, 2, c.belowSplit).empty());
        EXPECT_FALSE (rowsShowing (image, 909, c.aboveSplit).empty());

        // Nothing above the peak or below the floor.
        const auto peakY = juce::roundToInt (designGeometry.decibelsToY (-20.0f));
        const auto floorY = juce::roundToInt (designGeometry.decibelsToY (-70.0f));
        EXPECT_FALSE (anyPixelShows (image, { 0, 0, 912, peakY - 2 }, c.belowSplit));
        EXPECT_FALSE (anyPixelShows (image, { 0, 0, 912, peakY - 2 }, c.aboveSplit));
        EXPECT_FALSE (anyPixelShows (image, { 0, floorY + 3, 912, 340 }, c.belowSplit));
        EXPECT_FALSE (anyPixelShows (image, { 0, floorY + 3, 912, 340 }, c.aboveSplit));
    }
}

TEST_F (EnvelopeRendererPass, ABandDrawnAloneEndsOnTheInputCurveAtTheSplit)
{
    frames.input.push_back (spectrum (-30.0f));
    frames.output.push_back (spectrum (-60.0f));
    renderer.setLayerSettings (Layer::input, { Mode::off, Flags::both });
    renderer.setLayerSettings (Layer::output, { Mode::overlay, Flags::belowSplit });
    renderer.setLayerSettings (Layer::difference, { Mode::overlay, Flags::belowSplit });

    const auto image = pass();
    ASSERT_TRUE (image.isValid());
    const auto splitX = juce::roundToInt (designGeometry.frequencyToX (splitHz));

    EXPECT_TRUE (curveAt (image, 200.0f, -60.0f, Palette::envelopeLowBandColour));
    EXPECT_TRUE (curveAt (image, splitHz, -30.0f, Palette::envelopeLowBandColour)) << "closed where the input curve is";
    EXPECT_FALSE (anyPixelShows (image, { splitX + 2, 0, 912 - splitX - 2, 340 }, Palette::envelopeLowBandColour));
    EXPECT_FALSE (anyPixelShows (image, { 0, 0, 912, 340 }, Palette::envelopeHighBandColour));

    // The area between the two curves, left of the split only, in the low band's colour at 0x33.
    const auto between = image.getPixelAt (juce::roundToInt (designGeometry.frequencyToX (200.0f)),
                                           juce::roundToInt (designGeometry.decibelsToY (-45.0f)));
    EXPECT_NEAR (between.getAlpha(), 0x33, 2);
    EXPECT_LE (colourDistance (between.withAlpha (1.0f), Palette::envelopeLowBandColour), 12);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (designGeometry.frequencyToX (5000.0f)),
                                 juce::roundToInt (designGeometry.decibelsToY (-45.0f)))
                   .getAlpha(),
               0);
}

TEST_F (EnvelopeRendererPass, NothingIsDrawnOverTheScaleUnderThePlotArea)
{
    // Bins quieter than -90 dB lie below the plot area (silence, -100 dB, at y 351): the
    // curves and the area between them stop at its bottom edge, above the scale's labels.
    frames.input.push_back (spectrum (-100.0f, 150.0f, 250.0f, -20.0f));
    frames.output.push_back (spectrum (-100.0f, 4000.0f, 6000.0f, -30.0f));
    renderer.setLayerSettings (Layer::input, { Mode::overlay, Flags::both });
    renderer.setLayerSettings (Layer::output, { Mode::trail, Flags::both });
    renderer.setLayerSettings (Layer::difference, { Mode::overlay, Flags::both });

    const auto image = pass();
    ASSERT_TRUE (image.isValid());
    EXPECT_TRUE (showsAnything (image.getClippedImage ({ 0, 314, 912, 4 }))) << "down to the plot area's bottom";

    for (int y = 318; y < 340; ++y)
        for (int x = 0; x < 912; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (EnvelopeRendererPass, WithoutFramesALevelDecaysByFourFifthsAPassUntilItIsBelowTheScale)
{
    drawOnly (Layer::input, Mode::overlay);
    frames.input.push_back (spectrum (-100.0f, 900.0f, 1100.0f, 0.0f));
    frames.output.push_back (spectrum (-100.0f, 900.0f, 1100.0f, -6.0f));

    std::vector<bool> curveShown;
    std::vector<float> inputLevels;

    for (int i = 0; i < 60; ++i)
    {
        const auto image = pass();
        curveShown.push_back (image.isValid() && curveAt (image, splitHz, 0.0f, Palette::envelopeInputColour));
        inputLevels.push_back (renderer.getInputLevel());

        if (! image.isValid())
            break;
    }

    EXPECT_FLOAT_EQ (inputLevels[0], 1.0f) << "the frame's peak";
    EXPECT_FLOAT_EQ (inputLevels[1], 0.8f);
    EXPECT_FLOAT_EQ (inputLevels[2], 0.64f);
    EXPECT_FLOAT_EQ (renderer.getOutputLevel(), magnitudeOf (-6.0f) * std::pow (0.8f, static_cast<float> (inputLevels.size() - 1)));

    // 0.8^46 is -89.1 dB, still drawn; 0.8^47 is -91.0 dB, below the scale. The frame stays
    // drawn, unchanged, until then; one empty image follows, then none while nothing shows.
    ASSERT_EQ (images.size(), 48u);
    EXPECT_EQ (std::count (curveShown.begin(), curveShown.begin() + 47, true), 47);
    EXPECT_FALSE (showsAnything (images[47]));

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (pass().isValid());

    // A new frame brings the curve back at once.
    frames.input.push_back (spectrum (-40.0f));
    const auto image = pass();
    ASSERT_TRUE (image.isValid());
    EXPECT_TRUE (curveAt (image, 300.0f, -40.0f, Palette::envelopeInputColour));
}

TEST_F (EnvelopeRendererPass, LevelsOutsideTheScaleAreNotDrawn)
{
    drawOnly (Layer::input, Mode::overlay);

    // A silent input (level 0, taken as -100 dB), a peak at the top of the scale (+6 dB) and
    // one above it: none counts as visible.
    for (const float peakDb : { -100.0f, 6.0f, 12.0f })
    {
        SCOPED_TRACE (peakDb);
        frames.input.push_back (peakDb == -100.0f ? Spectrum (SpectrumAnalyser::frameSize, 0.0f) : spectrum (-100.0f, 900.0f, 1100.0f, peakDb));
        const auto image = pass();
        EXPECT_TRUE (! image.isValid() || ! showsAnything (image));
    }

    frames.input.push_back (spectrum (-100.0f, 900.0f, 1100.0f, 5.9f));
    EXPECT_TRUE (curveAt (pass(), 1000.0f, 5.9f, Palette::envelopeInputColour)) << "just below the top";
}

TEST_F (EnvelopeRendererPass, ATrailFadesFromPassToPassWhereAnOverlayIsGone)
{
    // The peak's line runs along the middle of a pixel row, which it covers fully.
    const auto peakDb = designGeometry.yToDecibels (86.5f);
    const auto lowPeak = spectrum (-80.0f, 150.0f, 250.0f, peakDb);
    const auto highPeak = spectrum (-80.0f, 4000.0f, 6000.0f, peakDb);
    const auto peakX = juce::roundToInt (designGeometry.frequencyToX (200.0f));
    const auto peakRows = juce::Range<int> (84, 89);

    const auto strongestAlphaAtThePeak = [&] (const juce::Image& image) {
        int alpha = 0;

        for (int y = peakRows.getStart(); y < peakRows.getEnd(); ++y)
            alpha = std::max (alpha, static_cast<int> (image.getPixelAt (peakX, y).getAlpha()));

        return alpha;
    };

    for (const auto mode : { Mode::trail, Mode::overlay })
    {
        SCOPED_TRACE (mode == Mode::trail ? "trail" : "overlay");
        frames.input.push_back (lowPeak);
        drawOnly (Layer::input, mode);

        const auto first = pass();
        frames.input.push_back (highPeak);
        const auto second = pass();
        const auto third = pass();

        ASSERT_TRUE (first.isValid() && second.isValid() && third.isValid());
        const auto drawn = strongestAlphaAtThePeak (first);
        EXPECT_GE (drawn, 250);

        if (mode == Mode::trail)
        {
            // An opaque pixel keeps 153 of 255, then 109 of those: faint pixels fade slower.
            EXPECT_NEAR (strongestAlphaAtThePeak (second), 153, 3);
            EXPECT_NEAR (strongestAlphaAtThePeak (third), 109, 3);
        }
        else
        {
            EXPECT_EQ (strongestAlphaAtThePeak (second), 0);
        }

        EXPECT_TRUE (curveAt (second, 5000.0f, peakDb, Palette::envelopeInputColour)) << "the new frame, at full strength";

        // Back to an empty picture for the next mode.
        frames.input.push_back (Spectrum (SpectrumAnalyser::frameSize, 0.0f));

        for (int i = 0; i < 60; ++i)
            pass();

        ASSERT_FALSE (pass().isValid());
    }
}

TEST (EnvelopeRendererFade, FadeFactorAndTheBytesItLeaves)
{
    EXPECT_FLOAT_EQ (EnvelopeRenderer::fadeFactor (0), 0.9f);
    EXPECT_FLOAT_EQ (EnvelopeRenderer::fadeFactor (255), 0.6f);
    EXPECT_FLOAT_EQ (EnvelopeRenderer::fadeFactor (128), 0.9f - 0.3f * 128.0f / 255.0f);

    struct Case
    {
        juce::PixelARGB before;
        juce::PixelARGB after;
    };

    // Premultiplied pixels (a, r, g, b). Each channel c becomes c * k / 256, truncated, with
    // k = (int) (m * 255) + 1: 154 at alpha 255, 192 at 128, 227 at 10, 229 at 2, 230 at 1.
    const std::vector<Case> cases {
        { { 255, 255, 128, 0 }, { 153, 153, 77, 0 } },
        { { 128, 64, 128, 1 }, { 96, 48, 96, 0 } },
        { { 10, 10, 5, 0 }, { 8, 8, 4, 0 } },
        { { 2, 2, 0, 1 }, { 1, 1, 0, 0 } },
        { { 1, 1, 1, 1 }, { 0, 0, 0, 0 } },
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    juce::Image image (juce::Image::ARGB, static_cast<int> (cases.size()), 1, true);

    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (std::size_t i = 0; i < cases.size(); ++i)
            *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (static_cast<int> (i), 0)) = cases[i].before;
    }

    EXPECT_TRUE (EnvelopeRenderer::fadeImage (image)) << "some alpha is left";

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto after = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (static_cast<int> (i), 0));
        EXPECT_EQ (after.getNativeARGB(), cases[i].after.getNativeARGB())
            << static_cast<int> (after.getAlpha()) << " " << static_cast<int> (after.getRed()) << " "
            << static_cast<int> (after.getGreen()) << " " << static_cast<int> (after.getBlue());
    }

    juce::Image faint (juce::Image::ARGB, 2, 1, true);
    faint.setPixelAt (0, 0, juce::Colour (0x01ffffffu));
    EXPECT_FALSE (EnvelopeRenderer::fadeImage (faint)) << "an alpha of 1 fades to nothing";
}

TEST_F (EnvelopeRendererPass, IdleWithoutASizeAndOnceNothingShows)
{
    renderer.setGeometry ({});
    frames.input.push_back (spectrum (-20.0f));
    frames.input.push_back (spectrum (-30.0f));

    // Without a size a pass only takes the frames.
    EXPECT_FALSE (pass().isValid());
    EXPECT_FLOAT_EQ (renderer.getInputLevel(), magnitudeOf (-20.0f));
    EXPECT_EQ (frames.input.size(), 1u);

    // Silence: one empty picture, then none.
    renderer.setGeometry (designGeometry);
    frames.input = { Spectrum (SpectrumAnalyser::frameSize, 0.0f) };
    EXPECT_TRUE (pass().isValid());

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (pass().isValid());

    // Frames without a sample rate (the analysers not prepared): no curve, whatever their level.
    frames.rate = 0.0;
    frames.input.push_back (spectrum (-20.0f));
    const auto image = pass();
    ASSERT_TRUE (image.isValid()) << "a visible level keeps the picture going";
    EXPECT_FALSE (showsAnything (image));
}

TEST_F (EnvelopeRendererPass, APassWithValuesThatAreNotNumbersEndsAndDrawsWhatIsFinite)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float splitHz;
        Spectrum input;
        double rate;
        /// The peak at 200 Hz to draw; else nothing at all.
        bool drawsThePeak;
    };

    // Levels whose lines run along the middle of a pixel row, which they cover fully: the output
    // curve, drawn over the same curve of the input, then shows its own colour alone.
    const auto peakDb = designGeometry.yToDecibels (86.5f);
    const auto floorDb = designGeometry.yToDecibels (251.5f);
    const auto peak = spectrum (floorDb, 150.0f, 250.0f, peakDb);
    const auto withValues = [&peak] (std::vector<std::pair<std::size_t, float>> changes) {
        auto values = peak;

        for (const auto& [index, value] : changes)
            values[index] = value;

        return values;
    };

    // Split frequencies that are not finite are ignored (the last one, 1000 Hz, stays); spectrum
    // values that are not finite are silence; a rate that is not finite draws nothing. Input and
    // output get the same frame.
    const std::vector<Case> cases {
        { "NaN split", nan, peak, sampleRate, true },
        { "infinite split", inf, peak, sampleRate, true },
        { "negative infinite split", -inf, peak, sampleRate, true },
        { "NaN spectrum", splitHz, Spectrum (SpectrumAnalyser::frameSize, nan), sampleRate, false },
        { "NaN first bin", splitHz, withValues ({ { 0, nan } }), sampleRate, true },
        { "infinite bins", splitHz, withValues ({ { 0, inf }, { 300, inf }, { 3000, -inf }, { 4096, nan } }), sampleRate, true },
        { "NaN rate", splitHz, peak, static_cast<double> (nan), false },
        { "infinite rate", splitHz, peak, static_cast<double> (inf), false },
    };

    // Both bands drawn, and each alone (closed on the input curve at the split).
    for (const auto regions : { Flags::both, Flags::belowSplit, Flags::aboveSplit })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + ", regions " + std::to_string (static_cast<int> (regions)));
            renderer.setLayerSettings (Layer::input, { Mode::overlay, Flags::both });
            renderer.setLayerSettings (Layer::output, { Mode::overlay, regions });
            renderer.setLayerSettings (Layer::difference, { Mode::overlay, regions });
            renderer.setSplitFrequency (c.splitHz);
            frames.rate = c.rate;
            frames.input.push_back (c.input);
            frames.output.push_back (c.input);
            images.clear();

            expectToEndWithin (std::chrono::seconds (10), [this] { renderer.renderPass(); });

            EXPECT_EQ (renderer.getSplitFrequency(), splitHz);
            EXPECT_TRUE (std::isfinite (renderer.getInputLevel()));
            EXPECT_TRUE (std::isfinite (renderer.getOutputLevel()));

            if (c.drawsThePeak)
            {
                ASSERT_FALSE (images.empty());
                EXPECT_FLOAT_EQ (renderer.getInputLevel(), magnitudeOf (peakDb));
                // The output, drawn over the input, in its bands' colours where it is drawn: the
                // split is still at 1000 Hz.
                const auto below = contains (regions, Flags::belowSplit) ? Palette::envelopeLowBandColour : Palette::envelopeInputColour;
                const auto above = contains (regions, Flags::aboveSplit) ? Palette::envelopeHighBandColour : Palette::envelopeInputColour;
                EXPECT_TRUE (curveAt (images.back(), 200.0f, peakDb, below));
                EXPECT_TRUE (curveAt (images.back(), 5000.0f, floorDb, above));
            }
            else
            {
                EXPECT_TRUE (images.empty() || ! showsAnything (images.back()));
            }

            // Back to an empty picture for the next case.
            frames.rate = sampleRate;
            frames.input.push_back (Spectrum (SpectrumAnalyser::frameSize, 0.0f));
            frames.output.push_back (Spectrum (SpectrumAnalyser::frameSize, 0.0f));

            for (int i = 0; i < 3; ++i)
                pass();
        }
    }
}

TEST_F (EnvelopeRendererPass, OnceStoppedAPassDeliversNothingAndFinishes)
{
    drawOnly (Layer::input, Mode::overlay);
    frames.input.push_back (spectrum (-20.0f));
    renderer.stopJob();

    EXPECT_EQ (renderer.renderPass(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_TRUE (images.empty());
}

TEST_F (EnvelopeRendererPass, PassesArePacedTo66Milliseconds)
{
    struct Case
    {
        int passDurationMs;
        std::optional<int> pause;
    };

    // A clock set back during a pass (a negative duration) pauses no longer than a whole pass.
    const std::vector<Case> cases { { 0, 66 }, { 20, 46 }, { 65, 1 }, { 66, std::nullopt }, { 200, std::nullopt }, { -500, 66 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.passDurationMs);
        bool advanced = false;
        frames.duringPass = [&] {
            if (! std::exchange (advanced, true))
                clock.now += c.passDurationMs;
        };

        clock.pauses.clear();
        pass();
        EXPECT_EQ (clock.pauses.empty() ? std::nullopt : std::optional (clock.pauses.front()), c.pause);
        EXPECT_LE (clock.pauses.size(), 1u);
    }
}

TEST_F (EnvelopeRendererPass, APassDrawsWithTheGeometryItStartedWith)
{
    // The view is resized while a pass runs: that pass keeps its geometry, the next takes the
    // new one. An image sized by one geometry is never drawn with another.
    const auto smaller = ViewGeometry::forSpectralView (456, 170, 22);
    drawOnly (Layer::input, Mode::overlay);
    frames.endless = spectrum (-70.0f, 150.0f, 250.0f, -20.0f);
    frames.duringPass = [&] { renderer.setGeometry (smaller); };

    const auto during = pass();
    ASSERT_TRUE (during.isValid());
    EXPECT_EQ (during.getBounds(), juce::Rectangle<int> (912, 340));
    EXPECT_TRUE (curveAt (during, 200.0f, -20.0f, Palette::envelopeInputColour));

    frames.duringPass = nullptr;
    const auto after = pass();
    ASSERT_TRUE (after.isValid());
    EXPECT_EQ (after.getBounds(), juce::Rectangle<int> (456, 170));
    const auto x = juce::roundToInt (smaller.frequencyToX (200.0f));
    const auto y = juce::roundToInt (smaller.decibelsToY (-20.0f));
    EXPECT_TRUE (anyPixelShows (after, { x - 1, y - 2, 3, 5 }, Palette::envelopeInputColour));
}

//==============================================================================
namespace
{

class EnvelopeRendererJob : public ::testing::Test
{
protected:
    EnvelopeRendererJob()
    {
        frames.endless = spectrum (-40.0f, 150.0f, 250.0f, -20.0f);
        clock.sleepsForReal = true;
    }

    TestFrames frames;
    TestClock clock;
};

} // namespace

TEST_F (EnvelopeRendererJob, EveryImageHasASizeTheViewSetWhileItIsResizedAgainAndAgain)
{
    // Under ThreadSanitizer this is also the check that the geometry and the layers are handed
    // to the pool's thread without a race.
    const auto large = ViewGeometry::forSpectralView (912, 340, 22);
    const auto small = ViewGeometry::forSpectralView (300, 120, 22);

    std::mutex sizesLock;
    std::vector<juce::Rectangle<int>> sizes;

    EnvelopeRenderer renderer (frames, clock, [&] (juce::Image&& image) {
        const std::scoped_lock locked (sizesLock);
        sizes.push_back (image.getBounds());
    });

    renderer.startJob();

    const auto delivered = [&] {
        const std::scoped_lock locked (sizesLock);
        return sizes.size();
    };

    // At least 300 changes, and on until 20 images have come, however slow the build.
    for (int i = 0; i < 300 || (delivered() < 20 && i < 100000); ++i)
    {
        renderer.setGeometry (i % 2 == 0 ? large : small);
        renderer.setLayerSettings (Layer::output, { i % 3 == 0 ? Mode::trail : Mode::overlay, Flags::both });
        renderer.setSplitFrequency (i % 2 == 0 ? 640.0f : 2000.0f);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    renderer.stopJob();

    const std::scoped_lock locked (sizesLock);
    EXPECT_GE (sizes.size(), 20u);

    for (const auto& size : sizes)
        EXPECT_TRUE (size == juce::Rectangle<int> (912, 340) || size == juce::Rectangle<int> (300, 120)) << size.toString();
}

TEST_F (EnvelopeRendererJob, StoppingWaitsForTheRunningPassAndNothingFollows)
{
    std::atomic<bool> inCallback { false };
    std::atomic<bool> callbackEnded { false };
    std::atomic<int> callbacksAfterStop { 0 };
    std::atomic<bool> stopped { false };
    juce::WaitableEvent release;

    auto renderer = std::make_unique<EnvelopeRenderer> (frames, clock, [&] (juce::Image&&) {
        if (stopped)
            ++callbacksAfterStop;

        if (! inCallback.exchange (true))
        {
            // The first image takes a long time to hand over: longer than one 100 ms wait.
            release.wait (5000);
            callbackEnded = true;
        }
    });

    renderer->setGeometry (ViewGeometry::forSpectralView (200, 100, 22));
    renderer->startJob();

    while (! inCallback)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    std::thread releaser ([&release] {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        release.signal();
    });

    renderer->stopJob();
    EXPECT_TRUE (callbackEnded) << "returned while the pass was still handing its image over";
    stopped = true;

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (callbacksAfterStop, 0);

    renderer.reset();
    releaser.join();
}
