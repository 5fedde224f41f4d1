#pragma once

#include <functional>

/// Turns the signals that end a program from outside (SIGTERM from logout, shutdown or `kill`,
/// SIGHUP from a closed terminal, SIGINT from Ctrl+C) into a call on the message thread, where
/// the application can quit the way its window's close button quits.
///
/// The handler does nothing but write the signal's number into a non-blocking pipe, which is
/// async-signal-safe; the message loop watches the pipe's other end and calls `onSignal` once
/// for every wake-up with signals pending (a second signal while quitting asks again).
///
/// For a program's own main only: the handlers take the three signals from whatever handled them
/// before (JUCE's own SIGINT handler, which quits without saving the plug-in's state, among
/// them), so a plug-in inside a host must never make one. A signal that was ignored when the
/// watcher was made (SIGHUP under nohup) stays ignored.
///
/// Lifetime: one per process. The handlers and the pipe stay until the process ends; destroying
/// the watcher only stops the calls. A signal that arrives after the message loop has stopped,
/// while the application still writes its settings and closes its audio device, is then
/// swallowed instead of ending the process half-way; and no handler can ever write into a
/// descriptor number that a closed pipe would have left to another file.
///
/// Threads: make on the message thread, after the MessageManager exists (JUCE sets its SIGINT
/// handler when it makes the MessageManager); `onSignal` runs there too. Destroy on the message
/// thread, or once the MessageManager is gone (at the process's exit). Without a pipe (the
/// system refused one) the signals keep their previous handling.
class TerminationSignalWatcher
{
public:
    explicit TerminationSignalWatcher (std::function<void()> onSignal);
    ~TerminationSignalWatcher();

    TerminationSignalWatcher (const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator= (const TerminationSignalWatcher&) = delete;

private:
    void readPendingSignals();

    std::function<void()> onSignal;
    int readEnd = -1; // the pipe's end that the message loop watches; -1 without a pipe
};
