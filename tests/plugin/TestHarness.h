#pragma once

#include "MessageLoop.h"
#include "ScopedTemporaryHome.h"

/// The plug-in tests run JUCE for real: `main` creates the process's MessageManager on the
/// test thread (which is therefore the message thread), and asynchronous deliveries happen
/// only while a test runs the message loop (MessageLoop.h).

/// Deletes the temporary home folder that `main` made for this process. For a death test's
/// child process, which ends with std::_Exit and so runs no destructor that would delete it.
/// Pre: the child runs in the "threadsafe" death-test style (a process started afresh, with a
/// home folder of its own); a forked child would delete its parent's folder.
void removeProcessHome();
