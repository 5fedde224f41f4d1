/*
 * Turns components into images that tests can compare or look at. renderComponent paints a
 * component, at a chosen scale, into a fresh software image without needing a window. writePng
 * saves such an image as a PNG under the build folder, and makes the current test fail when it
 * cannot.
 */
#include "ComponentImage.h"

#include <gtest/gtest.h>

#include <cmath>

juce::Image renderComponent (juce::Component& component, std::optional<juce::Colour> background, float scale)
{
    // Rounded and clamped to at least 1, so an empty component still gives a 1 by 1 image. For
    // example, 16 pixels wide at scale 1.5 gives 24.
    const auto width = std::max (1, juce::roundToInt (static_cast<float> (component.getWidth()) * scale));
    const auto height = std::max (1, juce::roundToInt (static_cast<float> (component.getHeight()) * scale));

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // The background is filled before the scale transform is added, so it covers the whole image.
    if (background.has_value())
        g.fillAll (*background);

    g.addTransform (juce::AffineTransform::scale (scale));
    // Passing true ignores the component's alpha level, so it paints fully opaque.
    component.paintEntireComponent (g, true);
    return image;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QUORAL_GUI_TEST_PNG_DIR).getChildFile (name + ".png");
    const auto created = file.getParentDirectory().createDirectory();

    if (created.failed())
    {
        ADD_FAILURE() << "cannot create " << file.getParentDirectory().getFullPathName() << ": " << created.getErrorMessage();
        return file;
    }

    // JUCE's FileOutputStream appends to a file that already exists, so any old image is deleted
    // first.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        ADD_FAILURE() << "cannot write " << file.getFullPathName();

    return file;
}
