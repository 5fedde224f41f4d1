#include "TypedNumber.h"

#include <cmath>

std::optional<double> readTypedNumber (const juce::String& text)
{
    const auto number = text.getDoubleValue();

    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}
