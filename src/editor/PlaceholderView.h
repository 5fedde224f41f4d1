#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/// Holds the place of an editor view that is not built yet (the spectral view, the control
/// tiles), so that the content's layout already gives every view its final bounds. It paints a
/// plain rounded rectangle in one colour over its bounds, or nothing at all, and reacts to
/// nothing.
/// Threads: the message thread (paint also on the OpenGL thread, under the message-manager lock).
class PlaceholderView : public juce::Component
{
public:
    /// With a colour, the view is filled with it (corner size 2); without one it draws nothing,
    /// so what lies behind it shows through.
    explicit PlaceholderView (std::optional<juce::Colour> fillColour = std::nullopt);
    ~PlaceholderView() override;

    void paint (juce::Graphics& g) override;

private:
    std::optional<juce::Colour> fill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderView)
};
