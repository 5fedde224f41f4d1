/*
 * Starts a private Xvfb by forking a child that execs it, and learns the display the server chose
 * through a pipe. The child passes the pipe's write end to Xvfb with -displayfd. The parent reads
 * a newline-terminated number from the read end under a single deadline. When no number arrives,
 * the constructor terminates and reaps the child and then throws; otherwise it sets DISPLAY
 * through a scoped variable. The destructor drops that variable first, then terminates the server
 * and waits for it.
 */
#include "PrivateXServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// One deadline covers the whole read, not each byte, so a slow trickle of bytes cannot stretch it.
constexpr int startTimeoutMilliseconds = 10000;

// Runs only in the forked child and never returns: the child either becomes Xvfb or exits.
[[noreturn]] void runServer (int displayNumberPipe)
{
    // The server goes when the test process goes, however it ends.
    ::prctl (PR_SET_PDEATHSIG, SIGTERM);

    // The server's output goes to /dev/null so it does not mix into test output; if the open
    // fails, the child keeps the streams it inherited.
    const int devNull = ::open ("/dev/null", O_RDWR);

    if (devNull >= 0)
    {
        ::dup2 (devNull, STDIN_FILENO);
        ::dup2 (devNull, STDOUT_FILENO);
        ::dup2 (devNull, STDERR_FILENO);
    }

    // The pipe is passed by its descriptor number, which survives exec only because the
    // constructor cleared close-on-exec on this end.
    const auto fd = std::to_string (displayNumberPipe);
    // With the class constants this gives "1280x1024x24".
    const auto screen = std::to_string (PrivateXServer::screenWidth) + "x"
                      + std::to_string (PrivateXServer::screenHeight) + "x24";

    // The argument array must end with nullptr for execvp. If the exec fails, _exit ends the child
    // without running the parent's exit handlers or flushing its copied buffers.
    std::vector<const char*> arguments { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                         "-nolisten", "tcp", "-noreset", nullptr };
    ::execvp ("Xvfb", const_cast<char* const*> (arguments.data()));
    ::_exit (127);
}

/// Reads the display number the server writes once it accepts connections; empty when the
/// pipe closes or nothing arrives in time.
std::string readDisplayNumber (int readEnd)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (startTimeoutMilliseconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd request { readEnd, POLLIN, 0 };
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());

        // The wait is at least 1 ms, so a deadline passing between the loop check and this line
        // never hands poll 0 (return at once) or a negative value (wait forever).
        const int ready = ::poll (&request, 1, static_cast<int> (std::max<long long> (1, left.count())));

        // A poll interrupted by a signal is retried within the same deadline.
        if (ready < 0 && errno == EINTR)
            continue;

        if (ready <= 0)
            break;

        char c = 0;

        // Reading one byte at a time consumes nothing past the newline. A return of 0 means every
        // write end is closed, for example when the child exited because the exec failed.
        if (::read (readEnd, &c, 1) != 1)
            break;

        // The newline is not kept: "3\n" yields "3", which the constructor turns into ":3".
        if (c == '\n')
            return number;

        number += c;
    }

    // Reached on a timeout, on end of file or on an error, even when some digits have already
    // arrived.
    return {};
}

} // namespace

PrivateXServer::PrivateXServer()
{
    int fds[2] = { -1, -1 };

    // Both ends are close-on-exec, so no other program started by the process inherits them; the
    // child re-enables it on the write end only.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        throw std::runtime_error ("cannot create a pipe for Xvfb");

    serverProcess = ::fork();

    if (serverProcess < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        throw std::runtime_error ("cannot start Xvfb: fork failed");
    }

    if (serverProcess == 0)
    {
        ::close (fds[0]);
        ::fcntl (fds[1], F_SETFD, 0); // the server writes its display number into this end
        runServer (fds[1]);
    }

    ::close (fds[1]);
    // The parent closed its own write end just before, so this read sees end of file as soon as
    // the child's copy closes, instead of waiting out the full timeout.
    const auto number = readDisplayNumber (fds[0]);
    ::close (fds[0]);

    // Terminating and then waiting reaps the child, so a failed start leaves no zombie behind.
    if (number.empty())
    {
        ::kill (serverProcess, SIGTERM);
        ::waitpid (serverProcess, nullptr, 0);
        throw std::runtime_error ("Xvfb did not start (is the xvfb package installed?)");
    }

    display = ":" + number;
    displayVariable.emplace ("DISPLAY", display);
}

PrivateXServer::~PrivateXServer()
{
    // DISPLAY is dropped before the server stops, while it still names a live display.
    displayVariable.reset();

    ::kill (serverProcess, SIGTERM);
    ::waitpid (serverProcess, nullptr, 0);
}
