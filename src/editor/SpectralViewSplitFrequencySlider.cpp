/*
 * Implements the split-frequency marker: mapping between the parameter and an x position on the
 * view's frequency axis, snapping of drags, the hover label and the typed entry. Every change goes
 * through `setSplitFrequency` to the attachment, whose callback moves the label and repaints, so
 * the marker follows host changes too. The label and the text entry share one set of bounds,
 * `textEditor`'s: `paint` draws the label there while the entry is hidden, and `hitTest` and
 * `updateHoverState` read those bounds. `dragStartX` is set by the first drag event and cleared by
 * `mouseUp` and `modifierKeysChanged`.
 */
#include "SpectralViewSplitFrequencySlider.h"

#include "Editor.h"
#include "FrequencyAxis.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "TypedNumber.h"
#include "compat/FontOptions.h"
#include "compat/StringWidth.h"

#include <algorithm>
#include <cmath>

namespace
{

// The handle is centred on the marker line; `hitTest` takes its width as 9 whole pixels.
constexpr float handleWidth = 9.0f;
constexpr float handleHeight = 20.0f;
constexpr float handleCornerSize = 4.0f;
constexpr float labelCornerSize = 2.0f;
// The label is filled with the marker's colour at brightness 0.2 and lettered in the full colour.
constexpr float labelBrightness = 0.2f;
constexpr float labelGap = 10.0f;
constexpr float labelPadding = 10.0f;
constexpr float labelEdgeMargin = 10.0f;
constexpr float textEntryFontHeight = 18.0f;

} // namespace

SpectralView::SplitFrequencySlider::SplitFrequencySlider (SpectralView& viewToUse)
    : view (viewToUse),
      splitFrequencyParameter (*viewToUse.getEditor().getProcessor().splitFreq),
      splitFrequencyAttachment (splitFrequencyParameter,
                                [this] (float) {
                                    // The label's x and width both depend on the frequency, so
                                    // every change, including one from the host, moves it.
                                    updateEditorBounds();
                                    repaint();
                                }),
      bypassValue (makeParameterValue (*viewToUse.getEditor().getProcessor().bypass)),
      bypassCallback (bypassValue, [this] (const bool&) { repaint(); })
{
    setWantsKeyboardFocus (true);

    textEditor.setFont (compat::makeFont (compat::FontOptions (textEntryFontHeight, juce::Font::plain)));
    textEditor.setSelectAllWhenFocused (true);
    // Losing focus closes the entry without applying it; only Return applies the text.
    textEditor.onEscapeKey = [this] { closeTextEntry(); };
    textEditor.onFocusLost = [this] { closeTextEntry(); };
    textEditor.onReturnKey = [this] { applyTypedFrequency(); };
    // Hidden until a double click on the label.
    addChildComponent (textEditor);
}

SpectralView::SplitFrequencySlider::~SplitFrequencySlider() = default;

juce::String SpectralView::SplitFrequencySlider::formatFrequency() const
{
    return SpectralView::formatFrequency (splitFrequencyAttachment.getValue());
}

float SpectralView::SplitFrequencySlider::markerX() const
{
    // Uses the view's width, not the slider's, so the marker lands where the view's frequency axis
    // puts the same frequency.
    return frequencyToX (splitFrequencyAttachment.getValue(), static_cast<float> (view.getWidth()));
}

juce::Colour SpectralView::SplitFrequencySlider::baseColour() const
{
    return static_cast<bool> (bypassValue.getValue()) ? Palette::splitSliderDimColour : Palette::splitSliderColour;
}

//==============================================================================
juce::Rectangle<int> SpectralView::SplitFrequencySlider::labelBox (float markerX, int width, int height, float textWidth,
                                                                  float fontHeight) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto boxWidth = textWidth + labelPadding;

    // Beside the handle, on the side with more room.
    const auto x = w / 2.0f < markerX ? markerX - labelGap - boxWidth : markerX + labelGap;
    // For a height of 200 and a font height of 18, y = 200 - 10 - 9 = 181, so the box's middle
    // (190) meets the handle's middle.
    const auto box = juce::Rectangle<float> (x, h - handleHeight / 2.0f - fontHeight / 2.0f, boxWidth, fontHeight);

    // The allowed area runs from x 10 to width - 10.
    return box.constrainedWithin ({ labelEdgeMargin, 0.0f, w - 2.0f * labelEdgeMargin, h }).toNearestInt();
}

