#include "RotarySliderQuoralV1.h"

#include "Palette.h"
#include "SharedInstance.h"
#include "StyleHelpers.h"
#include "compat/FontOptions.h"
#include "compat/TextEntryKeyboardFocus.h"

#include <algorithm>
#include <cmath>

namespace halvex
{

namespace
{

/// Length of the radial tick at the value end of the arc, outward from the ring.
constexpr float tickLength = 4.0f;


} // namespace

//==============================================================================
/// The value text: a label that lets drags through to the knob (so dragging the text turns
/// it) and opens its editor on a double-click.
class RotarySliderQuoralV1::TextBox : public juce::Label
{
public:
    explicit TextBox (RotarySliderQuoralV1& knobIn)
        : knob (knobIn)
    {
    }

    ~TextBox() override
    {
        // JUCE's label destroys an open editor without telling `onEditorHide`, and the knob
        // rebuilds its text box on every colour change (a tile greying out while the value is
        // being typed): without this the value text would stay in for good.
        if (isBeingEdited())
            knob.hoverAnimator.setKeepEasedIn (false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (auto* parent = getParentComponent())
            parent->mouseDrag (e.getEventRelativeTo (parent));
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (auto* parent = getParentComponent())
            parent->mouseUp (e.getEventRelativeTo (parent));
    }

protected:
    void editorShown (juce::TextEditor* textEditor) override
    {
        juce::Label::editorShown (textEditor);

        if (textEditor != nullptr)
            keyboardFocus.take (*textEditor);
    }

    void editorAboutToBeHidden (juce::TextEditor* textEditor) override
    {
        keyboardFocus.giveBack();
        juce::Label::editorAboutToBeHidden (textEditor);
    }

    juce::TextEditor* createEditorComponent() override
    {
        auto* textEditor = juce::Label::createEditorComponent();

        const auto textColour = knob.isColourSpecified (juce::TextEditor::textColourId)
                                    ? knob.findColour (juce::TextEditor::textColourId)
                                    : knob.findColourWithParentFallback (juce::Slider::textBoxTextColourId);

        textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        textEditor->setColour (juce::TextEditor::textColourId, textColour);
        textEditor->setColour (juce::TextEditor::highlightColourId,
                               knob.findColourWithParentFallback (juce::Slider::textBoxHighlightColourId));
        textEditor->setColour (juce::CaretComponent::caretColourId,
                               knob.findColourWithParentFallback (juce::CaretComponent::caretColourId));
        textEditor->setJustification (juce::Justification::centred);
        textEditor->setBorder ({ 0, 0, 0, 0 });
        textEditor->setIndents (2, -1);
        return textEditor;
    }

private:
    RotarySliderQuoralV1& knob;
    // The keys typed into the editor reach it also where the host's window holds X's focus.
    TextEntryKeyboardFocus keyboardFocus;
};

//==============================================================================
RotarySliderQuoralV1::Geometry RotarySliderQuoralV1::computeGeometry (int width, int height, const Options& options)
{
    const int side = std::min (width, height) - 2 * options.shadow.radius;
    const auto drawnSide = static_cast<float> (std::max (side, 0));
    const auto centre = juce::Point<float> (static_cast<float> (width), static_cast<float> (height)) * 0.5f;

    const auto knob = juce::Rectangle<float> (drawnSide, drawnSide).withCentre (centre);

    const float ringGrowth = options.ringOffset + options.ringWidth * 0.5f;
    const float ringSide = std::max (static_cast<float> (side) + 2.0f * ringGrowth, 0.0f);
    const auto ring = juce::Rectangle<float> (ringSide, ringSide).withCentre (centre);

    return { side, knob, ring };
}

RotarySliderQuoralV1::RotarySliderQuoralV1 (const Options& optionsIn)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove),
      textBoxFont (compat::makeFont (compat::FontOptions (14.0f))),
      options (optionsIn),
      sharedLookAndFeel (getSharedInstanceWhileHeld<LookAndFeel>()),
      hoverAnimator (*this, [this] (float value) { setTextBoxAlpha (value); }, defaultEaseOptions())
{
    setLookAndFeel (sharedLookAndFeel.get());
}

RotarySliderQuoralV1::~RotarySliderQuoralV1()
{
    setLookAndFeel (nullptr);
}

void RotarySliderQuoralV1::setHighlightRange (juce::Range<double> range)
{
    highlightRange = range;

    if (textBox != nullptr)
        textBox->setColour (juce::Label::textColourId, textColourForCurrentValue());

    repaint();
}

void RotarySliderQuoralV1::addHoverComponent (juce::Component& component)
{
    hoverAnimator.addComponent (component);
}

void RotarySliderQuoralV1::removeHoverComponent (juce::Component& component)
{
    hoverAnimator.removeComponent (component);
}

RotarySliderQuoralV1::Geometry RotarySliderQuoralV1::computeGeometry() const
{
    return computeGeometry (getWidth(), getHeight(), options);
}

juce::Colour RotarySliderQuoralV1::findColourWithParentFallback (int colourId) const
{
    // Asked of the knob alone, an unset id would come from the knob's own look-and-feel (JUCE's
    // stock scheme) instead of the interface's.
    auto* parent = getParentComponent();

    if (isColourSpecified (colourId) || parent == nullptr)
        return findColour (colourId);

    return parent->findColour (colourId, false);
}

juce::Colour RotarySliderQuoralV1::textColourForCurrentValue() const
{
    if (highlightRange.contains (getValue()) && isColourSpecified (rangeTextColourId))
        return findColour (rangeTextColourId);

    return findColourWithParentFallback (juce::Slider::textBoxTextColourId);
}

juce::Label* RotarySliderQuoralV1::createTextBox()
{
    auto box = std::make_unique<TextBox> (*this);

    setupLabel (*box, textBoxFont, textColourForCurrentValue());
    box->setJustificationType (juce::Justification::centred);

    // A box rebuilt while the pointer is over the knob stays as visible as the old one was.
    box->setAlpha (hoverAnimator.getCurrentValue());

    setTextEntryEnabled (*box);
    box->onEditorShow = [this] { hoverAnimator.setKeepEasedIn (true); };
    box->onEditorHide = [this] { hoverAnimator.setKeepEasedIn (false); };

    textBox = box.get();
    return box.release();
}

void RotarySliderQuoralV1::setTextEntryEnabled (juce::Label& box) const
{
    // A value is typed after a double-click on the text; a single click starts a drag. While
    // the knob is disabled nothing is typed.
    box.setEditable (false, isEnabled(), false);
}

juce::Rectangle<int> RotarySliderQuoralV1::getTextBoxBounds() const
{
    // The box is as high as the font and as wide as the knob circle's chord half a font height
    // off its centre, so its corners stay inside the circle.
    const auto side = static_cast<float> (std::max (computeGeometry().side, 0));
    const float fontHeight = textBoxFont.getHeight();
    const float width = std::sqrt (std::max (side * side - fontHeight * fontHeight, 0.0f));

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    return juce::Rectangle<float> ((w - width) * 0.5f, (h - fontHeight) * 0.5f, width, fontHeight).toNearestIntEdges();
}

void RotarySliderQuoralV1::setTextBoxAlpha (float alpha)
{
    if (textBox != nullptr)
        textBox->setAlpha (alpha);
}

//==============================================================================
void RotarySliderQuoralV1::parentHierarchyChanged()
{
    // A new parent may bring other colours: rebuild the text box from them.
    lookAndFeelChanged();
    updateText();
}

void RotarySliderQuoralV1::enablementChanged()
{
    juce::Slider::enablementChanged();

    // JUCE's slider makes its text box editable on a single click when it is enabled again,
    // which would end the double-click entry: the knob's own setting goes back on.
    if (textBox != nullptr)
        setTextEntryEnabled (*textBox);
}

bool RotarySliderQuoralV1::hitTest (int x, int y)
{
    return computeGeometry().ring.toNearestIntEdges().contains (x, y);
}

void RotarySliderQuoralV1::valueChanged()
{
    if (textBox != nullptr)
        textBox->setColour (juce::Label::textColourId, textColourForCurrentValue());
}

void RotarySliderQuoralV1::paint (juce::Graphics& g)
{
    const auto geometry = computeGeometry();

    juce::Path knobPath;
    knobPath.addEllipse (geometry.knob);

    options.shadow.drawForPath (g, knobPath);

    g.setColour (findColourWithParentFallback (juce::Slider::backgroundColourId));
    g.fillPath (knobPath);

    // Bevel: a faint light upper edge fading out towards the bottom, then a dark rim.
    const auto& knob = geometry.knob;
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, knob.getX(), knob.getBottom(),
                                             Palette::knobBevelLightColour, knob.getX(), knob.getY(), false));
    g.strokePath (knobPath, juce::PathStrokeType (1.0f));
    g.setColour (Palette::knobBevelDarkColour);
    g.strokePath (knobPath, juce::PathStrokeType (1.0f));

    const auto thumbColour = findColour (juce::Slider::thumbColourId);
    const auto rangeColour = isColourSpecified (rangeArcColourId) ? findColour (rangeArcColourId)
                                                                  : thumbColour.contrasting (1.0f);

    const double origin = options.arcOrigin.value_or (getMinimum());

    // A value that is not a number has no angle: the arc shrinks to its origin rather than
    // turning NaN into path coordinates.
    const double value = std::isfinite (getValue()) ? getValue() : origin;

    drawRotaryArc (g, geometry, origin, value, thumbColour, true, true);

    // The arc's part inside the highlight range, drawn over in the range colour. With no
    // overlap the arc is drawn a second time as it is, so a translucent arc shows the same
    // density either way.
    const auto arc = juce::Range<double>::between (origin, value);
    const double overlapStart = std::max (arc.getStart(), highlightRange.getStart());
    const double overlapEnd = std::max (overlapStart, std::min (arc.getEnd(), highlightRange.getEnd()));

    if (overlapEnd <= overlapStart)
    {
        drawRotaryArc (g, geometry, origin, value, thumbColour, true, true);
        return;
    }

    if (overlapStart == arc.getStart() && overlapEnd == arc.getEnd())
    {
        drawRotaryArc (g, geometry, origin, value, rangeColour, true, true);
        return;
    }

    // n: the overlap's end nearer the origin, f: the one nearer the value.
    const bool rising = origin <= value;
    const double near = rising ? overlapStart : overlapEnd;
    const double far = rising ? overlapEnd : overlapStart;

    if (near != origin)
        drawRotaryArc (g, geometry, origin, near, thumbColour, true, false);

    drawRotaryArc (g, geometry, near, far, rangeColour, near == origin, far == value);

    if (far != value)
        drawRotaryArc (g, geometry, far, value, thumbColour, false, true);
}

