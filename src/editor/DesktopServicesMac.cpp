// The desktop's openers on macOS: there JUCE hands the file or address to the system's
// workspace services directly, without a shell, so its own openers are used.

#include "DesktopServices.h"

#if JUCE_MAC

juce::Array<juce::File> DesktopServices::userManualCandidates()
{
    return { juce::File ("/Library/Application Support/halvex/QUORAL/QUORAL User Manual.pdf") };
}

juce::Result DesktopServices::openDocumentWithSystem (const juce::File& document)
{
    return document.startAsProcess() ? juce::Result::ok() : juce::Result::fail ("Cannot open: no viewer for PDF");
}

juce::Result DesktopServices::openWebPageWithSystem (const juce::URL& page)
{
    return page.launchInDefaultBrowser() ? juce::Result::ok() : juce::Result::fail ("Cannot open: no web browser");
}

#endif
