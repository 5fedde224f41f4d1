#pragma once

#include "CarrierDisplayBase.h"
#include "ValueChangedCallback.h"

class Editor;

/// The carrier display of the sidechain carrier: three waves over a faint centre line, and in
/// the bottom-left corner a meter of the sidechain's level, so that the user sees whether a
/// signal arrives. The meter's lit dots are yellow while the carrier is on, grey while it is
/// off.
/// Threads: the message thread (the meter's timer included).
class ExternalCarrierDisplay : public CarrierDisplayBase
{
public:
    /// Six dots in a row, lit from the left by the processor's sidechain level: dot k is lit
    /// above -54 + 9k dBFS (-54, -45, -36, -27, -18 and -9 dBFS). Reads the level every 100 ms
    /// while it exists and repaints when the number of lit dots differs from the number it last
    /// asked to be drawn, and only while it is showing: a steady level, or a window that is not
    /// shown, costs no drawing. No peak hold, no decay: the processor's level follower smooths the
    /// level. Lit dots are `Palette::meterSegmentOnColour` while the meter is enabled,
    /// `Palette::meterSegmentOnDisabledColour` while it is not.
    class LevelSegmentMeterView : public juce::Component,
                                  private juce::Timer
    {
    public:
        static constexpr int numberOfDots = 6;
        static constexpr float lowestLevelDb = -54.0f;
        static constexpr int refreshIntervalMs = 100;

        /// Reads the sidechain level of `editor`'s processor, which outlives the meter.
        explicit LevelSegmentMeterView (Editor& editor);
        ~LevelSegmentMeterView() override;

        /// How many dots a linear level lights: 0 at or below -54 dBFS (and for 0 or less),
        /// all six from 0 dBFS up.
        [[nodiscard]] static int countLitDots (float linearLevel) noexcept;

        void paint (juce::Graphics& g) override;
        void enablementChanged() override;

        /// Starts the 100 ms refresh.
        void startRefreshing();

    private:
        void timerCallback() override;
        [[nodiscard]] float readLevel() const noexcept;

        Editor& editor;
        int requestedLitDots = -1; ///< none yet: the first check asks for a picture

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelSegmentMeterView)
    };

    /// The meter follows "carrierEnabled" of `editor`'s processor: it starts in the carrier's
    /// state and follows every later change.
    explicit ExternalCarrierDisplay (Editor& editor);
    ~ExternalCarrierDisplay() override;

    /// Enables the meter while the carrier is on, disables it while it is off.
    void onMeterEnabledChanged (const bool& isEnabled);

    /// The panel, then a faint horizontal line through its middle under the waves.
    void paint (juce::Graphics& g) override;

    /// The picture over the whole display; the meter a quarter of the width inside a 5 px
    /// margin, at most 10 px high, in the bottom-left corner of that margin.
    void resized() override;

    [[nodiscard]] LevelSegmentMeterView& getMeter() noexcept { return meter; }

private:
    ValueChangedCallback<bool> meterEnabledCallback;
    LevelSegmentMeterView meter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalCarrierDisplay)
};