void RotarySliderQuoralV1::drawRotaryArc (juce::Graphics& g, const Geometry& geometry, double fromValue, double toValue,
                                          juce::Colour colour, bool rounded, bool tick)
{
    const float radius = geometry.ring.getWidth() * 0.5f;

    if (radius <= 0.0f)
        return;

    const auto rotary = getRotaryParameters();
    const auto angleOf = [this, &rotary] (double sliderValue)
    {
        const auto proportion = static_cast<float> (valueToProportionOfLength (sliderValue));
        return rotary.startAngleRadians + proportion * (rotary.endAngleRadians - rotary.startAngleRadians);
    };

    const auto centre = geometry.ring.getCentre();
    const float toAngle = angleOf (toValue);

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, angleOf (fromValue), toAngle, true);

    if (tick)
        arc.lineTo (centre.getPointOnCircumference (radius + tickLength, toAngle));

    const auto caps = rounded || tick ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt;
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (options.ringWidth, juce::PathStrokeType::mitered, caps));
}

//==============================================================================
juce::Label* RotarySliderQuoralV1::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    if (auto* knob = dynamic_cast<RotarySliderQuoralV1*> (&slider))
        return knob->createTextBox();

    return juce::LookAndFeel_V4::createSliderTextBox (slider);
}

juce::Slider::SliderLayout RotarySliderQuoralV1::LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto* knob = dynamic_cast<RotarySliderQuoralV1*> (&slider);

    if (knob == nullptr)
        return juce::LookAndFeel_V4::getSliderLayout (slider);

    return { knob->getLocalBounds(), knob->getTextBoxBounds() };
}

} // namespace halvex
