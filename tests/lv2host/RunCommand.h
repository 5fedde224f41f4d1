#pragma once

#include <string>

/// What a shell command printed (standard output and standard error together) and how it ended.
struct CommandResult
{
    bool exitedNormally = false;
    int exitCode = -1;
    std::string output;

    [[nodiscard]] bool succeeded() const noexcept { return exitedNormally && exitCode == 0; }
};

/// Runs `command` through /bin/sh, waits for it and collects its output. Throws
/// std::runtime_error when the shell cannot be started.
[[nodiscard]] CommandResult runCommand (const std::string& command);

/// `text` quoted for /bin/sh, whatever characters it holds.
[[nodiscard]] std::string shellQuoted (const std::string& text);
