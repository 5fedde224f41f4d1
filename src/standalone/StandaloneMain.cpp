#include "JackLibraryMessages.h"
#include "TerminationSignalWatcher.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's Standalone application, made by its Standalone wrapper.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{

/// Writes the plug-in's state and the audio setup into the Standalone's settings file now. JUCE
/// writes the file only after its quit has closed the audio device, which can hang (a JACK server
/// that died), and a process ended there would lose both.
void saveSettingsNow()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();

    if (holder == nullptr)
        return;

    holder->savePluginState();
    holder->saveAudioDeviceState();

    if (auto* file = dynamic_cast<juce::PropertiesFile*> (holder->settings.get()))
        file->saveIfNeeded();
}

// Called by JUCE once its MessageManager exists, on the message thread, before the application
// starts: the signals are then handled for the whole of the application's life, its shutdown
// included.
juce::JUCEApplicationBase* createApplication()
{
    // Saved first, then JUCE's application quits as for a session's end; its shutdown then closes
    // the audio device, as after the window's close button.
    static TerminationSignalWatcher terminationSignalWatcher { []
    {
        saveSettingsNow();

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    } };

    return juce_CreateApplication();
}

} // namespace

int main (int argc, char* argv[])
{
    silenceJackLibraryMessages();

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
