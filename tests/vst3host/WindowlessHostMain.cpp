#include "ScopedTemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The host's side of the windowless VST3 tests: the test thread is the host's message thread.
// The plug-in writes its settings and FFT plans under the home folder, so the process gets a
// temporary one; and it needs no window, so DISPLAY names a display that does not exist (the
// plug-in opens its own X connection when it loads, and with DISPLAY unset that would be ":0",
// which may be another program's server).
int main (int argc, char** argv)
{
    const ScopedTemporaryHome home;
    ::setenv ("DISPLAY", ":65535", 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
