/*
 * Builds the process's one set of interface fonts: each member is a plain font of a typeface name
 * and pixel height, made through the compat font helpers, and only the panel title font also gets
 * extra kerning; getSharedFonts keeps the set in a function-local static.
 */
#include "SharedFonts.h"

#include "compat/FontOptions.h"

namespace
{

// The style is always plain; a weight or slant comes only from the typeface name, such as "Red Hat
// Display 600".
juce::Font plainFont (const char* typefaceName, float height)
{
    return compat::makeFont (compat::FontOptions (height, juce::Font::plain).withName (typefaceName));
}

// The font arrives as a copy, so it is changed and handed back without touching any other handle.
juce::Font withExtraKerning (juce::Font font, float extraKerning)
{
    font.setExtraKerningFactor (extraKerning);
    return font;
}

} // namespace

SharedFonts::SharedFonts()
    : bodyFont (plainFont ("Nunito Sans", 18.0f)),
      display18Font (plainFont ("Red Hat Display", 18.0f)),
      scaleLabelFont (plainFont ("Red Hat Display", 14.0f)),
      knobValueFont (plainFont ("Red Hat Display", 23.0f)),
      body20Font (plainFont ("Nunito Sans", 20.0f)),
      comboBoxFont (plainFont ("Nunito Sans", 18.0f)),
      panelTitleFont (withExtraKerning (plainFont ("Red Hat Display", 25.0f), 0.1f)),
      panelButtonFont (plainFont ("Red Hat Display", 18.0f)),
      tooltipFont (plainFont ("Nunito Sans", 18.0f)),
      preferenceTitleFont (plainFont ("Red Hat Display 600", 20.0f)),
      preferenceTextFont (plainFont ("Red Hat Display 400", 18.0f)),
      display400Size13Font (plainFont ("Red Hat Display 400", 13.0f)),
      display600Size16Font (plainFont ("Red Hat Display 600", 16.0f)),
      display400Size16Font (plainFont ("Red Hat Display 400", 16.0f))
{
}

const SharedFonts& getSharedFonts()
{
    static const SharedFonts fonts;
    return fonts;
}
