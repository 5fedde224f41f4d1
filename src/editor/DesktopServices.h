#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/// What the About panel asks of the desktop: where the user manual is installed, and opening a
/// document or a web page with the user's default application.
///
/// Safety: each opener hands the desktop exactly one argument, a file path or a web address
/// fixed by the plug-in, as one word of an argument vector. No shell reads it, so no character
/// of it (a space, a quote, "$(...)" in a folder name taken from the environment) can change
/// what runs. An argument that starts with "-" is refused, so it cannot pass for an option.
///
/// The openers report whether the request was handed to the desktop, and when it was not, why,
/// in words for the user ("Cannot open: xdg-open is missing"). What the desktop makes of a
/// request afterwards is not known here: nothing waits for the program that was started. Tests
/// install openers of their own (`ScopedReplacement`), so that nothing is opened.
/// Threads: the message thread.
class DesktopServices
{
public:
    DesktopServices() = delete;

    /// The two openers, as tests replace them.
    struct Openers
    {
        std::function<juce::Result (const juce::File&)> openDocument;
        std::function<juce::Result (const juce::URL&)> openWebPage;
    };

    /// The name of the user manual's file.
    static constexpr const char* userManualFileName = "QUORAL User Manual.pdf";

    /// Where the user manual may be installed, most preferred first. On Linux: inside the
    /// plug-in's own bundle (`userManualCandidatesInOwnBundle`), then
    /// "halvex/QUORAL/QUORAL User Manual.pdf" in the user's data folder, then in each system
    /// data folder (XDG rules, read from the environment at each call). On macOS:
    /// "/Library/Application Support/halvex/QUORAL/QUORAL User Manual.pdf".
    [[nodiscard]] static juce::Array<juce::File> userManualCandidates();

    /// Where a bundle keeps the manual beside `binary`, the plug-in's executable or shared
    /// object: in the binary's own folder (the LV2 bundle's folder), and, when the binary sits in
    /// a VST3 bundle ("<name>.vst3/Contents/<architecture>/"), in the bundle's
    /// "Contents/Resources". None for an empty file.
    [[nodiscard]] static juce::Array<juce::File> userManualCandidatesBeside (const juce::File& binary);

    /// `userManualCandidatesBeside` the binary this code was loaded from (`loadedBinaryFile`):
    /// the bundle the host loaded, so that a bundle finds its own manual without an install.
    [[nodiscard]] static juce::Array<juce::File> userManualCandidatesInOwnBundle();

    /// The first of `userManualCandidates` that is an existing file; none when there is none.
    [[nodiscard]] static std::optional<juce::File> findUserManual();

    /// Opens `document` with the desktop's default application for it. Fails when the request
    /// could not be handed to the desktop; the error message says why, for the user.
    static juce::Result openDocument (const juce::File& document);

    /// Opens `page` in the default web browser; fails as `openDocument` does.
    static juce::Result openWebPage (const juce::URL& page);

    /// Installs `openers` for its lifetime, then puts back the ones it replaced. Nests; destroy
    /// in reverse order of construction. Pre: both openers are set.
    class ScopedReplacement
    {
    public:
        explicit ScopedReplacement (Openers openers);
        ~ScopedReplacement();

        ScopedReplacement (const ScopedReplacement&) = delete;
        ScopedReplacement& operator= (const ScopedReplacement&) = delete;

    private:
        Openers replaced;
    };

private:
    /// The platform's own openers (one source file per platform).
    static juce::Result openDocumentWithSystem (const juce::File& document);
    static juce::Result openWebPageWithSystem (const juce::URL& page);
};
