#include "TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace
{

constexpr std::array terminationSignals { SIGTERM, SIGHUP, SIGINT };

// Written once on the message thread before any handler is installed, read by the handlers on
// whichever thread takes a signal.
std::atomic<int> signalPipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read inside a signal handler");

void writeSignalToPipe (int signalNumber)
{
    const auto savedErrno = errno;
    const auto byte = static_cast<unsigned char> (signalNumber);

    // With the pipe full the byte is dropped: the ones already in it wake the message loop.
    [[maybe_unused]] const auto written = ::write (signalPipeWriteEnd.load(), &byte, 1);

    errno = savedErrno;
}

bool isIgnored (int signalNumber)
{
    struct sigaction current {};
    return ::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher (std::function<void()> onSignalToUse)
    : onSignal (std::move (onSignalToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (signalPipeWriteEnd.load() < 0); // one per process

    std::array<int, 2> ends {};

    if (::pipe2 (ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    signalPipeWriteEnd.store (ends[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPendingSignals(); });

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    // Any thread may take the signal (an audio or X thread too): its interrupted call resumes
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;

    for (const auto signalNumber : terminationSignals)
        if (! isIgnored (signalNumber))
            ::sigaction (signalNumber, &action, nullptr);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (readEnd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
}

void TerminationSignalWatcher::readPendingSignals()
{
    std::array<unsigned char, 64> bytes {};
    auto anyRead = false;

    for (;;)
    {
        const auto numRead = ::read (readEnd, bytes.data(), bytes.size());

        if (numRead > 0)
            anyRead = true;
        else if (numRead == 0 || errno != EINTR)
            break;
    }

    if (anyRead && onSignal != nullptr)
        onSignal();
}
