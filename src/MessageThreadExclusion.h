#pragma once

#include <juce_events/juce_events.h>

#include <optional>

/// Keeps the message thread out while an object is torn down on another thread.
///
/// Some hosts (LV2 hosts through the framework's wrapper, plug-in scanners) create and destroy an
/// instance on a thread of their own while the framework's message thread runs timers and
/// asynchronous updates that belong to the same instance. Holding the message manager's lock
/// while the members die means no such callback runs half-way through their destruction.
///
/// `holdWhileDestroying` takes the lock unless the caller may already act as the message thread
/// (it is the message thread, holds the lock, or no message manager exists); the lock is released
/// when this object is destroyed. As a base class listed before the others, it is destroyed last:
/// the lock then covers the destruction of every member and every other base.
///
/// Threads: the destroying thread. Must not be destroyed on a thread that the message thread is
/// itself waiting for (taking the lock waits for the message thread). When the message loop has
/// stopped, the lock is not taken and destruction goes ahead without it.
/// Real-time: no; taking the lock posts a message and waits.
class MessageThreadExclusion
{
public:
    MessageThreadExclusion() = default;
    ~MessageThreadExclusion() = default;

    MessageThreadExclusion (const MessageThreadExclusion&) = delete;
    MessageThreadExclusion& operator= (const MessageThreadExclusion&) = delete;

protected:
    /// Called first in the owner's destructor.
    void holdWhileDestroying();

private:
    std::optional<juce::MessageManagerLock> lock;
};
