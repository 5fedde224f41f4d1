#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/// Renders `component` and its children, as they paint themselves, into a new ARGB image of the
/// component's size times `scale` (software rendering; no window needed). Pixels the component
/// leaves untouched are `background`, or transparent without one.
/// Threads: the message thread.
[[nodiscard]] juce::Image renderComponent (juce::Component& component,
                                           std::optional<juce::Colour> background = std::nullopt,
                                           float scale = 1.0f);

/// Writes `image` as PNG to `<build folder>/tests/gui/png/<name>.png` (folders made as needed)
/// and returns the file, for a person to open. Fails the current test when it cannot write.
juce::File writePng (const juce::Image& image, const juce::String& name);
