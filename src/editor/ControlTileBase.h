#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// What the four control tiles of the editor's lower row share: the rounded background in the
/// tile colour, with rounder corners on the outer side of the row's end tiles, and the `active`
/// flag that is false while the plug-in is bypassed. Captions and controls are the subclasses'
/// children; a subclass recolours them in `bypassStateChanged`.
/// Threads: the message thread (paint also on the OpenGL thread, under the message-manager lock).
class ControlTileBase : public juce::Component
{
public:
    /// Where the tile stands in the row; decides which corners are rounder.
    enum class Position : int
    {
        right = 1,  ///< left corners 2 px, right corners 4 px (the mix tile)
        left = 2,   ///< left corners 4 px, right corners 2 px (the carrier tile)
        middle = 3  ///< all corners 2 px
    };

    /// Active from the start.
    explicit ControlTileBase (Position position);
    ~ControlTileBase() override;

    /// Fills the tile's bounds, corners rounded as its position says, in the tile colour.
    void paint (juce::Graphics& g) override;

    /// Called by the bypass controller right after it changed `active`; the base does nothing.
    virtual void bypassStateChanged();

    /// false while the plug-in is bypassed.
    [[nodiscard]] bool isActive() const noexcept { return active; }

    /// Written only by the bypass controller, which then calls `bypassStateChanged` when the
    /// flag changed.
    void setActive (bool isNowActive) noexcept { active = isNowActive; }

    [[nodiscard]] Position getPosition() const noexcept { return position; }

private:
    Position position;
    bool active = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTileBase)
};
