#pragma once

/// Keeps libjack from printing on stderr. JUCE's audio settings probe for a JACK server when the
/// Standalone starts, and without one (the usual desktop) libjack reports the probe's failure
/// ("Cannot connect to server socket", "jack server is not running or cannot be started", ...)
/// through its default handlers, which print; JUCE installs quiet handlers of its own only once a
/// client has opened. This opens the library JUCE opens later (the same one: the loader keeps one
/// copy) and gives it quiet handlers first. Without libjack it does nothing, and the Standalone
/// still needs no libjack to start.
///
/// Threads: call from main, before JUCE starts.
void silenceJackLibraryMessages();
