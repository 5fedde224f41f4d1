#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Voxim
{

/// The corner resize grip: JUCE's drag-to-resize corner, drawn as three diagonal lines from the
/// bottom edge to the right edge (parallel when the grip is square). It draws at full strength;
/// fading it is its owner's business (through the component's opacity).
/// Threads: the message thread.
class Resizer : public juce::ResizableCornerComponent
{
public:
    enum ColourIds
    {
        /// The grip lines. Only a value set on the resizer itself counts (not one on a parent
        /// or in a look-and-feel); without one the lines are light grey (FFD3D3D3).
        gripColourId = 0x1000280
    };

    /// Resizes `componentToResize` within `constrainer` (which may be null), as JUCE's corner.
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    ~Resizer() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Resizer)
};

} // namespace Voxim
