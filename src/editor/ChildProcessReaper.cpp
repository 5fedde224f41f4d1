#include "ChildProcessReaper.h"

#if JUCE_LINUX || JUCE_BSD

#include <sys/wait.h>
#include <unistd.h>

#if JUCE_LINUX
 #include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>

namespace
{

int openDescriptor ([[maybe_unused]] pid_t child)
{
   #if JUCE_LINUX
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage. Fails on kernels before
    // 5.3; the process id is used then.
    return static_cast<int> (::syscall (SYS_pidfd_open, child, 0));
   #else
    return -1;
   #endif
}

/// waitid for `child` without blocking: through its pidfd where there is one.
int waitWithoutBlocking (pid_t child, int descriptor, siginfo_t& info)
{
   #if JUCE_LINUX
    if (descriptor >= 0)
    {
        const auto result = ::waitid (P_PIDFD, static_cast<id_t> (descriptor), &info, WEXITED | WNOHANG);

        // EINVAL: a kernel (5.3) that makes pidfds but cannot wait for one.
        if (result == 0 || errno != EINVAL)
            return result;
    }
   #endif

    juce::ignoreUnused (descriptor);
    return ::waitid (P_PID, static_cast<id_t> (child), &info, WEXITED | WNOHANG);
}

/// Whether `child` has ended; collects its exit status when it has.
bool collectIfEnded (pid_t child, int descriptor)
{
    for (;;)
    {
        siginfo_t info {};

        if (waitWithoutBlocking (child, descriptor, info) == 0)
            return info.si_pid != 0;

        // ECHILD: the host collected it already, or the system did (SIGCHLD ignored).
        if (errno != EINTR)
            return true;
    }
}

} // namespace

JUCE_IMPLEMENT_SINGLETON (ChildProcessReaper)

ChildProcessReaper::~ChildProcessReaper()
{
    stopTimer();
    collectEnded();

    for (const auto& child : running)
        if (child.descriptor >= 0)
            ::close (child.descriptor);

    clearSingletonInstance();
}

void ChildProcessReaper::collectWhenEnded (pid_t child)
{
    JUCE_ASSERT_MESSAGE_THREAD

    running.push_back ({ child, openDescriptor (child) });
    collectEnded();

    if (! running.empty() && ! isTimerRunning())
        startTimer (pollingInterval);
}

void ChildProcessReaper::timerCallback()
{
    collectEnded();

    if (running.empty())
        stopTimer();
}

void ChildProcessReaper::collectEnded()
{
    const auto ended = std::remove_if (running.begin(), running.end(), [] (const Child& child)
    {
        if (! collectIfEnded (child.id, child.descriptor))
            return false;

        if (child.descriptor >= 0)
            ::close (child.descriptor);

        return true;
    });

    running.erase (ended, running.end());
}

#endif
