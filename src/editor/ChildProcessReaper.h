#pragma once

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include <sys/types.h>

#include <vector>

/// Collects the exit status of the programs this process starts for the desktop (xdg-open), so
/// that none is left behind as a zombie, without ever waiting for one: while any is running it
/// asks each of them, every `pollingInterval` on the message thread, whether it has ended
/// (waitid with WNOHANG).
///
/// Safe inside a host: it installs no SIGCHLD handler and never waits for "any child", so the
/// host's own children and its handling of them are left alone. On Linux each program is
/// tracked by a pidfd, so a program the host has already collected (a host that reaps every
/// child, or ignores SIGCHLD) is simply forgotten, and its process id, free for reuse by then,
/// is never waited for; elsewhere, by its process id.
///
/// Lives until JUCE shuts down in this module (the last instance of the plug-in goes): a program
/// still running then is forgotten, and becomes a zombie of the host once it ends, until the host
/// ends or collects it.
///
/// Threads: the message thread.
class ChildProcessReaper : private juce::Timer,
                           private juce::DeletedAtShutdown
{
public:
    static constexpr int pollingInterval = 250; // milliseconds

    /// Takes over `child`, a program this process started, and collects its exit status once it
    /// has ended.
    void collectWhenEnded (pid_t child);

    /// How many programs handed over have not ended yet, as last asked.
    [[nodiscard]] int getNumRunning() const noexcept { return static_cast<int> (running.size()); }

    ~ChildProcessReaper() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ChildProcessReaper)

private:
    struct Child
    {
        pid_t id;
        int descriptor; // a pidfd, or -1 where there is none
    };

    ChildProcessReaper() = default;

    void timerCallback() override;

    /// Collects every program that has ended and forgets it.
    void collectEnded();

    std::vector<Child> running;

    JUCE_DECLARE_NON_COPYABLE (ChildProcessReaper)
};

#endif
