#pragma once

#include <cstdlib>
#include <filesystem>

/// The LV2 bundle the tests load: the folder named by the environment variable
/// QUORAL_LV2_BUNDLE (the installed-bundle run sets it), else the one the build made.
inline std::filesystem::path bundleUnderTest()
{
    if (const auto* folder = std::getenv ("QUORAL_LV2_BUNDLE"); folder != nullptr && *folder != '\0')
        return folder;

    return QUORAL_BUILT_LV2_BUNDLE;
}

/// The plug-in's LV2 URI: an absolute https URI, so that hosts find the plug-in again in a saved
/// session wherever the bundle is installed.
inline constexpr auto quoralPluginUri = "https://quoral.example.org/plugins/quoral";
