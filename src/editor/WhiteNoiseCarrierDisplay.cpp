/*
 * Hands the carrier display base its active and inactive icons, built from embedded SVGs.
 */
#include "WhiteNoiseCarrierDisplay.h"

#include "EmbeddedResources.h"

WhiteNoiseCarrierDisplay::WhiteNoiseCarrierDisplay()
    : CarrierDisplayBase (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::noiseActive)),
                          Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::noiseInactive)))
{
}

WhiteNoiseCarrierDisplay::~WhiteNoiseCarrierDisplay() = default;
