// Reports of ThreadSanitizer about races inside JUCE 7.0.5's LV2 wrapper, which we do not
// change, read by the sanitizer at start-up (unused in other builds). Both concern a parameter
// notification that the plug-in makes on its own message thread while the host drives the
// instance from another: a parameter telling the host the value it kept after a NaN, or a knob
// moved in the window.
//
// - The wrapper marks the changes that come from the host with a plain bool
//   (`ParameterStorage::ignoreCallbacks`), which `run` sets on the audio thread and every
//   notification reads. A notification made while the host sets another parameter is dropped.
// - The wrapper's destructor takes its listeners off the processor on the host's thread, without
//   the message thread's lock, and the framework's notification reads the processor's listener
//   list without its lock. A notification that runs at that moment may reach a listener that is
//   being destroyed.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::lv2_client::ParameterStorage::audioProcessorParameterChanged\n"
           "race:juce::lv2_client::LV2PluginInstance::~LV2PluginInstance\n";
}
