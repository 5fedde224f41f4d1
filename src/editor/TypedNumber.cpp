#include "TypedNumber.h"

#include <cmath>

namespace
{

/// Whether the text, past any white space and one sign, goes on with a digit, or with a point and
/// a digit. The framework reads text without such a start as 0, which cannot be told from a
/// typed 0; "nan" and "inf" do not start so either.
bool startsWithNumber (const juce::String& text)
{
    auto character = text.getCharPointer().findEndOfWhitespace();

    if (*character == '-' || *character == '+')
        ++character;

    if (*character == '.')
        ++character;

    return juce::CharacterFunctions::isDigit (*character);
}

} // namespace

std::optional<double> readTypedNumber (const juce::String& text)
{
    if (! startsWithNumber (text))
        return std::nullopt;

    const auto number = text.getDoubleValue();

    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}
