#pragma once

#include "AsyncCallback.h"

#include <atomic>
#include <functional>

/// Carries a value from any thread to a callback on the message thread.
///
/// The value is held in an atomic; a delivery calls the callback with whatever the atomic
/// holds at the moment of delivery, so several posts before the message thread runs give one
/// call with the latest value.
/// Threads: `post` from any thread; the callback runs on the message thread.
/// Lifetime: destroying the updater cancels a pending delivery.
/// Real-time: `post` is one atomic store plus `triggerAsyncUpdate` (see `halvex::AsyncCallback`).
/// Instances: T = bool.
template <typename T>
class AsyncChangeUpdater
{
public:
    static_assert (std::atomic<T>::is_always_lock_free);

    explicit AsyncChangeUpdater (std::function<void (T)> callback);

    AsyncChangeUpdater (const AsyncChangeUpdater&) = delete;
    AsyncChangeUpdater& operator= (const AsyncChangeUpdater&) = delete;

    /// [any thread] Stores the value and requests a delivery.
    void post (T newValue);

private:
    halvex::AsyncCallback delivery;
    std::atomic<T> value {};
};

extern template class AsyncChangeUpdater<bool>;
