/*
 * Shows the processor's spectral envelopes as images rendered away from paint, with a
 * split-frequency slider on top, a frequency scale along the bottom and a crosshair readout while
 * Shift is held. Parameter listeners (split frequency, solo band, bypass, band on/off) push new
 * settings to the renderer. The renderer returns each finished image through a callback that
 * stores it under a lock and schedules an asynchronous repaint; paint takes the newest image.
 * resized sizes the slider above the scale strip, recomputes the label positions and gives the
 * renderer its geometry. The destructor stops the renderer before any member it calls into is
 * destroyed.
 */
#include "SpectralView.h"

#include "Editor.h"
#include "FrequencyAxis.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "SharedFonts.h"
#include "SpectralViewSplitFrequencySlider.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>

namespace
{

using Flags = EnvelopeRenderer::EnvelopeRegionFlags;
using Mode = EnvelopeRenderer::DrawMode;

constexpr float readoutFontHeight = 18.0f;
// Gap between the pointer and each readout box, and between the boxes and the plot's edges.
constexpr float readoutGap = 5.0f;
constexpr float readoutPadding = 10.0f;
// The lines across the whole view are faint; the stretch near the pointer uses the darker alpha.
constexpr juce::uint8 crosshairAlpha = 0x33;
constexpr juce::uint8 crosshairNearAlpha = 0x99;
constexpr float hoveredLabelBrightening = 0.4f;

/// The height of the scale strip in a view `height` high: all of a view lower than the strip.
int labelStripIn (int height)
{
    // A view lower than the strip is all strip, so the slider above it gets zero height rather
    // than a negative one.
    return std::min (height, SpectralView::labelStripHeight);
}

} // namespace

SpectralView::SpectralView (Editor& editorToUse)
    : editor (editorToUse),
      renderer (editorToUse.getProcessor(),
                [safeThis = juce::Component::SafePointer<SpectralView> (this)] (juce::Image&& image) {
                    // The destructor stops the renderer before the view goes; a late image is dropped.
                    if (auto* view = safeThis.getComponent())
                        view->onImageRendered (std::move (image));
                }),
      splitFrequencyAttachment (*editorToUse.getProcessor().splitFreq, [this] (float hz) { onSplitFrequencyChanged (hz); }),
      soloBandCallback (makeParameterValue (*editorToUse.getProcessor().soloBand), [this] (const juce::Value&) { updateRegionFlags(); }),
      bypassValue (makeParameterValue (*editorToUse.getProcessor().bypass)),
      bypassCallback (bypassValue,
                      [this] (const bool&) {
                          // Bypass also changes the scale labels' colour, so it repaints; the
                          // other parameters only change the renderer's settings.
                          updateRegionFlags();
                          repaint();
                      }),
      highBandOnCallback (makeParameterValue (*editorToUse.getProcessor().highBandOnOff), [this] (const bool&) { updateRegionFlags(); }),
      lowBandOnCallback (makeParameterValue (*editorToUse.getProcessor().lowBandOnOff), [this] (const bool&) { updateRegionFlags(); }),
      slider (std::make_unique<SplitFrequencySlider> (*this)),
      repaintCallback ([this] { repaint(); })
{
    setWantsKeyboardFocus (true);
    setTooltip (juce::translate ("tooltipSpectralView"));
    // Pushes the current split frequency to the renderer now rather than waiting for the first
    // change.
    splitFrequencyAttachment.sendInitialUpdate();

    // Hovering the slider changes the label colour and hides the crosshair, so both need a
    // repaint.
    slider->onHoverChanged = [this] { repaint(); };
    addAndMakeVisible (*slider);

    // The layers start from the parameters' current values.
    updateRegionFlags();
}

SpectralView::~SpectralView()
{
    // Before any member goes: a pass that is running may still deliver an image.
    renderer.stopJob();
}

