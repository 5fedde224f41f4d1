#pragma once

#include "FiniteParameterAttachment.h"
#include "SpectralView.h"
#include "ValueChangedCallback.h"
#include "compat/TextEntryKeyboardFocus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

/// The split-frequency marker of the spectral view: a hairline at "splitFreq" on the display's
/// frequency axis with a 9 x 20 handle at its foot, and, while the pointer is over it, a label
/// with the frequency beside the handle. It covers the view above the scale strip but takes the
/// mouse only on the marker and between it and its label; elsewhere events go to the view.
///
/// Dragging moves the split (one host gesture from press to release): freely, with Shift in
/// steps of 10 Hz below 1 kHz, 100 Hz below 10 kHz and 1 kHz above, or with Alt in whole octaves
/// from the frequency under the pointer at the first drag event (again after a modifier
/// change). A double click on the marker resets it to 640 Hz; a double click on the label opens
/// a text entry there (Return applies the typed number of Hz, clamped to 20 Hz to 20 kHz, as a
/// gesture of its own; a number that is not finite, such as "nan" or "inf", changes nothing;
/// Escape or leaving it changes nothing either). Dim while bypassed. The marker stands at the
/// last finite split frequency, whatever a host sends.
/// Threads: the message thread (paint also on the OpenGL thread, under the message-manager lock).
class SpectralView::SplitFrequencySlider : public juce::Component
{
public:
    /// Binds to the "splitFreq" and "bypass" parameters of the view's processor. The view
    /// places it and makes it visible.
    explicit SplitFrequencySlider (SpectralView& view);
    ~SplitFrequencySlider() override;

    /// Called on mouse enter, exit, down and up; the view repaints its labels with it.
    std::function<void()> onHoverChanged;

    /// The current split frequency, as `SpectralView::formatFrequency` writes it.
    [[nodiscard]] juce::String formatFrequency() const;

    /// Places the text entry (and the label, which shares its bounds) beside the handle.
    void updateEditorBounds();

    /// The cursor for the pointer at (x, y): an arrow over the label, a left-right arrow over
    /// the marker, a hand while a button is held on it.
    void updateHoverState (int x, int y);

    /// The text entry's Return: applies the typed frequency, unless the text does not start with
    /// a finite number, and closes the entry.
    void applyTypedFrequency();

    /// Hides the text entry and hands the keyboard back to where it was before the entry opened.
    void closeTextEntry();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    /// The frequency a drag to `pointerHz` sets: with Shift rounded to 10^max(floor(log10 f) -
    /// 1, 1) Hz (halves away from zero), else with Alt a whole number of octaves from
    /// `dragStartHz`, else `pointerHz` itself. Shift wins over Alt.
    [[nodiscard]] static float snappedFrequency (float pointerHz, const juce::ModifierKeys& modifiers, float dragStartHz) noexcept;

    /// The label box for a marker at `markerX` on a slider `width` x `height`: `textWidth` + 10
    /// wide and `fontHeight` high, centred on the handle's height, 10 pixels right of the marker
    /// (left of it once the marker passes the middle), kept 10 pixels inside either side.
    [[nodiscard]] static juce::Rectangle<int> labelBox (float markerX, int width, int height, float textWidth, float fontHeight) noexcept;

    [[nodiscard]] juce::TextEditor& getTextEditor() noexcept { return textEditor; }

private:
    [[nodiscard]] float markerX() const;
    [[nodiscard]] juce::Colour baseColour() const;
    void setSplitFrequency (float hz, bool asCompleteGesture);

    SpectralView& view;
    juce::AudioParameterFloat& splitFrequencyParameter;
    FiniteParameterAttachment splitFrequencyAttachment;
    juce::Value bypassValue;
    ValueChangedCallback<bool> bypassCallback;
    std::optional<int> dragStartX;
    juce::TextEditor textEditor;
    // The keys typed into the entry reach it also where the host's window holds X's focus.
    TextEntryKeyboardFocus keyboardFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitFrequencySlider)
};