void SpectralView::SplitFrequencySlider::updateEditorBounds()
{
    // Nothing to place against before the first layout.
    if (view.getWidth() <= 0 || getWidth() <= 0)
        return;

    const auto font = textEditor.getFont();
    // The width follows the text, so "1.5kHz" gets a wider box than "640Hz".
    textEditor.setBounds (labelBox (markerX(), getWidth(), getHeight(), getStringWidth (font, formatFrequency()), font.getHeight()));
}

float SpectralView::SplitFrequencySlider::snappedFrequency (float pointerHz, const juce::ModifierKeys& modifiers, float dragStartHz) noexcept
{
    if (modifiers.isShiftDown())
    {
        // Two significant digits, but never finer than 10 Hz.
        const auto step = std::pow (10.0f, std::max (std::floor (std::log10 (pointerHz)) - 1.0f, 1.0f));
        // 3456 Hz gives step 100 and 3500; 640 gives step 10 and 640; 45 gives floor(1.65) - 1 =
        // 0, raised to 1, so step 10 and 50.
        return step * std::round (pointerHz / step);
    }

    if (modifiers.isAltDown())
        return std::exp2 (std::log2 (dragStartHz) + std::round (std::log2 (pointerHz) - std::log2 (dragStartHz)));

    return pointerHz;
}

void SpectralView::SplitFrequencySlider::setSplitFrequency (float hz, bool asCompleteGesture)
{
    // The range clamps to 20 Hz to 20 kHz; a value that would not change the parameter is not
    // sent to the host at all.
    const juce::AudioProcessorParameter& parameter = splitFrequencyParameter;

    // The base-class reference gives `getValue`, the normalised 0 to 1 value, the same scale
    // `convertTo0to1` returns.
    if (juce::approximatelyEqual (splitFrequencyParameter.convertTo0to1 (hz), parameter.getValue()))
        return;

    // Typed values are a gesture of their own; drags and double-click resets fall inside the
    // gesture `mouseDown` opened.
    if (asCompleteGesture)
        splitFrequencyAttachment.setValueAsCompleteGesture (hz);
    else
        splitFrequencyAttachment.setValueAsPartOfGesture (hz);
}

void SpectralView::SplitFrequencySlider::applyTypedFrequency()
{
    // The leading number in Hz; text after it is ignored, and text that does not start with a
    // number changes nothing. It is clamped before it becomes a float, which a huge number would
    // overflow.
    if (const auto typedHz = readTypedNumber (textEditor.getText()))
    {
        // The clamp happens in double, before the narrowing cast.
        const auto& range = splitFrequencyParameter.getNormalisableRange();
        setSplitFrequency (static_cast<float> (std::clamp (*typedHz, static_cast<double> (range.start), static_cast<double> (range.end))), true);
    }

    // Closes the entry whether or not the text held a number.
    closeTextEntry();
}

void SpectralView::SplitFrequencySlider::closeTextEntry()
{
    textEditor.setVisible (false);
    keyboardFocus.giveBack();
}

//==============================================================================
bool SpectralView::SplitFrequencySlider::hitTest (int x, int y)
{
    // The handle's left edge: a marker at 100.3 gives round(95.8) = 96, so x 96 to 104 hits.
    const auto marker = juce::roundToInt (markerX() - handleWidth / 2.0f);

    if (x >= marker && x < marker + static_cast<int> (handleWidth) && y >= 0 && y < getHeight())
        return true;

    // The gap between the handle and its label belongs to the label.
    const auto label = textEditor.getBounds();
    // 4 is the middle column of the 9-pixel handle.
    const auto centre = marker + 4;
    const bool labelIsLeft = centre >= label.getX() + label.getWidth() / 2;
    // With the handle at 96 (centre 100) and a label at x 110 and 50 wide, the label's middle is
    // 135, so the label counts as right and x 100 to 160 hits.
    const auto from = labelIsLeft ? std::min (centre, label.getX()) : centre;
    const auto to = labelIsLeft ? centre : label.getRight();

    return x >= from && x < to && y >= label.getY() && y < label.getBottom();
}

void SpectralView::SplitFrequencySlider::updateHoverState (int x, int y)
{
    if (textEditor.getBounds().contains (x, y))
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        setMouseCursor (isMouseButtonDown() ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::LeftRightResizeCursor);
}

