// One pass of the spectral display's renderer at the design size (912 x 340), as the window runs
// it about fifteen times a second while audio plays, and its parts: the grey input curve, the
// coloured output curve, the area between them and the fade of the trails. The frames are a
// voice-like spectrum (harmonics of 180 Hz over a falling slope, with a seeded ripple) at
// 48 kHz, the output the same spectrum a little brighter and moved up in frequency, so the two
// curves and the area between them cover the whole width. The layers are those of the window
// with nothing bypassed or soloed: the input as an overlay, the output as a trail, the area as
// an overlay.
//
// `RenderPass` runs whole passes (fade, trails, copy, overlays, hand-over) without the pause that
// paces them; the others time one part on the image of a finished pass, so the trails are there.

#include "editor/EnvelopeRenderer.h"
#include "editor/ViewGeometry.h"

#include "Algorithms/Vector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int viewWidth = 912;
constexpr int viewHeight = 340;
constexpr int labelStrip = 22;
constexpr double sampleRate = 48000.0;
constexpr std::size_t frameSize = 4097;

std::vector<float> voiceLikeSpectrum (float brightness, float shift)
{
    std::vector<float> frame (frameSize);
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> ripple (0.5f, 1.0f);
    // As the renderer reads a frame: value k at k / (n - 1) times the sample rate.
    const float hzPerBin = static_cast<float> (sampleRate) / static_cast<float> (frameSize - 1);

    for (std::size_t bin = 0; bin < frameSize; ++bin)
    {
        const float hz = static_cast<float> (bin) * hzPerBin / shift;
        const float slope = 0.1f * brightness / (1.0f + hz / 500.0f);
        const float harmonic = 0.5f + 0.5f * std::cos (2.0f * 3.14159265f * hz / 180.0f);
        frame[bin] = slope * (0.05f + harmonic * harmonic) * ripple (random);
    }

    return frame;
}

class EndlessFrames final : public EnvelopeRenderer::FrameSource
{
public:
    EndlessFrames() : input (voiceLikeSpectrum (1.0f, 1.0f)), output (voiceLikeSpectrum (1.5f, 1.3f)) {}

    bool popInputFrame (halvex::Vector<float>& frame) override { return copy (input, frame); }
    bool popOutputFrame (halvex::Vector<float>& frame) override { return copy (output, frame); }
    double getSampleRate() override { return sampleRate; }

private:
    static bool copy (const std::vector<float>& from, halvex::Vector<float>& frame)
    {
        if (frame.size != from.size())
            frame.resize (from.size());

        std::copy (from.begin(), from.end(), frame.data);
        return true;
    }

    std::vector<float> input;
    std::vector<float> output;
};

/// Passes run back to back: the pause that paces them returns at once.
class NoPauseClock final : public EnvelopeRenderer::Clock
{
public:
    std::int64_t nowMs() override { return 0; }
    void pause (int) override {}
};

struct Display
{
    Display()
        : renderer (frames, clock, [this] (juce::Image&& image) { delivered = std::move (image); })
    {
        renderer.setGeometry (ViewGeometry::forSpectralView (viewWidth, viewHeight, labelStrip));
        using Flags = EnvelopeRenderer::EnvelopeRegionFlags;
        using Mode = EnvelopeRenderer::DrawMode;
        renderer.setLayerSettings (EnvelopeRenderer::Layer::input, { Mode::overlay, Flags::both });
        renderer.setLayerSettings (EnvelopeRenderer::Layer::output, { Mode::trail, Flags::both });
        renderer.setLayerSettings (EnvelopeRenderer::Layer::difference, { Mode::overlay, Flags::both });
        renderer.setSplitFrequency (640.0f);

        // A few passes first, so the trails have built up as in a playing window.
        for (int pass = 0; pass < 8; ++pass)
            renderer.renderPass();
    }

    EndlessFrames frames;
    NoPauseClock clock;
    juce::Image delivered;
    EnvelopeRenderer renderer;
};

void RenderPass (benchmark::State& state)
{
    Display display;

    for (auto _ : state)
        display.renderer.renderPass();
}

/// One curve of the display, input or output: the spectrum's shape and the bands' colours differ.
void timeCurve (benchmark::State& state, float brightness, float shift, juce::Colour lowColour, juce::Colour highColour)
{
    Display display;
    auto target = display.delivered.createCopy();
    const auto curve = voiceLikeSpectrum (brightness, shift);
    const halvex::VectorView<const float> spectrum { curve.data(), curve.size() };

    for (auto _ : state)
        display.renderer.renderInputOrOutput (spectrum, target, EnvelopeRenderer::EnvelopeRegionFlags::both, lowColour, highColour);
}

void InputCurve (benchmark::State& state)
{
    timeCurve (state, 1.0f, 1.0f, juce::Colours::grey, juce::Colours::grey);
}

void OutputCurve (benchmark::State& state)
{
    timeCurve (state, 1.5f, 1.3f, juce::Colours::blue, juce::Colours::orange);
}

void DifferenceArea (benchmark::State& state)
{
    Display display;
    auto target = display.delivered.createCopy();

    for (auto _ : state)
        display.renderer.renderDifferenceArea (target, EnvelopeRenderer::EnvelopeRegionFlags::both);
}

void Fade (benchmark::State& state)
{
    Display display;
    const auto original = display.delivered.createCopy();

    for (auto _ : state)
    {
        // The fade works in place: start each time from the same picture.
        state.PauseTiming();
        auto image = original.createCopy();
        state.ResumeTiming();

        benchmark::DoNotOptimize (EnvelopeRenderer::fadeImage (image));
    }
}

} // namespace

BENCHMARK (RenderPass)->Unit (benchmark::kMillisecond);
BENCHMARK (InputCurve)->Unit (benchmark::kMillisecond);
BENCHMARK (OutputCurve)->Unit (benchmark::kMillisecond);
BENCHMARK (DifferenceArea)->Unit (benchmark::kMillisecond);
BENCHMARK (Fade)->Unit (benchmark::kMillisecond);