std::array<EnvelopeRenderer::LayerSettings, 3> SpectralView::regionLayers (bool bypassed, int soloChoice, bool lowBandOn,
                                                                           bool highBandOn) noexcept
{
    // Solo choice 1 drops the region above the split and choice 2 the region below; any other
    // choice keeps both. Example: choice 1 with both bands on gives solo = below, bands = below.
    const auto solo = (soloChoice != 1 ? Flags::aboveSplit : Flags::none) | (soloChoice != 2 ? Flags::belowSplit : Flags::none);
    const auto switchedOn = (lowBandOn ? Flags::belowSplit : Flags::none) | (highBandOn ? Flags::aboveSplit : Flags::none);
    const auto bands = switchedOn & solo;

    // Bypassed: the input is drawn as a trail over both regions, and the output and difference
    // layers are set to off over the active bands.
    if (bypassed)
        return { { { Mode::trail, Flags::both }, { Mode::off, bands }, { Mode::off, bands } } };

    // Active: the input is an overlay over the soloed regions, the output a trail and the
    // difference an overlay over the bands both switched on and soloed.
    return { { { Mode::overlay, solo }, { Mode::trail, bands }, { Mode::overlay, bands } } };
}

void SpectralView::updateRegionFlags()
{
    auto& processor = editor.getProcessor();
    const auto layers = regionLayers (processor.bypass->get(), processor.soloBand->getIndex(), processor.lowBandOnOff->get(),
                                      processor.highBandOnOff->get());

    // The layer order must match the order of the array regionLayers returns.
    renderer.setLayerSettings (EnvelopeRenderer::Layer::input, layers[0]);
    renderer.setLayerSettings (EnvelopeRenderer::Layer::output, layers[1]);
    renderer.setLayerSettings (EnvelopeRenderer::Layer::difference, layers[2]);
}

void SpectralView::onSplitFrequencyChanged (float hz)
{
    renderer.setSplitFrequency (hz);
}

void SpectralView::onImageRendered (juce::Image&& image)
{
    {
        // The lock is held only for the move, and a newer image replaces one that paint has not
        // taken yet, so only the latest is ever drawn.
        const juce::ScopedLock sl (imageLock);
        pendingImage = std::move (image);
    }

    // A plain count; no other data is ordered by it, so relaxed ordering is enough.
    imagesReceived.fetch_add (1, std::memory_order_relaxed);

    // The callback may arrive off the message thread; the async update moves the repaint onto it
    // and merges several images into one repaint.
    repaintCallback.triggerAsyncUpdate();
}

//==============================================================================
void SpectralView::paint (juce::Graphics& g)
{
    juce::Image image;

    {
        const juce::ScopedLock sl (imageLock);

        if (pendingImage.has_value())
        {
            // The taken image is kept, so later repaints without a new image redraw the last one.
            renderedImage = std::move (*pendingImage);
            pendingImage.reset();
        }

        // Drawing happens after the lock is released, so a delivery is never held up by painting.
        image = renderedImage;
    }

    if (image.isValid())
        g.drawImageAt (image, 0, 0);

    // isMouseOver (false) is true only over the view itself, not over its child slider.
    if (crosshairVisible && isMouseOver (false))
        paintCrosshair (g);

    paintScaleLabels (g);
}

void SpectralView::paintCrosshair (juce::Graphics& g)
{
    const auto font = g.getCurrentFont().withHeight (readoutFontHeight);
    const auto readout = crosshairReadout (getMouseXYRelative().toFloat(), getWidth(), getHeight(), font);
    // Rounded to whole pixels so the 1-pixel lines fall on one pixel column and row rather than
    // blurring across two.
    const auto x = static_cast<float> (juce::roundToInt (readout.position.x));
    const auto y = static_cast<float> (juce::roundToInt (readout.position.y));

    g.setColour (Palette::spectrumScaleColour.withAlpha (crosshairAlpha));
    g.fillRect (x, 0.0f, 1.0f, static_cast<float> (getHeight()));
    g.fillRect (0.0f, y, static_cast<float> (getWidth()), 1.0f);

    // Darker near the pointer, as far as the readouts reach.
    const auto reachY = std::max (readout.frequencyBox.getHeight(), readout.levelBox.getHeight());
    const auto reachX = std::max (readout.frequencyBox.getWidth(), readout.levelBox.getWidth());
    g.setColour (Palette::spectrumScaleColour.withAlpha (crosshairNearAlpha));
    g.fillRect (x, readout.position.y - reachY, 1.0f, 2.0f * reachY);
    g.fillRect (readout.position.x - reachX, y, 2.0f * reachX, 1.0f);

    g.setColour (Palette::spectrumScaleColour);
    g.setFont (font);
    g.drawText (readout.frequencyText, readout.frequencyBox, juce::Justification::centred, true);
    g.drawText (readout.levelText, readout.levelBox, juce::Justification::centred, true);
}

