/*
 * Finds the user manual beside the loaded binary, and sends both openers through one process-wide
 * pair of test replacements. Each opener falls back to the platform function when its replacement
 * is empty.
 */
#include "DesktopServices.h"

#include "LoadedBinary.h"

#include <utility>

namespace
{

/// Empty while the platform's openers are in use.
DesktopServices::Openers& installedOpeners()
{
    // A function-local static is created on first use, so every call and every ScopedReplacement
    // shares this one pair.
    static DesktopServices::Openers openers;
    return openers;
}

} // namespace

juce::Array<juce::File> DesktopServices::userManualCandidatesBeside (const juce::File& binary)
{
    if (binary == juce::File())
        return {};

    const auto folder = binary.getParentDirectory();
    juce::Array<juce::File> candidates { folder.getChildFile (userManualFileName) };

    // Example: for <name>.vst3/Contents/x86_64-linux/<binary>, the folder's parent is Contents, so
    // Contents/Resources is added as the second candidate.
    if (const auto contents = folder.getParentDirectory(); contents.getFileName() == "Contents")
        candidates.add (contents.getChildFile ("Resources").getChildFile (userManualFileName));

    return candidates;
}

juce::Array<juce::File> DesktopServices::userManualCandidatesInOwnBundle()
{
    return userManualCandidatesBeside (loadedBinaryFile());
}

std::optional<juce::File> DesktopServices::findUserManual()
{
    for (const auto& candidate : userManualCandidates())
        if (candidate.existsAsFile())
            return candidate;

    return std::nullopt;
}

juce::Result DesktopServices::openDocument (const juce::File& document)
{
    if (const auto& replacement = installedOpeners().openDocument)
        return replacement (document);

    return openDocumentWithSystem (document);
}

juce::Result DesktopServices::openWebPage (const juce::URL& page)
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
