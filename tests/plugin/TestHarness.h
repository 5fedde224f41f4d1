#pragma once

#include "ScopedTemporaryHome.h"

#include <chrono>
#include <functional>

/// The plug-in tests run JUCE for real: `main` creates the process's MessageManager on the
/// test thread (which is therefore the message thread), and asynchronous deliveries happen
/// only while a test runs the message loop with the helpers below.

/// Runs the message loop until `condition` holds or `timeout` has passed; returns `condition()`.
bool runMessageLoopUntil (const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds (5));

/// Delivers every message posted before this call (the queue is first in, first out) and
/// returns. Messages that those deliveries post are left for a later call.
void dispatchPendingMessages();

/// Deletes the temporary home folder that `main` made for this process. For a death test's
/// child process, which ends with std::_Exit and so runs no destructor that would delete it.
/// Pre: the child runs in the "threadsafe" death-test style (a process started afresh, with a
/// home folder of its own); a forked child would delete its parent's folder.
void removeProcessHome();
