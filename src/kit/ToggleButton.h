#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex::Components
{

/// A switch whose drawing is delegated to a drawing function, by default a small rounded check
/// box (`drawToggleBox`). Its two texts are kept as component properties for that function; a
/// click toggles it.
/// Threads: the message thread.
class ToggleButton : public juce::Button
{
public:
    using DrawFunction = void (*) (juce::Graphics&, juce::Button&);

    /// Property names under which the button keeps its on and off texts.
    static const juce::Identifier onTextId;  ///< "hvx::OnTextId"
    static const juce::Identifier offTextId; ///< "hvx::OffTextId"

    /// Named after `onText`; draws with `drawToggleBox`.
    ToggleButton (const juce::String& onText, const juce::String& offText);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    DrawFunction drawFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};

/// Draws a check box over the whole button: a frame in `Palette::preferenceCheckOutlineColour`
/// (corner 2) and, while the button is on, a mark of three quarters of its width and height,
/// centred, in `Palette::preferenceCheckColour` (corner 1.5). The texts are not drawn.
void drawToggleBox (juce::Graphics& g, juce::Button& button);

} // namespace halvex::Components
