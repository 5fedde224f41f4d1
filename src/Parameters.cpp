/*
 * Builds the parameter layout: value text for float parameters, a default resolution derived from
 * 280 Hz, and eleven parameters each wrapped in `FiniteParameter`. These are handed, in host
 * order, to a new parameter state.
 */
#include "Parameters.h"

#include "FiniteParameter.h"

#include <cmath>
#include <memory>

namespace
{

juce::String valueToText (float value, unsigned long numberOfDecimals)
{
    if (numberOfDecimals == 0)
    {
        // A cast of a non-finite float to an integer is undefined; show such a value as it is.
        if (! std::isfinite (value))
            return juce::String (value);

        // The integer cast truncates toward zero, so 99.7 shows as "99" and -0.5 as "0".
        return juce::String (static_cast<juce::int64> (value));
    }

    // A fixed number of places, so 640 with one decimal shows as "640.0".
    return juce::String (value, static_cast<int> (numberOfDecimals));
}

float defaultResolution()
{
    // 280 Hz sits at (280-160)/1040 ≈ 0.115 of the frequency range; the skew 0.76439 turns that
    // into ≈ 0.192, and 1 + 99 × 0.192 ≈ 20 on the resolution range.
    return resolutionRange.convertFrom0to1 (resolutionFrequencyRange.convertTo0to1 (280.0f));
}

} // namespace

juce::AudioParameterFloatAttributes makeFloatAttributes (unsigned long numberOfDecimals, const juce::String& label)
{
    // The lambda captures the decimal count by value, so it stays valid after this call returns;
    // the maximum-length argument is ignored.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([numberOfDecimals] (float value, int) { return valueToText (value, numberOfDecimals); })
        .withLabel (label);
}

juce::AudioProcessorValueTreeState createParametersValueTree (juce::AudioProcessor& processor)
{
    // The order fixes the indices `toSoloMode` reads: 1 and 2 are the solo modes.
    const juce::StringArray soloChoices { "None", "Low Band Solo", "High Band Solo" };
    // Seven entries, so the parameter's index ranges over 0..6.
    const juce::StringArray carrierChoices { "Noise", "Sidechain", "n/a", "n/a", "n/a", "n/a", "n/a" };
    // Interval 0 makes the range continuous and skew 1 keeps it linear; both shift parameters
    // share it.
    const juce::NormalisableRange<float> shiftRange { -36.0f, 36.0f, 0.0f, 1.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of these arguments is the order in which the processor holds its parameters, so
    // reordering them changes every later parameter's index.
    layout.add (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (ParameterIds::lowBandShift, "Low Band Shift", shiftRange, 0.0f, makeFloatAttributes (1, "st")),
                std::make_unique<FiniteParameter<juce::AudioParameterBool>> (ParameterIds::lowBandOnOff, "Low Band On/Off", true),
                std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (ParameterIds::highBandShift, "High Band Shift", shiftRange, 0.0f, makeFloatAttributes (1, "st")),
                std::make_unique<FiniteParameter<juce::AudioParameterBool>> (ParameterIds::highBandOnOff, "High Band On/Off", true),
                std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (ParameterIds::resolution, "Resolution", resolutionRange, defaultResolution(), makeFloatAttributes (1, "Hz")),
                std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (ParameterIds::splitFreq, "Split Frequency", juce::NormalisableRange<float> { 20.0f, 20000.0f, 0.0f, 1.0f }, 640.0f, makeFloatAttributes (1, "Hz")),
                std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (ParameterIds::dryWet, "Dry/Wet", juce::NormalisableRange<float> { 0.0f, 100.0f, 0.0f, 1.0f }, 100.0f, makeFloatAttributes (0, "%")),
                std::make_unique<FiniteParameter<juce::AudioParameterChoice>> (ParameterIds::soloBand, "Solo Band", soloChoices, 0),
                std::make_unique<FiniteParameter<juce::AudioParameterBool>> (ParameterIds::bypass, "Bypass", false),
                std::make_unique<FiniteParameter<juce::AudioParameterBool>> (ParameterIds::carrierEnabled, "Carrier On/Off", false),
                std::make_unique<FiniteParameter<juce::AudioParameterChoice>> (ParameterIds::carrierSource, "Carrier Source", carrierChoices, 0));

    // The parameter state cannot be copied, so it is returned as a prvalue and built directly in
    // the caller's object.
    return juce::AudioProcessorValueTreeState (processor, nullptr, "Processor", std::move (layout));
}
