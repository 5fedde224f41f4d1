#pragma once

#include "ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

/// Points HOME at a new, empty temporary folder for its lifetime, and the user's configuration,
/// data and cache folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME) at their usual places
/// inside it, then restores them all and deletes the folder. So code that reads or writes the
/// settings file, or looks for the user's documents, never touches the real ones, also where the
/// environment names folders of its own. Mesa's OpenGL drivers find the home folder for their
/// shader cache in the user database rather than in HOME, so the folder that holds that cache
/// (Mesa adds "mesa_shader_cache" to it) is named explicitly.
/// Set before an X server or a window starts, it holds for both. Throws std::runtime_error when
/// the folder cannot be made.
/// Header-only, so that the benchmarks can use it without the tests' harness.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (makeTemporaryFolder()),
          home ("HOME", folder.string()),
          configHome ("XDG_CONFIG_HOME", (folder / ".config").string()),
          dataHome ("XDG_DATA_HOME", (folder / ".local" / "share").string()),
          cacheHome ("XDG_CACHE_HOME", (folder / ".cache").string()),
          shaderCache ("MESA_SHADER_CACHE_DIR", (folder / ".cache").string())
    {
    }

    ~ScopedTemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

private:
    static std::filesystem::path makeTemporaryFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "quoral-home-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home folder");

        return pattern;
    }

    std::filesystem::path folder;
    ScopedEnvironmentVariable home;
    ScopedEnvironmentVariable configHome;
    ScopedEnvironmentVariable dataHome;
    ScopedEnvironmentVariable cacheHome;
    ScopedEnvironmentVariable shaderCache;
};
