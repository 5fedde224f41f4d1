#include "TooltipTable.h"

#include <juce_core/juce_core.h>

// Kept as the translation file it would be on disk: indented lines (the loader trims them),
// escapes left for the loader to decode, and the texts exactly as the user reads them,
// including the blank before the third line break of the band-shift text.
const char* const tooltipTableText = R"tooltips(language: English
    countries: uk us

    "tooltipSpectralView" = "Visualizes processing:\ngrey line = input, colored areas = shifted output.\nThe [Frequency Split] slider splits the two Shift bands.\nDouble-click slider to reset to Default (640 Hz)."
    "tooltipCarrierControlTileHeader" = "[Power] = Turns the Carrier Section on/off. When enabled, your input signal modulates the selected [Carrier]."
    "tooltipCarrierDisplay" = "Choose [Carrier] source.\nWhen \"Sidechain\" is selected, an external carrier signal must be routed into QUORAL for anything to be audible."
    "tooltipBandPowerAndSolo" = "[Power] = Activate band shifting.\n[S] = Hear only this band and mute the other."
    "tooltipBandShift" = "Shift band in a range of ±36 semi-tones.\nDisplay value = hover over center of control.\nNumerical entry = double-click displayed value. \nReset to Default = Double-click edge\nNOTE: Extreme shifts can increase gain by up to 14 dB!"
    "tooltipBandLink" = "Links [Low] and [High] shifts. Both knobs move together while keeping their relative offset.\nThe [Link] setting can not be automated (Default: On)."
    "tooltipResolution" = "Sets processing detail. Default setting works for most signals.\nLower = grainier; higher = good for higher-pitched material.\nReset to Default (20) = Double-click edge"
    "tooltipDryWet" = "Blend signal between Dry (0) and Wet (100).\nReset to Default (100) = Double-click edge"
    "tooltipBypass" = "Latency-compensated soft bypass. If both bands are off, toggling re-enables them.")tooltips";

void installTooltipTable()
{
    // From UTF-8 explicitly: a plain `const char*` would be taken byte by byte, and the
    // plus-minus sign would arrive as two characters.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings (juce::String::fromUTF8 (tooltipTableText), true));
}
