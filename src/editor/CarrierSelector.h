#pragma once

#include "FiniteParameterAttachment.h"
#include "IconButton.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Editor;

/// The carrier tile's source chooser for "carrierSource": the current carrier's name between a
/// left and a right arrow, on a faint rounded panel. Either arrow switches between "Noise" and
/// "Sidechain", wrapping round; a click on the name opens a list of the two. The "n/a" choices
/// that the parameter also holds are never offered and count as "Noise" wherever they are read.
/// A choice equal to the current one writes nothing to the host. Name and arrows are brighter
/// while the carrier is on, and greyed out while the plug-in is bypassed.
/// Threads: the message thread.
class CarrierSelector : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    /// Binds to the parameters of `editor`'s processor; the editor outlives the selector.
    explicit CarrierSelector (Editor& editor);
    ~CarrierSelector() override;

    /// The carrier source as the editor reads it: the choice index, with every index above the
    /// sidechain's counted as the noise carrier.
    [[nodiscard]] static int effectiveCarrierIndex (const juce::AudioParameterChoice& carrierSource) noexcept;

    static constexpr int noiseIndex = 0;
    static constexpr int sidechainIndex = 1;

    /// The left arrow's choice: the sidechain from the noise, else the previous one.
    void selectPrevious();

    /// The right arrow's choice: the noise from the sidechain, else the next one.
    void selectNext();

    /// A choice of the popup list.
    void onPopupItemChosen (int index);

    /// Shows the current carrier's name.
    void onCarrierSourceChanged (float unused);

    /// Arrow and name colours from "carrierEnabled" and "bypass".
    void updateColours();

    /// A mouse-up on the name opens the list, right-aligned under the name (above it when there
    /// is no room below); the current carrier is marked.
    void mouseUp (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    [[nodiscard]] halvex::IconButton& getPreviousButton() noexcept { return previousButton; }
    [[nodiscard]] halvex::IconButton& getNextButton() noexcept { return nextButton; }
    [[nodiscard]] juce::Label& getNameLabel() noexcept { return nameLabel; }

private:
    /// Sets "carrierSource" to `index` (notifying the host) unless it is already there.
    void assign (int index);

    Editor& editor;
    juce::AudioParameterChoice& carrierSource;
    FiniteParameterAttachment carrierSourceAttachment;
    halvex::IconButton previousButton;
    halvex::IconButton nextButton;
    juce::Label nameLabel;
    juce::Value carrierEnabledValue;
    ValueChangedCallback<juce::Value> carrierEnabledCallback;
    juce::Value bypassValue;
    ValueChangedCallback<juce::Value> bypassCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CarrierSelector)
};
