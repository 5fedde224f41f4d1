// Linked into JUCE's LV2 description helper, which loads the plug-in during the build. Setting
// HOME and the configuration folder during static initialisation, before the helper's main loads
// the plug-in, keeps the files the plug-in writes on construction (its settings file) out of the
// builder's own folders.

#include <cstdlib>

namespace
{
[[maybe_unused]] const bool homeIsInTheBuildFolder = ::setenv ("HOME", QUORAL_LV2_HELPER_HOME, 1) == 0
                                                     && ::setenv ("XDG_CONFIG_HOME", QUORAL_LV2_HELPER_HOME "/.config", 1) == 0;
} // namespace
