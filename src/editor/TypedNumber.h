#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/// The number a user typed into a value's text entry: the leading number of `text` (whatever
/// follows it, a unit for instance, is not read; text without a number reads 0), or nothing when
/// that number is not finite ("nan", "NaN", "-nan", "nano", "inf", "-inf", "1e999"). An entry
/// refuses such text and keeps its value: a NaN would reach the value's geometry and loops, and an
/// infinity would silently become one end of the range.
/// Threads: any.
[[nodiscard]] std::optional<double> readTypedNumber (const juce::String& text);
