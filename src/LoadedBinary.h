#pragma once

#include <juce_core/juce_core.h>

/// The file that the plug-in's code was loaded from: in a host, the shared object inside the
/// plug-in's bundle (not the host's executable); in the Standalone or a test program, that
/// executable. Asked of the dynamic loader for an address inside this file, so a second copy
/// of the framework in the same process (the host's own) cannot answer in its place.
/// An empty file when the loader does not know the address. A path the loader holds relative
/// is taken from the current working directory.
/// Threads: any.
[[nodiscard]] juce::File loadedBinaryFile();
