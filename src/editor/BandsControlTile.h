#pragma once

#include "AudioParameterFloatLink.h"
#include "ControlTileBase.h"
#include "FiniteSliderParameterAttachment.h"
#include "IconButton.h"
#include "Parameters.h"
#include "RotarySliderQuoralV1.h"
#include "ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Processor;

/// The control tile of the two frequency bands. Each band has a power button ("lowBandOnOff",
/// "highBandOnOff"), a solo button (the "soloBand" choice: at most one band soloed, a click on
/// the lit one ends soloing), a knob for its shift in semitones ("lowBandShift",
/// "highBandShift") and a caption; between the bands, the link button ("isBandLinkEnabled").
///
/// While linked, a drag of one knob moves the other by the same amount (the band link does
/// that), a double-click on either knob's ring resets both, and hovering either knob shows both
/// values. While linked, or while the pointer is over the link button, a thin capsule joins the
/// two knobs' rings. A band that is off shows its knob arc and caption dim; while the plug-in
/// is bypassed every colour of the tile is greyed out.
/// Threads: the message thread. Host changes reach the controls through the slider attachments
/// and the parameter values, both on the message thread.
class BandsControlTile : public ControlTileBase
{
public:
    /// Binds every control to `processor`, which outlives the tile.
    explicit BandsControlTile (Processor& processor);
    ~BandsControlTile() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /// After a double-click on either knob's ring while linked (the knob has already returned to
    /// its default), the other knob takes the same value and the link records fresh start
    /// values. A double-click on a value text opens its editor instead and is ignored here.
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void bypassStateChanged() override;

    /// Recolours every control from the band switches and the tile's activity.
    void updateColours();

    /// Makes each knob also watch the other one for hover while linked, and stops it while not;
    /// registers or unregisters only when that state changes. Repaints the tile.
    void updateLinkedHover();

    void onLinkChanged (const bool& isLinked);
    void onBandStateChanged (const bool& unused);

    /// The shift knobs' text: "+" for zero and up, else "-", then the magnitude with one
    /// decimal: 12 gives "+12.0", -3.5 gives "-3.5", 0 gives "+0.0".
    [[nodiscard]] static juce::String formatShiftValue (double value);

    /// A solo button of `mode` is on exactly while the "soloBand" choice is that mode.
    [[nodiscard]] static juce::var choiceToSoloButton (const juce::var& choice, SoloMode mode);

    /// A solo button of `mode` switched on selects that mode; switched off, no solo.
    [[nodiscard]] static juce::var soloButtonToChoice (const juce::var& isOn, SoloMode mode);

    [[nodiscard]] halvex::IconButton& getLowPowerButton() noexcept { return lowPowerButton; }
    [[nodiscard]] halvex::IconButton& getLowSoloButton() noexcept { return lowSoloButton; }
    [[nodiscard]] halvex::RotarySliderQuoralV1& getLowShiftSlider() noexcept { return lowShiftSlider; }
    [[nodiscard]] juce::Label& getLowShiftLabel() noexcept { return lowShiftLabel; }
    [[nodiscard]] halvex::IconButton& getHighPowerButton() noexcept { return highPowerButton; }
    [[nodiscard]] halvex::IconButton& getHighSoloButton() noexcept { return highSoloButton; }
    [[nodiscard]] halvex::RotarySliderQuoralV1& getHighShiftSlider() noexcept { return highShiftSlider; }
    [[nodiscard]] juce::Label& getHighShiftLabel() noexcept { return highShiftLabel; }
    [[nodiscard]] halvex::IconButton& getLinkButton() noexcept { return linkButton; }

private:
    void setupSoloButton (halvex::IconButton& button, SoloMode mode);

    Processor& processor;
    halvex::IconButton lowPowerButton;
    halvex::IconButton lowSoloButton;
    halvex::RotarySliderQuoralV1 lowShiftSlider;
    juce::Label lowShiftLabel;
    halvex::IconButton highPowerButton;
    halvex::IconButton highSoloButton;
    halvex::RotarySliderQuoralV1 highShiftSlider;
    juce::Label highShiftLabel;
    halvex::IconButton linkButton;
    FiniteSliderParameterAttachment lowShiftAttachment;
    FiniteSliderParameterAttachment highShiftAttachment;
    ValueChangedCallback<bool> linkCallback;
    ValueChangedCallback<bool> highOnOffCallback;
    ValueChangedCallback<bool> lowOnOffCallback;
    ValueChangedCallback<bool> soloCallback;
    AudioParameterFloatLink link;

    // Whether each knob now watches the other for hover. The knobs' hover animators count
    // every registration, so registering twice would need two removals.
    bool isHoverLinked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandsControlTile)
};
