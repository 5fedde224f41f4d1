#include "ExternalCarrierDisplay.h"

#include "Editor.h"
#include "EmbeddedResources.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{

constexpr int meterMargin = 5;
constexpr int meterMaximumHeight = 10;
constexpr float dotDiameter = 3.0f;
const juce::Colour centreLineColour { 0x1aa1a2a3 };

/// Where a linear level stands on the meter's scale from -54 dBFS (0) to 0 dBFS (1).
float meterFraction (float linearLevel) noexcept
{
    using Meter = ExternalCarrierDisplay::LevelSegmentMeterView;

    if (! (linearLevel > 0.0f))
        return 0.0f;

    const float db = 20.0f * std::log10 (linearLevel);
    const float aboveFloor = db > Meter::lowestLevelDb ? db - Meter::lowestLevelDb : 0.0f;
    return std::clamp (aboveFloor / -Meter::lowestLevelDb, 0.0f, 1.0f);
}

/// Dot k of the meter is lit when its left edge lies left of the level's share of the width.
bool isDotLit (int dot, float fraction) noexcept
{
    return static_cast<float> (dot) < fraction * static_cast<float> (ExternalCarrierDisplay::LevelSegmentMeterView::numberOfDots);
}

} // namespace

ExternalCarrierDisplay::LevelSegmentMeterView::LevelSegmentMeterView (Editor& editorToUse)
    : editor (editorToUse)
{
}

ExternalCarrierDisplay::LevelSegmentMeterView::~LevelSegmentMeterView() = default;

int ExternalCarrierDisplay::LevelSegmentMeterView::countLitDots (float linearLevel) noexcept
{
    const auto fraction = meterFraction (linearLevel);
    int lit = 0;

    for (int dot = 0; dot < numberOfDots; ++dot)
        lit += isDotLit (dot, fraction) ? 1 : 0;

    return lit;
}

void ExternalCarrierDisplay::LevelSegmentMeterView::startRefreshing()
{
    startTimer (refreshIntervalMs);
}

float ExternalCarrierDisplay::LevelSegmentMeterView::readLevel() const noexcept
{
    return editor.getProcessor().sidechainLevel.load (std::memory_order_relaxed);
}

void ExternalCarrierDisplay::LevelSegmentMeterView::timerCallback()
{
    // Every repaint redraws the window round the meter too (through OpenGL, the whole window's
    // frame): only a picture that changes is worth one. The count asked for is kept here, not
    // in paint: a paint that never reaches the screen (JUCE paints an exposed window in
    // software, under what OpenGL draws next) must not stand for the picture shown.
    if (! isShowing())
        return;

    if (const auto lit = countLitDots (readLevel()); lit != requestedLitDots)
    {
        requestedLitDots = lit;
        repaint();
    }
}

void ExternalCarrierDisplay::LevelSegmentMeterView::enablementChanged()
{
    repaint();
}

void ExternalCarrierDisplay::LevelSegmentMeterView::paint (juce::Graphics& g)
{
    // Also when the meter is painted for another reason (its window exposed, the display's
    // activity changing): the picture always shows the level of now.
    const auto fraction = meterFraction (readLevel());
    const auto lit = isEnabled() ? Palette::meterSegmentOnColour : Palette::meterSegmentOnDisabledColour;
    const auto segmentWidth = static_cast<float> (getWidth()) / static_cast<float> (numberOfDots);
    const auto centreY = static_cast<float> (getHeight()) / 2.0f;

    for (int dot = 0; dot < numberOfDots; ++dot)
    {
        const auto centreX = (static_cast<float> (dot) + 0.5f) * segmentWidth;
        g.setColour (isDotLit (dot, fraction) ? lit : Palette::meterSegmentOffColour);
        g.fillEllipse (centreX - dotDiameter / 2.0f, centreY - dotDiameter / 2.0f, dotDiameter, dotDiameter);
    }
}

ExternalCarrierDisplay::ExternalCarrierDisplay (Editor& editor)
    : CarrierDisplayBase (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::sidechainActive)),
                          Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::sidechainInactive))),
      meterEnabledCallback (makeParameterValue (*editor.getProcessor().carrierEnabled),
                            [this] (const bool& isEnabled) { onMeterEnabledChanged (isEnabled); }),
      meter (editor)
{
    // In the carrier's state from the start: a meter rebuilt while the carrier is off (the
    // source changed) must not show lit dots until the first delivery of the value.
    meter.setEnabled (editor.getProcessor().carrierEnabled->get());
    meter.startRefreshing();
    addAndMakeVisible (meter);
    meterEnabledCallback.triggerAsyncUpdate();
}

ExternalCarrierDisplay::~ExternalCarrierDisplay() = default;

void ExternalCarrierDisplay::onMeterEnabledChanged (const bool& isEnabled)
{
    meter.setEnabled (isEnabled);
}

void ExternalCarrierDisplay::paint (juce::Graphics& g)
{
    CarrierDisplayBase::paint (g);

    const auto w = static_cast<float> (getWidth());
    const auto middle = static_cast<float> (getHeight()) / 2.0f;
    g.setColour (centreLineColour);
    g.drawLine (0.0f, middle, w, middle, 1.0f);
}

void ExternalCarrierDisplay::resized()
{
    CarrierDisplayBase::resized();

    const int innerWidth = std::max (0, getWidth() - 2 * meterMargin);
    const int innerHeight = std::max (0, getHeight() - 2 * meterMargin);
    const int meterHeight = std::min (meterMaximumHeight, innerHeight);
    meter.setBounds (meterMargin, meterMargin + innerHeight - meterHeight, innerWidth / 4, meterHeight);
}
