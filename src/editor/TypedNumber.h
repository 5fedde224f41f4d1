#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/// The number a user typed into a value's text entry: the number `text` starts with, after any
/// white space and one optional sign ("50", " -3", ".5", "1e3"); whatever follows it, a unit for
/// instance, is not read ("1.5k" is 1.5, "440 Hz" is 440). Nothing when the text does not start
/// with a number ("abc", "o.5", "", "-", "+x", ".") or that number is not finite ("nan", "inf",
/// "1e999"). An entry refuses such text and keeps its value: a typo is not a request for 0, a NaN
/// would reach the value's geometry and loops, and an infinity would silently become one end of
/// the range.
/// Threads: any.
[[nodiscard]] std::optional<double> readTypedNumber (const juce::String& text);
