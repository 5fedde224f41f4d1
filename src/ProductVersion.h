#pragma once

#include <juce_core/juce_core.h>

/// The version of this build: "1.0.1+" followed by the build identifier, the commit the build
/// was configured from as seven lower-case hex digits ("0000000" when built outside git).
///
/// This is the running build's own text. A new instance writes it into its state tree as
/// "productVersion", but that property is not a reliable source for it: an embedded factory
/// preset or a restored state replaces it by the version that wrote the document. What shows
/// the running version (the About panel) calls this.
/// Threads: any.
[[nodiscard]] juce::String productVersionText();
