#pragma once

#include "MouseOverEaseAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace halvex
{

/// The kit's rotary knob: a circular knob with a drop shadow, a value arc on a ring round it
/// with a short outward tick at the value end, and the value as text inside the knob. The text
/// fades in while the pointer is over the knob (or over a component added with
/// `addHoverComponent`), fades out a while after it has left, and stays while it is being
/// edited. Dragging anywhere on the knob, the text included, turns it; a double-click on the
/// text opens an editor for typing a value.
///
/// Colours (ids on the knob, or where noted, on its parent):
/// - `juce::Slider::thumbColourId`: arc and tick; only the knob's own value (else its
///   look-and-feel's) counts.
/// - `juce::Slider::backgroundColourId`, `textBoxTextColourId`, `textBoxHighlightColourId` and
///   `juce::CaretComponent::caretColourId`: the knob's own value when set on it (or when it has
///   no parent), else the parent's colour (the parent's own value, else its look-and-feel's).
///   So the interface's look-and-feel applies although the knob has a look-and-feel of its own.
/// - `juce::TextEditor::textColourId`: editor text, when set on the knob itself (else the text
///   box colour).
/// - `rangeArcColourId`, `rangeTextColourId`: see `setHighlightRange`.
/// Every colour change on the knob rebuilds its text box (JUCE's slider does), ending an edit
/// in progress.
///
/// Geometry, for a knob component w x h: the knob circle is the centred square of side
/// min(w, h) - 2 * shadow radius, so the shadow fits along the shorter side; the arc's centre
/// line runs `ringOffset + ringWidth / 2` outside the knob's edge. Only the ring's square takes
/// the mouse; the shadow margin lets clicks through to the parent. A value that is not a finite
/// number is drawn as the arc's origin (an arc of no length, with its tick).
/// Threads: the message thread only.
class RotarySliderQuoralV1 : public juce::Slider
{
public:
    struct Options
    {
        std::optional<double> arcOrigin;  ///< value where the arc starts; empty: the minimum
        juce::DropShadow shadow;          ///< drawn round the knob; its radius is the margin kept free
        float ringOffset = 0.0f;          ///< pixels between the knob's edge and the ring's inner edge
        float ringWidth = 0.0f;           ///< pixels, thickness of the value arc
    };

    enum ColourIds
    {
        /// The part of the arc inside the highlight range; only a value set on the knob itself
        /// counts, else the thumb colour's contrast (black on light, white on dark).
        rangeArcColourId = 0x4007000,
        /// The value text while the value lies in the highlight range (start inclusive, end
        /// exclusive); only a value set on the knob itself counts.
        rangeTextColourId = 0x400701
    };

    /// The knob's circle and ring for a component `width` x `height`, in its own coordinates.
    struct Geometry
    {
        int side;                          ///< knob diameter; negative when the shadow does not fit
        juce::Rectangle<float> knob;       ///< the knob circle's square (empty when side <= 0)
        juce::Rectangle<float> ring;       ///< the square of the circle the arc's centre line follows
    };

    [[nodiscard]] static Geometry computeGeometry (int width, int height, const Options& options);

    /// A knob in rotary style (drag up/down or left/right), JUCE's rotary angles (1.2 pi to
    /// 2.8 pi clockwise from twelve o'clock), value text in a plain 14 px font until the owner
    /// sets `textBoxFont` (and then calls `lookAndFeelChanged`).
    explicit RotarySliderQuoralV1 (const Options& options);
    ~RotarySliderQuoralV1() override;

    /// The value text's font; its height is the text box's height. Call `lookAndFeelChanged()`
    /// after changing it, so that the text box is rebuilt with it.
    juce::Font textBoxFont;

    /// Values from `range.getStart()` up to `range.getEnd()` take the range colours: the arc's
    /// part inside the range, and the text while the value lies in it. Empty by default.
    void setHighlightRange (juce::Range<double> range);
    [[nodiscard]] juce::Range<double> getHighlightRange() const noexcept { return highlightRange; }

    /// The pointer over `component` (or a component nested in it) fades this knob's text in
    /// too; `removeHoverComponent` undoes one such call.
    void addHoverComponent (juce::Component& component);
    void removeHoverComponent (juce::Component& component);

    [[nodiscard]] const Options& getOptions() const noexcept { return options; }

    /// The value text box shown now. JUCE's slider owns it and rebuilds it on every
    /// look-and-feel or colour change, so ask again rather than keep the pointer.
    [[nodiscard]] juce::Label* getTextBox() const noexcept { return textBox.getComponent(); }

    /// The hover fade of the value text.
    [[nodiscard]] const MouseOverEaseAnimator& getHoverAnimator() const noexcept { return hoverAnimator; }

    /// The look-and-feel that every knob shares: it makes and places the value text box.
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Label* createSliderTextBox (juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
    };

    void parentHierarchyChanged() override;
    void enablementChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

private:
    class TextBox;

    [[nodiscard]] Geometry computeGeometry() const;
    [[nodiscard]] juce::Colour findColourWithParentFallback (int colourId) const;
    [[nodiscard]] juce::Colour textColourForCurrentValue() const;
    [[nodiscard]] juce::Label* createTextBox();
    void setTextEntryEnabled (juce::Label& box) const;
    [[nodiscard]] juce::Rectangle<int> getTextBoxBounds() const;
    void drawRotaryArc (juce::Graphics& g, const Geometry& geometry, double fromValue, double toValue,
                        juce::Colour colour, bool rounded, bool tick);
    void setTextBoxAlpha (float alpha);

    Options options;
    juce::Range<double> highlightRange;
    std::shared_ptr<LookAndFeel> sharedLookAndFeel;
    juce::Component::SafePointer<juce::Label> textBox;
    MouseOverEaseAnimator hoverAnimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySliderQuoralV1)
};

} // namespace halvex
