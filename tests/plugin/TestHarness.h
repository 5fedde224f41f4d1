#pragma once

#include "MessageLoop.h"
#include "ScopedTemporaryHome.h"

#include <juce_core/juce_core.h>

/// The plug-in tests run JUCE for real: `main` creates the process's MessageManager on the
/// test thread (which is therefore the message thread), and asynchronous deliveries happen
/// only while a test runs the message loop (MessageLoop.h).

/// Deletes the temporary home folder that `main` made for this process. For a death test's
/// child process, which ends with std::_Exit and so runs no destructor that would delete it.
/// Pre: the child runs in the "threadsafe" death-test style (a process started afresh, with a
/// home folder of its own); a forked child would delete its parent's folder.
void removeProcessHome();

/// A process of this test binary started with `settingsWriterFlag` as its first argument runs
/// `runSettingsWriter` with the arguments after it instead of the tests (JUCE started, a home
/// folder of its own), and ends with what it returns: a second writer of the settings file for
/// the tests that need two processes (SettingsTest.cpp).
inline constexpr const char* settingsWriterFlag = "--settings-writer";
int runSettingsWriter (const juce::StringArray& arguments);

/// Likewise `settingsLockHolderFlag` runs `runSettingsLockHolder`: another process taking the
/// settings file's lock (SettingsFileLockTest.cpp).
inline constexpr const char* settingsLockHolderFlag = "--settings-lock-holder";
int runSettingsLockHolder (const juce::StringArray& arguments);
