#pragma once

#include "EnvelopeRenderer.h"
#include "AsyncCallback.h"
#include "FiniteParameterAttachment.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Editor;

/// The live spectral display between the header and the tiles: the image of the input and
/// output spectra that its `EnvelopeRenderer` draws on a thread of its own, the frequency scale
/// along its bottom 22 pixels, a crosshair with a frequency and level readout while Shift is
/// held, and the split-frequency marker (`SplitFrequencySlider`) over the rest. It tells the
/// renderer the view's geometry, the split frequency and which curves and bands to draw, from
/// "splitFreq", "soloBand", "bypass", "lowBandOnOff" and "highBandOnOff". Transparent except
/// for what it draws: the editor's band background shows behind it.
///
/// Threads: the message thread (paint also on the OpenGL thread, under the message-manager
/// lock), except `onImageRendered`, which the renderer's thread calls with the renderer's lock
/// held; it takes `imageLock` inside that (lock order: renderer, then image). The message
/// thread never holds both.
/// Lifetime: the destructor removes the render job before any member goes.
class SpectralView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    class SplitFrequencySlider;

    /// The strip under the plot area that holds the scale labels.
    static constexpr int labelStripHeight = 22;

    /// Binds to the editor's processor; the renderer starts at once and idles until the first
    /// layout gives it a size.
    explicit SpectralView (Editor& editor);
    ~SpectralView() override;

    /// Sets the renderer's three layers from the current "bypass", "soloBand", "lowBandOnOff"
    /// and "highBandOnOff" (`regionLayers`).
    void updateRegionFlags();

    /// The split frequency for the renderer.
    void onSplitFrequencyChanged (float hz);

    /// [renderer thread] Keeps `image` for the next paint (replacing one not yet painted) and
    /// asks for a repaint on the message thread.
    void onImageRendered (juce::Image&& image);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    /// The input, output and difference layers for the parameters' values: while bypassed only
    /// the input is drawn, as a fading trail over both bands; otherwise the input as an overlay
    /// over the bands the solo choice (0 none, 1 low, 2 high) leaves, and the output (a trail)
    /// and the difference area (an overlay) over those of them whose band is switched on.
    [[nodiscard]] static std::array<EnvelopeRenderer::LayerSettings, 3> regionLayers (bool bypassed, int soloChoice, bool lowBandOn,
                                                                                     bool highBandOn) noexcept;

    struct ScaleLabel
    {
        juce::String text;
        int x;        ///< left end of the text
        int baseline; ///< y of the baseline
    };

    /// The frequency scale of a view `width` x `height`: 20, 50, 100 ... 10k, 20k, each centred
    /// on its frequency but kept inside the plot area's width, on one baseline 9 pixels above
    /// the bottom (30 pixels and more high).
    [[nodiscard]] static std::vector<ScaleLabel> scaleLabels (int width, int height, const juce::Font& font);

    struct CrosshairReadout
    {
        juce::Point<float> position; ///< the pointer, inside the plot area
        juce::String frequencyText;  ///< "640Hz", "1.5kHz"
        juce::String levelText;      ///< "-24dB"
        juce::Rectangle<float> frequencyBox;
        juce::Rectangle<float> levelBox;
    };

    /// The crosshair for the pointer at `mouse` in a view `width` x `height`: the frequency box
    /// up and left of the pointer, the level box down and right of it, both kept 5 pixels
    /// inside the plot area and pushed apart sideways where they would come within 10 pixels.
    /// A coordinate that is not a finite number is taken as the plot area's middle.
    [[nodiscard]] static CrosshairReadout crosshairReadout (juce::Point<float> mouse, int width, int height, const juce::Font& font);

    /// "640Hz" below 1 kHz (whole Hz), "1.5kHz" from 1 kHz (one decimal); empty for a value
    /// that is not a finite number.
    [[nodiscard]] static juce::String formatFrequency (float hz);

    /// [any thread] How many images the renderer has handed over so far: whether the display
    /// is still being drawn.
    [[nodiscard]] std::uint64_t getNumImagesReceived() const noexcept { return imagesReceived.load (std::memory_order_relaxed); }

    [[nodiscard]] bool isCrosshairVisible() const noexcept { return crosshairVisible; }
    [[nodiscard]] SplitFrequencySlider& getSlider() noexcept { return *slider; }
    [[nodiscard]] EnvelopeRenderer& getRenderer() noexcept { return renderer; }
    [[nodiscard]] Editor& getEditor() noexcept { return editor; }

private:
    void updateCrosshair (const juce::ModifierKeys& modifiers);
    void paintCrosshair (juce::Graphics& g);
    void paintScaleLabels (juce::Graphics& g);

    Editor& editor;
    EnvelopeRenderer renderer;
    juce::Image renderedImage;
    std::optional<juce::Image> pendingImage;
    juce::CriticalSection imageLock;
    std::atomic<std::uint64_t> imagesReceived { 0 };
    bool crosshairVisible = false;
    std::vector<ScaleLabel> layoutScaleLabels; ///< `scaleLabels` for the current size, set in `resized`
    FiniteParameterAttachment splitFrequencyAttachment;
    ValueChangedCallback<juce::Value> soloBandCallback;
    juce::Value bypassValue;
    ValueChangedCallback<bool> bypassCallback;
    ValueChangedCallback<bool> highBandOnCallback;
    ValueChangedCallback<bool> lowBandOnCallback;
    std::unique_ptr<SplitFrequencySlider> slider;
    halvex::AsyncCallback repaintCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralView)
};