void SpectralView::paintScaleLabels (juce::Graphics& g)
{
    auto colour = Palette::spectrumScaleColour;

    // Slider hover or drag takes precedence over the bypass dimming; hovering the slider then also
    // brightens whichever colour was chosen.
    if (slider->isMouseOverOrDragging())
        colour = Palette::spectrumScaleHoverColour;
    else if (static_cast<bool> (bypassValue.getValue()))
        colour = Palette::splitSliderDimColour;

    if (slider->isMouseOver())
        colour = colour.brighter (hoveredLabelBrightening);

    g.setColour (colour);
    g.setFont (getSharedFonts().scaleLabelFont);

    for (const auto& label : layoutScaleLabels)
        g.drawSingleLineText (label.text, label.x, label.baseline);
}

std::vector<SpectralView::ScaleLabel> SpectralView::scaleLabels (int width, int height, const juce::Font& font)
{
    static constexpr int frequencies[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
    constexpr int margin = static_cast<int> (spectralAxisMarginPixels);

    // The strip is 30 pixels, or the whole view when it is lower; the baseline sits 70% of the way
    // down it. Example: height 300 gives round (270 + 21) = 291.
    const auto stripHeight = static_cast<float> (std::min (height, 30));
    const auto baseline = juce::roundToInt (static_cast<float> (height) - stripHeight + 0.7f * stripHeight);

    std::vector<ScaleLabel> labels;

    for (const auto hz : frequencies)
    {
        // All values from 1000 up are whole thousands, so integer division is exact: 2000 gives
        // "2k".
        const auto text = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        const auto textWidth = static_cast<int> (std::ceil (getStringWidth (font, text)));
        // Each label is centred on its frequency's x position before clamping.
        const auto centred = juce::roundToInt (frequencyToX (static_cast<float> (hz), static_cast<float> (width))) - textWidth / 2;

        // The outer labels end at the plot area's edges rather than reach past them.
        const auto x = std::clamp (centred, margin, margin + std::max (width - 2 * margin - textWidth, 0));
        labels.push_back ({ text, x, baseline });
    }

    return labels;
}

juce::String SpectralView::formatFrequency (float hz)
{
    // A non-finite frequency gives empty text, which leaves a padding-wide box with nothing in it.
    if (! std::isfinite (hz))
        return {};

    // Example: 1234.5 Hz gives "1.2kHz"; 999.6 Hz stays below the branch and rounds to "1000Hz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + "kHz";

    return juce::String (juce::roundToInt (hz)) + "Hz";
}

SpectralView::CrosshairReadout SpectralView::crosshairReadout (juce::Point<float> mouse, int width, int height, const juce::Font& font)
{
    const auto geometry = ViewGeometry::forSpectralView (width, height, labelStripIn (height));
    const auto plotArea = juce::Rectangle<float> (geometry.insetLeft, geometry.insetTop, geometry.width - geometry.insetLeft - geometry.insetRight,
                                                  geometry.height - geometry.insetTop - geometry.insetBottom);

    // std::clamp passes NaN through, and the boxes are built round the position.
    const auto finiteOr = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    const auto middle = plotArea.getCentre();

    CrosshairReadout readout;
    // The max keeps each clamp's upper bound at or above the lower one when the plot area has no
    // size.
    readout.position = { std::clamp (finiteOr (mouse.x, middle.x), plotArea.getX(), std::max (plotArea.getX(), plotArea.getRight())),
                         std::clamp (finiteOr (mouse.y, middle.y), plotArea.getY(), std::max (plotArea.getY(), plotArea.getBottom())) };
    readout.frequencyText = formatFrequency (geometry.xToFrequency (readout.position.x));

    // The level text stays empty where the decibel value is not finite.
    if (const auto decibels = geometry.yToDecibels (readout.position.y); std::isfinite (decibels))
        readout.levelText = juce::String (juce::roundToInt (decibels)) + "dB";

    const auto boxHeight = font.getHeight();
    const auto frequencyWidth = getStringWidth (font, readout.frequencyText) + readoutPadding;
    const auto levelWidth = getStringWidth (font, readout.levelText) + readoutPadding;
    const auto inside = plotArea.reduced (readoutGap);

    // The frequency box sits above and left of the pointer and the level box below and right; both
    // are held inside the plot area inset by the gap.
    readout.frequencyBox = juce::Rectangle<float> (readout.position.x - readoutGap - frequencyWidth, readout.position.y - readoutGap - boxHeight,
                                                   frequencyWidth, boxHeight)
                               .constrainedWithin (inside);
    readout.levelBox = juce::Rectangle<float> (readout.position.x + readoutGap, readout.position.y + readoutGap, levelWidth, boxHeight)
                           .constrainedWithin (inside);

    // Near a corner both boxes are pushed against the same edges: the one nearer the middle
    // gives way sideways, towards its own side of the pointer.
    const auto overlap = readout.frequencyBox.expanded (readoutGap).getIntersection (readout.levelBox.expanded (readoutGap));

    // Example: a pointer in the plot's top-left corner pushes both boxes against the same top and
    // left edges, where they overlap.
    if (overlap.getWidth() > 0.0f && overlap.getHeight() > 0.0f)
    {
        // The box nearer the middle moves: the frequency box to the left, the level box to the
        // right, each by the overlap's width.
        if (readout.frequencyBox.getCentre().getDistanceFrom (middle) < readout.levelBox.getCentre().getDistanceFrom (middle))
            readout.frequencyBox.translate (-overlap.getWidth(), 0.0f);
        else
            readout.levelBox.translate (overlap.getWidth(), 0.0f);
    }

    return readout;
}

//==============================================================================
void SpectralView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The slider covers everything above the scale strip.
    slider->setBounds (0, 0, width, height - labelStripIn (height));
    layoutScaleLabels = scaleLabels (width, height, getSharedFonts().scaleLabelFont);
    // A zero-sized view gives the renderer an empty geometry instead of one computed from no area.
    renderer.setGeometry (width > 0 && height > 0 ? ViewGeometry::forSpectralView (width, height, labelStripIn (height)) : ViewGeometry {});
}

// Enter, move and exit all recompute the crosshair, so it appears, follows and disappears with the
// pointer.
void SpectralView::mouseMove (const juce::MouseEvent& event)
{
    updateCrosshair (event.mods);
}

void SpectralView::mouseEnter (const juce::MouseEvent& event)
{
    updateCrosshair (event.mods);
}

void SpectralView::mouseExit (const juce::MouseEvent& event)
{
    updateCrosshair (event.mods);
}

void SpectralView::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    updateCrosshair (modifiers);
    // The base implementation passes the change on to the parent.
    juce::Component::modifierKeysChanged (modifiers);
}

void SpectralView::updateCrosshair (const juce::ModifierKeys& modifiers)
{
    // The marker keeps its own cursor, so no crosshair over it.
    crosshairVisible = modifiers.isShiftDown() && ! slider->isMouseOverOrDragging();
    // The system pointer is hidden while the crosshair stands in for it.
    setMouseCursor (crosshairVisible ? juce::MouseCursor::NoCursor : juce::MouseCursor::NormalCursor);
    // Repaints on every update so the crosshair and readouts follow the pointer.
    repaint();
}
