#pragma once

#include <juce_core/juce_core.h>

/// The user's folders under the XDG base directory rules, where the plug-in keeps its settings
/// and looks for its documents on Linux.
///
/// A variable that is unset, empty or not a path from the root ("/...") counts as unset: the
/// rules call a relative path invalid, and taking one would make the folder depend on the
/// host's working directory. The home folder is JUCE's (`~`, that is $HOME).
/// Threads: any (they read the environment and create nothing).

/// $XDG_CONFIG_HOME, else ~/.config.
[[nodiscard]] juce::File xdgConfigHome();

/// $XDG_DATA_HOME, else ~/.local/share.
[[nodiscard]] juce::File xdgDataHome();

/// The entries of $XDG_DATA_DIRS in their order of preference (relative and empty entries left
/// out), else /usr/local/share and /usr/share.
[[nodiscard]] juce::Array<juce::File> xdgDataDirs();
