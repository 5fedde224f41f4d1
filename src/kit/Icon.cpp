/*
 * Implements Icon's deep copying, SVG parsing, recursive recolouring and placement-dependent
 * drawing. fromSvg parses the text and can recolour the result through recolourDrawable.
 * drawIconWithin then writes a transform into the drawable and draws it, so using an icon changes
 * its tree. Copies go through createCopy, so each Icon owns its own tree.
 */
#include "Icon.h"

namespace
{

std::unique_ptr<juce::Drawable> copyOf (const std::unique_ptr<juce::Drawable>& drawable)
{
    // A null tree copies to null instead of being dereferenced.
    return drawable != nullptr ? drawable->createCopy() : nullptr;
}

/// A fill is invisible when its colour is fully transparent, or when it is a gradient whose
/// stops are all transparent (or that has none).
bool isVisible (const juce::FillType& fill)
{
    return ! fill.isInvisible();
}

} // namespace

Icon::Icon (std::unique_ptr<juce::Drawable> picture, float naturalSizeScale) noexcept
    : drawable (std::move (picture)),
      scale (naturalSizeScale)
{
}

Icon::Icon (const Icon& other)
    : drawable (copyOf (other.drawable)),
      scale (other.scale)
{
}

Icon& Icon::operator= (const Icon& other)
{
    if (this != &other)
    {
        drawable = copyOf (other.drawable);
        scale = other.scale;
    }

    return *this;
}

Icon Icon::fromSvg (const char* svgText, std::optional<juce::Colour> colour)
{
    // Null text becomes an empty string, which fails the tag check below and leaves the drawable
    // null.
    const auto text = svgText != nullptr ? juce::String::fromUTF8 (svgText) : juce::String();

    std::unique_ptr<juce::Drawable> drawable;

    // Only XML whose root tag is svg becomes a drawable.
    if (auto xml = juce::parseXMLIfTagMatches (text, "svg"))
        drawable = juce::Drawable::createFromSVG (*xml);

    // Fill and stroke both take the same colour.
    if (drawable != nullptr && colour.has_value())
        recolourDrawable (*drawable, *colour, *colour);

    return Icon (std::move (drawable));
}

void recolourDrawable (juce::Drawable& drawable, juce::Colour fillColour, juce::Colour strokeColour)
{
    // Each drawable kind takes the colour its own way; a kind that matches none is left unchanged.
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
    {
        if (isVisible (shape->getFill()))
            shape->setFill (juce::FillType (fillColour));

        if (isVisible (shape->getStrokeFill()))
            shape->setStrokeFill (juce::FillType (strokeColour));
    }
    else if (auto* text = dynamic_cast<juce::DrawableText*> (&drawable))
    {
        text->setColour (fillColour);
    }
    else if (auto* image = dynamic_cast<juce::DrawableImage*> (&drawable))
    {
        image->setOverlayColour (fillColour);
    }
    else if (auto* composite = dynamic_cast<juce::DrawableComposite*> (&drawable))
    {
        // Children that are not drawables are skipped, and nested composites are reached at any
        // depth.
        for (auto* child : composite->getChildren())
            if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
                recolourDrawable (*childDrawable, fillColour, strokeColour);
    }
}

void drawIconWithin (Icon& icon, juce::Graphics& g, juce::RectanglePlacement placement, juce::Rectangle<float> area)
{
    if (icon.drawable == nullptr || area.isEmpty())
        return;

    const auto pictureBounds = icon.drawable->getDrawableBounds();

    if (pictureBounds.isEmpty())
        return;

    auto naturalSizeScaling = juce::AffineTransform();

    // doNotResize sets both of these flags, so it passes this test and selects drawing at natural
    // size.
    if (placement.testFlags (juce::RectanglePlacement::onlyReduceInSize)
        || placement.testFlags (juce::RectanglePlacement::onlyIncreaseInSize))
    {
        const auto centre = area.getCentre();
        // Scaling about the area's centre makes a scale of 2 grow the picture equally on every
        // side.
        naturalSizeScaling = juce::AffineTransform::scale (icon.scale, icon.scale, centre.x, centre.y);
    }

    const auto fit = placement.getTransformToFit (pictureBounds, area);
    const auto transform = fit.followedBy (naturalSizeScaling);

    // A singular transform, for example from icon.scale 0, would collapse the picture, so nothing
    // is drawn.
    if (transform.isSingularity())
        return;

    // The transform stays on the drawable after drawing; each call overwrites it.
    icon.drawable->setTransform (transform);
    icon.drawable->draw (g, 1.0f);
}
