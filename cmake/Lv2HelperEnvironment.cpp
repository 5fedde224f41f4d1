// Linked into JUCE's LV2 description helper, which loads the plug-in during the build. Set during
// static initialisation, before the helper's main loads the plug-in:
// - HOME and the configuration folder, so that the files the plug-in writes on construction (its
//   settings file) stay out of the builder's own folders;
// - DISPLAY, when unset, to a display that does not exist: JUCE would otherwise open display :0,
//   which on a shared machine may be another program's X server, and the helper needs no window.

#include <cstdlib>

namespace
{
[[maybe_unused]] const bool homeIsInTheBuildFolder = ::setenv ("HOME", QUORAL_LV2_HELPER_HOME, 1) == 0
                                                     && ::setenv ("XDG_CONFIG_HOME", QUORAL_LV2_HELPER_HOME "/.config", 1) == 0;
[[maybe_unused]] const bool noDisplayIsReached = ::setenv ("DISPLAY", ":65535", 0) == 0;
} // namespace
