#include "TestHarness.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

const ScopedTemporaryHome* processHome = nullptr;

} // namespace

void removeProcessHome()
{
    if (processHome == nullptr)
        return;

    std::error_code ignored;
    std::filesystem::remove_all (processHome->path(), ignored);
}

int main (int argc, char** argv)
{
    // Before JUCE starts: nothing in the test process may read or write the real home folder.
    const ScopedTemporaryHome home;
    processHome = &home;

    // These tests need no window. With DISPLAY unset JUCE would open ":0", which may be another
    // program's X server or the private one of a GUI test running beside them, and die when
    // that server goes away. (CTest sets the same for every run; this covers the listing of
    // the tests at build time and runs by hand.)
    ::setenv ("DISPLAY", ":65535", 1);

    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc > 1 && juce::String (argv[1]) == settingsWriterFlag)
        return runSettingsWriter (juce::StringArray (argv + 2, argc - 2));

    if (argc > 1 && juce::String (argv[1]) == settingsLockHolderFlag)
        return runSettingsLockHolder (juce::StringArray (argv + 2, argc - 2));

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
