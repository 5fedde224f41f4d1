#include "TestHarness.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{

const ScopedTemporaryHome* processHome = nullptr;

} // namespace

bool runMessageLoopUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition() && std::chrono::steady_clock::now() < deadline)
        messageManager->runDispatchLoopUntil (1);

    return condition();
}

void dispatchPendingMessages()
{
    auto marker = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([marker] { *marker = true; });

    if (! runMessageLoopUntil ([&marker] { return *marker; }))
        ADD_FAILURE() << "the message queue did not drain";
}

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

    // Nor reach for display :0, JUCE's choice when DISPLAY is unset, which may be another
    // program's X server; these tests need no window. (CTest sets the same for every run; this
    // covers the listing of the tests at build time and runs by hand.)
    ::setenv ("DISPLAY", ":65535", 0);
    processHome = &home;

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
