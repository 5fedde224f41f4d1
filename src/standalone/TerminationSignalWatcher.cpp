#include "TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace
{

constexpr std::array terminationSignals { SIGTERM, SIGHUP, SIGINT };

// Written once on the message thread before any handler is installed, read by the handlers on
// whichever thread takes a signal.
std::atomic<int> signalPipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read inside a signal handler");

// The first termination signal taken (0 before one): read and written by the handlers.
std::atomic<int> firstSignal { 0 };

// How far the message thread has got with answering the first signal: the handlers read it to
// decide whether a signal or the time limit may end the process.
enum class Saving : int
{
    notBegun,   ///< the message thread has not reached `onSignal`
    underway,   ///< `onSignal` is writing what there is to save
    outlasted,  ///< underway, and the time limit has passed meanwhile
    done        ///< `onSignal` has returned: everything worth keeping is written
};

std::atomic<Saving> saving { Saving::notBegun };
static_assert (std::atomic<Saving>::is_always_lock_free, "read inside a signal handler");

template <std::size_t length>
void say (const char (&message)[length])
{
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, length - 1);
}

[[noreturn]] void endWithStatusOf (int signalNumber)
{
    // As a shell reports a program that a signal ended; _exit skips what would wait on the hung quit.
    ::_exit (128 + signalNumber);
}

void takeTerminationSignal (int signalNumber)
{
    const auto savedErrno = errno;

    if (saving.load() == Saving::done)
    {
        say ("Ended by another signal while quitting: the settings were saved, the audio device was not closed.\n");
        endWithStatusOf (signalNumber);
    }

    auto noSignalYet = 0;

    if (firstSignal.compare_exchange_strong (noSignalYet, signalNumber))
        ::alarm (static_cast<unsigned> (TerminationSignalWatcher::quitTimeLimit.count()));

    const auto byte = static_cast<unsigned char> (signalNumber);

    // With the pipe full the byte is dropped: the ones already in it wake the message loop.
    [[maybe_unused]] const auto written = ::write (signalPipeWriteEnd.load(), &byte, 1);

    errno = savedErrno;
}

void endQuitThatTakesTooLong (int)
{
    // A save that has begun is never cut short: its file would stay behind half-written, and the
    // state of this quit would be lost. Its end gives the quit the whole limit again.
    auto underway = Saving::underway;

    if (saving.compare_exchange_strong (underway, Saving::outlasted))
        return;

    if (underway == Saving::notBegun)
        say ("The signal to quit was not answered in time (the application does not respond): ended without saving.\n");
    else
        say ("Still quitting long after the signal to quit (closing the audio device hangs): ended.\n");

    endWithStatusOf (firstSignal.load());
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
    action.sa_handler = takeTerminationSignal;
    sigemptyset (&action.sa_mask);
    // Any thread may take the signal (an audio or X thread too): its interrupted call resumes
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;

    for (const auto signalNumber : terminationSignals)
        if (! isIgnored (signalNumber))
            ::sigaction (signalNumber, &action, nullptr);

    struct sigaction timeLimit {};
    timeLimit.sa_handler = endQuitThatTakesTooLong;
    sigemptyset (&timeLimit.sa_mask);
    ::sigaction (SIGALRM, &timeLimit, nullptr);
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

    if (! anyRead || onSignal == nullptr)
        return;

    // Only the first answer is watched: by the second, everything was saved once already.
    auto notBegun = Saving::notBegun;
    const bool isFirstAnswer = saving.compare_exchange_strong (notBegun, Saving::underway);

    onSignal();

    if (isFirstAnswer && saving.exchange (Saving::done) == Saving::outlasted)
        ::alarm (static_cast<unsigned> (quitTimeLimit.count()));
}
