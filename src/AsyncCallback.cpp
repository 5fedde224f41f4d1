#include "AsyncCallback.h"

namespace halvex
{

AsyncCallback::AsyncCallback (std::function<void()> callbackToCall)
    : callback (std::move (callbackToCall))
{
    jassert (callback != nullptr);
}

AsyncCallback::~AsyncCallback()
{
    // The base class cancels too, but only after the callback is gone; cancelling first
    // leaves no moment in which a delivery could reach a destroyed function object.
    cancelPendingUpdate();
}

void AsyncCallback::handleAsyncUpdate()
{
    callback();
}

} // namespace halvex
