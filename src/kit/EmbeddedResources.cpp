/*
 * Maps the icon and typeface enums onto the generated resource data. Icons go through a fixed
 * table of pointers indexed by the enum value, and fonts come back as an array in slot order. Both
 * are read by position, so the table order must match EmbeddedIcon and the array order must match
 * TypefaceSlot.
 */
#include "EmbeddedResources.h"

#include <KitResourceData.h>

const char* getEmbeddedIconSvg (EmbeddedIcon icon) noexcept
{
    // The generator writes text files as string literals, so each one ends in a null.
    static constexpr std::array<const char* const*, numEmbeddedIcons> table {
        &KitResourceData::bypass_svg,
        &KitResourceData::about_svg,
        &KitResourceData::preferences_svg,
        &KitResourceData::solo_svg,
        &KitResourceData::wordmark_svg,
        &KitResourceData::sidechainactive_svg,
        &KitResourceData::sidechaininactive_svg,
        &KitResourceData::makerlogo_svg,
        &KitResourceData::arrowleft_svg,
        &KitResourceData::arrowright_svg,
        &KitResourceData::arrowdown_svg,
        &KitResourceData::link_svg,
        &KitResourceData::noiseactive_svg,
        &KitResourceData::noiseinactive_svg
    };

    const auto index = static_cast<std::size_t> (icon);
    // An out-of-range value, such as one cast from an integer of 14 or more, gives null.
    return index < table.size() ? *table[index] : nullptr;
}

std::array<EmbeddedFontFile, numTypefaceSlots> getEmbeddedFontFiles() noexcept
{
    // Converts the generator's int sizes to size_t.
    const auto file = [] (const char* data, int size) {
        return EmbeddedFontFile { data, static_cast<std::size_t> (size) };
    };

    // Made once and placed in both the redHatDisplay and redHatDisplay400 slots.
    const auto redHatDisplay400 = file (KitResourceData::RedHatDisplay_400Regular_ttf,
                                        KitResourceData::RedHatDisplay_400Regular_ttfSize);

    return { file (KitResourceData::NunitoSans_400Regular_ttf, KitResourceData::NunitoSans_400Regular_ttfSize),
             file (KitResourceData::NunitoSans_400Regular_Italic_ttf, KitResourceData::NunitoSans_400Regular_Italic_ttfSize),
             redHatDisplay400,
             file (KitResourceData::RedHatDisplay_600SemiBold_ttf, KitResourceData::RedHatDisplay_600SemiBold_ttfSize),
             redHatDisplay400 };
}
