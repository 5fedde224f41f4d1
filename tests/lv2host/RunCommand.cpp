/*
 * Runs a shell command through `popen`, collecting its merged output and exit status, and quotes
 * text so the shell takes it as one literal word.
 */
#include "RunCommand.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

CommandResult runCommand (const std::string& command)
{
    // Appending ` 2>&1` sends standard error into the same pipe, so both streams land in `output`.
    auto* pipe = ::popen ((command + " 2>&1").c_str(), "r");

    if (pipe == nullptr)
        throw std::runtime_error ("cannot start: " + command);

    CommandResult result;
    char buffer[4096];

    while (const auto numRead = std::fread (buffer, 1, sizeof (buffer), pipe))
        result.output.append (buffer, numRead);

    const auto status = ::pclose (pipe);
    // A failed `pclose` or a command ended by a signal counts as not exited normally, with exit
    // code -1.
    result.exitedNormally = status != -1 && WIFEXITED (status);
    result.exitCode = result.exitedNormally ? WEXITSTATUS (status) : -1;
    return result;
}

std::string shellQuoted (const std::string& text)
{
    std::string quoted = "'";

    for (const auto character : text)
    {
        // Each quote closes the quoting, adds an escaped quote and reopens: it's becomes
        // 'it'\''s'.
        if (character == '\'')
            quoted += "'\\''";
        else
            quoted += character;
    }

    return quoted + "'";
}
