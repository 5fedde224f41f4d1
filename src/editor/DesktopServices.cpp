#include "DesktopServices.h"

#include <utility>

namespace
{

/// Empty while the platform's openers are in use.
DesktopServices::Openers& installedOpeners()
{
    static DesktopServices::Openers openers;
    return openers;
}

} // namespace

std::optional<juce::File> DesktopServices::findUserManual()
{
    for (const auto& candidate : userManualCandidates())
        if (candidate.existsAsFile())
            return candidate;

    return std::nullopt;
}

bool DesktopServices::openDocument (const juce::File& document)
{
    if (const auto& replacement = installedOpeners().openDocument)
        return replacement (document);

    return openDocumentWithSystem (document);
}

bool DesktopServices::openWebPage (const juce::URL& page)
{
    if (const auto& replacement = installedOpeners().openWebPage)
        return replacement (page);

    return openWebPageWithSystem (page);
}

DesktopServices::ScopedReplacement::ScopedReplacement (Openers openers)
    : replaced (std::exchange (installedOpeners(), std::move (openers)))
{
    jassert (installedOpeners().openDocument != nullptr && installedOpeners().openWebPage != nullptr);
}

DesktopServices::ScopedReplacement::~ScopedReplacement()
{
    installedOpeners() = std::move (replaced);
}
