#include "TestHarness.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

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

namespace
{

std::filesystem::path makeTemporaryFolder()
{
    auto pattern = (std::filesystem::temp_directory_path() / "quoral-plugin-tests-XXXXXX").string();

    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");

    return pattern;
}

} // namespace

ScopedTemporaryHome::ScopedTemporaryHome()
    : folder (makeTemporaryFolder())
{
    if (const auto* home = std::getenv ("HOME"))
        previousHome = home;

    ::setenv ("HOME", folder.c_str(), 1);
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    ::setenv ("HOME", previousHome.c_str(), 1);

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

int main (int argc, char** argv)
{
    // Before JUCE starts: nothing in the test process may read or write the real home folder.
    const ScopedTemporaryHome processHome;

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
