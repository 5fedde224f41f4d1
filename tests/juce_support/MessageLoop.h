#pragma once

#include <chrono>
#include <functional>

/// Message-loop helpers for tests that run JUCE for real: their `main` creates the process's
/// MessageManager on the test thread (which is therefore the message thread), and asynchronous
/// deliveries happen only while a test runs the message loop with these.

/// Runs the message loop until `condition` holds or `timeout` has passed; returns whether it held.
/// `condition` is not asked again once it held: what it samples may have moved on by then (a
/// screen capture, one frame later, in a fade that a slow sanitized build draws slowly), and a
/// capture it kept is the one that met it.
bool runMessageLoopUntil (const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds (5));

/// Runs the message loop for `duration`: windows draw, posted messages arrive.
void runMessageLoopFor (std::chrono::milliseconds duration);

/// Delivers every message posted before this call (the queue is first in, first out) and
/// returns. Messages that those deliveries post are left for a later call.
void dispatchPendingMessages();