void SpectralView::SplitFrequencySlider::paint (juce::Graphics& g)
{
    // A disabled slider draws neither the marker nor the label.
    if (! isEnabled())
        return;

    const auto base = baseColour();
    const auto x = markerX();
    const auto h = static_cast<float> (getHeight());

    juce::Path marker;
    // The hairline runs from the top down to the top of the handle.
    marker.addLineSegment ({ x, 0.0f, x, h - handleHeight }, 1.0f);
    marker.addRoundedRectangle (x - handleWidth / 2.0f, h - handleHeight, handleWidth, handleHeight, handleCornerSize);
    // `false` counts only the slider itself, not the open text entry, as hovered.
    g.setColour (isMouseOver (false) ? Palette::splitSliderHoverColour : base);
    g.fillPath (marker);

    // The open entry draws itself in these bounds, so the label is skipped then.
    if (isMouseOverOrDragging() && ! textEditor.isVisible())
    {
        const auto box = textEditor.getBounds().toFloat();
        g.setColour (base.withBrightness (labelBrightness));
        g.fillRoundedRectangle (box, labelCornerSize);
        g.setColour (base);
        g.setFont (textEditor.getFont());
        g.drawText (formatFrequency(), box, juce::Justification::centred, true);
    }
}

void SpectralView::SplitFrequencySlider::resized()
{
    updateEditorBounds();
}

//==============================================================================
void SpectralView::SplitFrequencySlider::mouseMove (const juce::MouseEvent& event)
{
    updateHoverState (event.x, event.y);
}

void SpectralView::SplitFrequencySlider::mouseEnter (const juce::MouseEvent& event)
{
    updateHoverState (event.x, event.y);

    if (onHoverChanged)
        onHoverChanged();

    repaint();
}

void SpectralView::SplitFrequencySlider::mouseExit (const juce::MouseEvent&)
{
    if (onHoverChanged)
        onHoverChanged();

    repaint();
}

void SpectralView::SplitFrequencySlider::mouseDown (const juce::MouseEvent& event)
{
    // Every press is one gesture, closed by its release, whatever it turns out to be.
    splitFrequencyAttachment.beginGesture();
    updateHoverState (event.x, event.y);

    if (event.getNumberOfClicks() >= 2)
    {
        if (textEditor.getBounds().contains (event.getPosition()))
        {
            // Pre-filled with the current value in whole Hz, without sending a change message.
            textEditor.setText (juce::String (juce::roundToInt (splitFrequencyAttachment.getValue())), false);
            textEditor.setVisible (true);
            keyboardFocus.take (textEditor);
            textEditor.toFront (true);
        }
        else
        {
            const juce::AudioProcessorParameter& parameter = splitFrequencyParameter;
            // The reset joins the gesture the press opened.
            setSplitFrequency (splitFrequencyParameter.convertFrom0to1 (parameter.getDefaultValue()), false);
        }
    }

    if (onHoverChanged)
        onHoverChanged();
}

void SpectralView::SplitFrequencySlider::mouseDrag (const juce::MouseEvent& event)
{
    // The drag that follows a double click changes nothing.
    if (event.getNumberOfClicks() > 1)
        return;

    // The anchor is taken at the first drag event, not at the press.
    if (! dragStartX.has_value())
        dragStartX = event.x;

    const auto width = static_cast<float> (view.getWidth());
    // Pointer positions map on the view's width, the same scale `markerX` uses.
    const auto pointerHz = xToFrequency (static_cast<float> (event.x), width);
    const auto dragStartHz = xToFrequency (static_cast<float> (*dragStartX), width);
    setSplitFrequency (snappedFrequency (pointerHz, event.mods, dragStartHz), false);
}

void SpectralView::SplitFrequencySlider::mouseUp (const juce::MouseEvent& event)
{
    dragStartX.reset();
    // Closes the gesture opened in `mouseDown`, including after a double click.
    splitFrequencyAttachment.endGesture();
    updateHoverState (event.x, event.y);

    if (onHoverChanged)
        onHoverChanged();
}

void SpectralView::SplitFrequencySlider::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Octaves count again from where the pointer is at the next drag event.
    dragStartX.reset();

    // The view beneath follows Shift for its crosshair.
    juce::Component::modifierKeysChanged (modifiers);
}
