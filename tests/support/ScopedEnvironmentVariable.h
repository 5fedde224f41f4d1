#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

/// Sets (or, given no value, unsets) one environment variable for its lifetime, then puts back
/// what was there before, unset included. Header-only, like the other framework-free helpers.
/// Threads: the environment is the process's; use where no other thread reads it meanwhile.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (std::string variableName, const std::optional<std::string>& value)
        : name (std::move (variableName))
    {
        if (const auto* current = std::getenv (name.c_str()))
            previous = current;

        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv (name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};
