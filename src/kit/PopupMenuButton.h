#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Voxim
{

/// A selectable entry of the popup menu: a text button drawn as a row of the list. Under the
/// mouse it is filled in `Palette::foregroundOffColour`, with the list's rounded corners at
/// the top of the first entry and the bottom of the last. Its text is
/// `juce::TextButton::textColourOnId` (set on the entry or by its look-and-feel; else
/// `Palette::foregroundColour`) while its toggle state is on, `Palette::foregroundOffColour`
/// while it is off, brightened under the mouse. While it has the keyboard focus and is off it
/// is outlined; the current (on) entry shows no outline. Clicks, Return, the toggle state and
/// enablement are plain `juce::Button` behaviour.
/// Threads: the message thread.
class PopupMenuButton : public juce::TextButton
{
public:
    /// Named after `itemText`, which is also its button text; `font` defaults to the shared body
    /// font.
    explicit PopupMenuButton (const juce::String& itemText);
    ~PopupMenuButton() override;

    void paint (juce::Graphics& g) override;

    juce::Font font;
    juce::Justification justification { juce::Justification::centred };
    bool isFirst = false; ///< the entry belongs to the list's first item
    bool isLast = false;  ///< the entry belongs to the list's last item

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuButton)
};

} // namespace Voxim
