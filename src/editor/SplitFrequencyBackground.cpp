#include "SplitFrequencyBackground.h"

#include "Editor.h"
#include "FrequencyAxis.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"

#include <algorithm>

namespace
{

constexpr float bypassDarkening = 0.7f;

} // namespace

SplitFrequencyBackground::SplitFrequencyBackground (Editor& editor)
    : bypassValue (makeParameterValue (*editor.getProcessor().bypass)),
      bypassCallback (bypassValue, [this] (const bool&) { repaint(); }),
      splitFrequencyAttachment (*editor.getProcessor().splitFreq, [this] (float) { repaint(); })
{
    setOpaque (true);
    setBufferedToImage (true);
}

SplitFrequencyBackground::~SplitFrequencyBackground() = default;

void SplitFrequencyBackground::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto splitX = frequencyToX (splitFrequencyAttachment.getValue(), width);
    const bool isBypassed = static_cast<bool> (bypassValue.getValue());

    auto lowColour = Palette::lowBandAreaColour;
    auto highColour = Palette::highBandAreaColour;

    if (isBypassed)
    {
        lowColour = lowColour.darker (bypassDarkening);
        highColour = highColour.darker (bypassDarkening);
    }

    // The high area is laid under the whole width and the low area over it: two anti-aliased
    // fills meeting inside one pixel column would each cover it only in part and leave it
    // translucent, a dark seam in the opaque background.
    g.fillAll (highColour);

    juce::Path lowArea;
    lowArea.addRectangle (std::min (splitX, 0.0f), 0.0f, std::max (splitX, 0.0f), height);
    g.setColour (lowColour);
    g.fillPath (lowArea);
}
