#pragma once

#include <chrono>
#include <functional>

/// Turns the signals that end a program from outside (SIGTERM from logout, shutdown or `kill`,
/// SIGHUP from a closed terminal, SIGINT from Ctrl+C) into a call on the message thread, where
/// the application can quit the way its window's close button quits, and makes sure the process
/// ends when that quit cannot finish.
///
/// The handler writes the signal's number into a non-blocking pipe, which is async-signal-safe;
/// the message loop watches the pipe's other end and calls `onSignal` once for every wake-up with
/// signals pending. `onSignal` must have saved everything worth keeping when it returns: from
/// then on the quit may hang (closing an audio device whose JACK server died), and a further
/// signal ends the process at once (a second Ctrl+C), with exit status 128 + its number. A quit
/// that has not ended the process `quitTimeLimit` after the first signal ends it the same way,
/// but never while `onSignal` is saving: a save that takes longer (a slow network home folder)
/// goes on to its end, and the quit then gets the whole limit again from there. A message thread
/// that never answers the first signal (hung, or its loop already stopped after a quit through
/// the close button that hangs) is ended by the limit without saving. Signals that come before
/// `onSignal` has returned only wake the loop: they cannot cut the saving short either.
///
/// For a program's own main only: the handlers take the three signals and SIGALRM from whatever
/// handled them before (JUCE's own SIGINT handler, which quits without saving the plug-in's
/// state, among them), so a plug-in inside a host must never make one. A signal that was ignored
/// when the watcher was made (SIGHUP under nohup) stays ignored.
///
/// Lifetime: one per process. The handlers and the pipe stay until the process ends; destroying
/// the watcher only stops the calls, and no handler can ever write into a descriptor number that a
/// closed pipe would have left to another file.
///
/// Threads: make on the message thread, after the MessageManager exists (JUCE sets its SIGINT
/// handler when it makes the MessageManager); `onSignal` runs there too. Destroy on the message
/// thread, or once the MessageManager is gone (at the process's exit). Without a pipe (the
/// system refused one) the signals keep their previous handling.
class TerminationSignalWatcher
{
public:
    /// How long after the first signal the process may still be quitting before it is ended.
    static constexpr std::chrono::seconds quitTimeLimit { 5 };

    explicit TerminationSignalWatcher (std::function<void()> onSignal);
    ~TerminationSignalWatcher();

    TerminationSignalWatcher (const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator= (const TerminationSignalWatcher&) = delete;

private:
    void readPendingSignals();

    std::function<void()> onSignal;
    int readEnd = -1; // the pipe's end that the message loop watches; -1 without a pipe
};
