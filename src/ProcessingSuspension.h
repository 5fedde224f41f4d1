#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

/// Suspends a processor's audio processing while state operations run, and puts back the
/// suspension the host had set when the last of them ends, also when operations overlap.
///
/// Each operation alone would remember `isSuspended`, suspend, and put the remembered value
/// back. Two overlapping ones then go wrong: the second remembers the suspension of the first
/// and, ending last, leaves processing suspended for good. Here the first operation in
/// remembers the host's value and the last one out puts it back; the bookkeeping is under a
/// mutex held only for that moment, never while an operation waits for the message thread
/// (a state call on the message thread must be able to enter while a call on a host thread
/// waits for the message thread, or the two would deadlock).
///
/// Threads: any; `Scope`s may overlap on different threads. Real-time: no (takes a mutex and
/// the processor's callback lock); never use it on the audio thread.
/// Lifetime: the processor outlives this object; no `Scope` outlives it.
class ProcessingSuspension
{
public:
    explicit ProcessingSuspension (juce::AudioProcessor& processorToSuspend) noexcept;

    ProcessingSuspension (const ProcessingSuspension&) = delete;
    ProcessingSuspension& operator= (const ProcessingSuspension&) = delete;

    /// Processing is suspended from construction to destruction (also when an exception
    /// ends the scope); afterwards it is as the host had it before the first overlapping scope.
    class Scope
    {
    public:
        explicit Scope (ProcessingSuspension& owner);
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        ProcessingSuspension& suspension;
    };

private:
    juce::AudioProcessor& processor;
    std::mutex mutex;
    int activeScopes = 0;                // guarded by mutex
    bool suspendedBeforeFirstScope = false; // guarded by mutex
};
