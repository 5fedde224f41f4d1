#include "TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

// JUCE's Standalone application, made by its Standalone wrapper.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{

// Called by JUCE once its MessageManager exists, on the message thread, before the application
// starts: the signals are then handled for the whole of the application's life, its shutdown
// included.
juce::JUCEApplicationBase* createApplication()
{
    // JUCE's application saves the plug-in's state and quits here, as for a session's end; its
    // shutdown then saves the audio settings and closes the audio device, as after the window's
    // close button.
    static TerminationSignalWatcher terminationSignalWatcher { []
    {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    } };

    return juce_CreateApplication();
}

} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
