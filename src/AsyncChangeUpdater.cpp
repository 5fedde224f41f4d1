/*
 * Defines the updater's members and instantiates them for bool only, so any other T needs its own
 * explicit instantiation.
 */
#include "AsyncChangeUpdater.h"

template <typename T>
AsyncChangeUpdater<T>::AsyncChangeUpdater (std::function<void (T)> callback)
    : delivery ([this, deliver = std::move (callback)] { deliver (value.load()); })
{
}

template <typename T>
void AsyncChangeUpdater<T>::post (T newValue)
{
    value.store (newValue);
    delivery.triggerAsyncUpdate();
}

template class AsyncChangeUpdater<bool>;
