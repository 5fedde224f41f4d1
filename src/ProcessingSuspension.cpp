/*
 * Counts overlapping scopes under the mutex, so the first scope records the processor's suspension
 * and suspends it, and the last scope to end puts the recorded value back.
 */
#include "ProcessingSuspension.h"

ProcessingSuspension::ProcessingSuspension (juce::AudioProcessor& processorToSuspend) noexcept
    : processor (processorToSuspend)
{
}

ProcessingSuspension::Scope::Scope (ProcessingSuspension& owner)
    : suspension (owner)
{
    const std::scoped_lock lock (suspension.mutex);

    // Post-increment, so only the scope that finds 0 suspends; a second overlapping scope finds 1
    // and changes nothing.
    if (suspension.activeScopes++ == 0)
    {
        suspension.suspendedBeforeFirstScope = suspension.processor.isSuspended();
        suspension.processor.suspendProcessing (true);
    }
}

ProcessingSuspension::Scope::~Scope()
{
    const std::scoped_lock lock (suspension.mutex);

    // Only the scope that brings the count back to 0 restores.
    if (--suspension.activeScopes == 0)
        suspension.processor.suspendProcessing (suspension.suspendedBeforeFirstScope);
}
