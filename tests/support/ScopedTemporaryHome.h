#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

/// Points HOME at a new, empty temporary folder for its lifetime, then restores HOME and
/// deletes the folder, so that code which reads or writes the settings file in the home folder
/// never touches the real one. Throws std::runtime_error when the folder cannot be made.
/// Header-only, so that the benchmarks can use it without the tests' harness.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (makeTemporaryFolder())
    {
        if (const auto* home = std::getenv ("HOME"))
            previousHome = home;

        ::setenv ("HOME", folder.c_str(), 1);
    }

    ~ScopedTemporaryHome()
    {
        ::setenv ("HOME", previousHome.c_str(), 1);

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
    std::string previousHome;
};
