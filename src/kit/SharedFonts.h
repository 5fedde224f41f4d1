#pragma once

#include <juce_graphics/juce_graphics.h>

/// The fonts of the user interface, one set per process. Each font names a typeface that the
/// shared look-and-feel resolves to one of the embedded font files: "Nunito Sans" to Nunito Sans
/// (regular, or italic by style), "Red Hat Display 600" to Red Hat Display SemiBold, and any
/// other "Red Hat Display" name to Red Hat Display Regular. Users copy members out
/// (`juce::Font` is a shared handle) instead of building fonts of their own.
/// Threads: the message thread (a font resolves its typeface when first measured or drawn).
struct SharedFonts
{
    SharedFonts();

    juce::Font bodyFont;             ///< "Nunito Sans" 18: labels by default, popup menu items
    juce::Font display18Font;        ///< "Red Hat Display" 18
    juce::Font scaleLabelFont;       ///< "Red Hat Display" 14: spectral view scale labels
    juce::Font knobValueFont;        ///< "Red Hat Display" 23: value text of the tile knobs
    juce::Font body20Font;           ///< "Nunito Sans" 20
    juce::Font comboBoxFont;         ///< "Nunito Sans" 18: combo box texts, preset names
    juce::Font panelTitleFont;       ///< "Red Hat Display" 25, extra kerning 0.1: panel titles
    juce::Font panelButtonFont;      ///< "Red Hat Display" 18: panel buttons
    juce::Font tooltipFont;          ///< "Nunito Sans" 18: tooltips
    juce::Font preferenceTitleFont;  ///< "Red Hat Display 600" 20: preference titles
    juce::Font preferenceTextFont;   ///< "Red Hat Display 400" 18: preference descriptions
    juce::Font display400Size13Font; ///< "Red Hat Display 400" 13
    juce::Font display600Size16Font; ///< "Red Hat Display 600" 16
    juce::Font display400Size16Font; ///< "Red Hat Display 400" 16
};

/// The process's one `SharedFonts`, built (all fourteen fonts at once) on the first call and
/// released at program exit. Concurrent first calls get one instance.
[[nodiscard]] const SharedFonts& getSharedFonts();
