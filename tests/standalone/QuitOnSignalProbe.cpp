// A program that answers the signal to quit as the Standalone does, through its
// TerminationSignalWatcher, with a save and a quit that take as long as it is told, for
// quit_time_limit_test.py:
//
//   quit_on_signal_probe <save seconds> <quit seconds>   sends itself SIGTERM; the answer prints
//                                                       "save begun", takes <save> seconds,
//                                                       prints "save done" and posts the quit,
//                                                       which takes <quit> seconds and ends
//                                                       with status 0
//   quit_on_signal_probe unanswered                     sends itself SIGTERM, and its message
//                                                       thread never runs its loop to answer it

#include "TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace
{

void sleepFor (double seconds)
{
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
}

void say (const char* line)
{
    std::fprintf (stderr, "%s\n", line);
    std::fflush (stderr);
}

} // namespace

int main (int argc, char* argv[])
{
    const bool unanswered = argc == 2 && std::string_view (argv[1]) == "unanswered";

    if (argc != 3 && ! unanswered)
    {
        say ("usage: quit_on_signal_probe <save seconds> <quit seconds> | unanswered");
        return 2;
    }

    const double saveSeconds = unanswered ? 0.0 : std::atof (argv[1]);
    const double quitSeconds = unanswered ? 0.0 : std::atof (argv[2]);

    juce::ScopedJuceInitialiser_GUI juce;

    const TerminationSignalWatcher watcher { [saveSeconds, quitSeconds] {
        say ("save begun");
        sleepFor (saveSeconds);
        say ("save done");

        juce::MessageManager::callAsync ([quitSeconds] {
            sleepFor (quitSeconds);
            say ("quit");
            std::_Exit (0);
        });
    } };

    std::raise (SIGTERM);

    if (unanswered)
        for (;;)
            sleepFor (60.0);

    juce::MessageManager::getInstance()->runDispatchLoop();
    return 1;
}
