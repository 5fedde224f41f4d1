#pragma once

#include "ScopedEnvironmentVariable.h"

#include <optional>
#include <string>
#include <sys/types.h>

/// An Xvfb server of the test process's own, on a display number the server picks itself
/// (`-displayfd`), so parallel test processes never share or race for a display, and a test
/// never draws on a real desktop. DISPLAY points at it for the object's lifetime.
///
/// The server dies with the test process even when the process crashes (it gets SIGTERM when
/// its parent goes away). Construct before anything opens an X connection, and destroy after
/// every X connection is closed. Throws std::runtime_error when the server does not start
/// (Xvfb missing, or no answer within ten seconds).
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    /// The display name, for example ":3".
    [[nodiscard]] const std::string& displayName() const noexcept { return display; }

    /// The screen's size in pixels.
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 1024;

private:
    pid_t serverProcess = -1;
    std::string display;
    std::optional<ScopedEnvironmentVariable> displayVariable;
};
