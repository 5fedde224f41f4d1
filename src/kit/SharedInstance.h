#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/// The live shared `ObjectType`, or a new one (default-constructed) when none is alive. Every
/// holder shares the one instance; it is destroyed with its last holder, and the next call
/// after that builds a fresh one. One instance at a time per `ObjectType`, per process.
/// Threads: any thread; concurrent calls get the same instance.
template <typename ObjectType>
[[nodiscard]] std::shared_ptr<ObjectType> getSharedInstanceWhileHeld()
{
    static juce::SpinLock lock;
    static std::weak_ptr<ObjectType> instance;

    const juce::SpinLock::ScopedLockType scopedLock (lock);

    if (auto live = instance.lock())
        return live;

    // Not make_shared: the object's memory goes with its last holder, while the control block
    // lives on with the weak pointer until the next instance replaces it.
    std::shared_ptr<ObjectType> created (new ObjectType());
    instance = created;
    return created;
}
