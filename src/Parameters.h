#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/// The plug-in's eleven automatable parameters, the ranges that turn "resolution" into Hz and
/// the solo choices. Everything here is built when the plug-in is loaded and never changes.

/// Identifiers of the parameters, each with version hint 1. Inline, so that statics of other
/// files that include this header are initialised after them.
struct ParameterIds
{
    static inline const juce::ParameterID lowBandShift { "lowBandShift", 1 };
    static inline const juce::ParameterID lowBandOnOff { "lowBandOnOff", 1 };
    static inline const juce::ParameterID highBandShift { "highBandShift", 1 };
    static inline const juce::ParameterID highBandOnOff { "highBandOnOff", 1 };
    static inline const juce::ParameterID resolution { "resolution", 1 };
    static inline const juce::ParameterID splitFreq { "splitFreq", 1 };
    static inline const juce::ParameterID dryWet { "dryWet", 1 };
    static inline const juce::ParameterID soloBand { "soloBand", 1 };
    static inline const juce::ParameterID bypass { "bypass", 1 };
    static inline const juce::ParameterID carrierEnabled { "carrierEnabled", 1 };
    static inline const juce::ParameterID carrierSource { "carrierSource", 1 };
};

/// Range of the "resolution" parameter: a dimensionless position from 1 to 100, linear.
inline const juce::NormalisableRange<float> resolutionRange { 1.0f, 100.0f, 0.0f, 1.0f };

/// The resolution in Hz, 160 to 1200 with skew 0.76439: resolution 1, 20 and 100 give 160,
/// 280 and 1200 Hz. Resolution to Hz: `resolutionFrequencyRange.convertFrom0to1
/// (resolutionRange.convertTo0to1 (resolution))`.
inline const juce::NormalisableRange<float> resolutionFrequencyRange { 160.0f, 1200.0f, 0.0f, 0.76439f };

/// The solo choices, equal to the "soloBand" choice indices (index 0, "None", is no solo
/// mode). The processor names it `Processor::SoloMode`; it lives here so that the editor and
/// the adapters can use it without the processor's header (forward-declarable as
/// `enum class SoloMode : int;`).
enum class SoloMode : int
{
    lowBand = 1,
    highBand = 2
};

/// The "soloBand" choice index that selects `mode`.
[[nodiscard]] constexpr int toSoloBandIndex (SoloMode mode) noexcept
{
    return static_cast<int> (mode);
}

/// The solo mode that a "soloBand" choice index selects: none for 0 ("None") and for any index
/// that names no solo choice.
[[nodiscard]] constexpr std::optional<SoloMode> toSoloMode (int soloBandIndex) noexcept
{
    for (const auto mode : { SoloMode::lowBand, SoloMode::highBand })
        if (soloBandIndex == toSoloBandIndex (mode))
            return mode;

    return std::nullopt;
}

/// Float attributes whose value text has `numberOfDecimals` decimal places (0: the value
/// truncated toward zero) and whose label is `label`; everything else is the framework's
/// default.
[[nodiscard]] juce::AudioParameterFloatAttributes makeFloatAttributes (unsigned long numberOfDecimals, const juce::String& label);

/// Builds the eleven parameters, in host order, and the parameter state over `processor`
/// (value-tree type "Processor", no undo manager), which adds them to the processor. Each
/// parameter keeps its value finite and within its range, whatever a host sends
/// (`FiniteParameter`).
/// Threads: the thread that constructs the processor; call once, from its constructor.
[[nodiscard]] juce::AudioProcessorValueTreeState createParametersValueTree (juce::AudioProcessor& processor);
