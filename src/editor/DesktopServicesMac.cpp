// The desktop's openers on macOS: there JUCE hands the file or address to the system's
// workspace services directly, without a shell, so its own openers are used.

#include "DesktopServices.h"

#if JUCE_MAC

juce::Array<juce::File> DesktopServices::userManualCandidates()
{
    return { juce::File ("/Library/Application Support/halvex/QUORAL/QUORAL User Manual.pdf") };
}

bool DesktopServices::openDocumentWithSystem (const juce::File& document)
{
    return document.startAsProcess();
}

bool DesktopServices::openWebPageWithSystem (const juce::URL& page)
{
    return page.launchInDefaultBrowser();
}

#endif
