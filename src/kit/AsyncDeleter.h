#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace halvex
{

/// A message that owns one object and deletes it when the message itself goes: after it has
/// been delivered on the message thread (its delivery does nothing else), or at once when it
/// cannot be posted. A component that must close itself from inside one of its own event
/// handlers hands itself over to one, so that it is deleted after the handler has returned.
/// Threads: post from the message thread; the object is deleted on the message thread (or on
/// the posting thread, when posting fails).
template <typename ObjectType>
class AsyncDeleter final : public juce::Message
{
public:
    explicit AsyncDeleter (std::unique_ptr<ObjectType> objectToDelete) noexcept
        : object (std::move (objectToDelete))
    {
    }

    ~AsyncDeleter() override = default;

    /// Posts a new deleter owning `objectToDelete`. When there is no message manager, or the
    /// application is quitting, nothing is posted and the object is deleted before this
    /// returns, so a caller that hands over itself must not touch its members afterwards.
    static void post (std::unique_ptr<ObjectType> objectToDelete)
    {
        // JUCE's queue holds messages by reference count; a message it refuses is released
        // (and our object with it) inside post().
        (new AsyncDeleter (std::move (objectToDelete)))->juce::Message::post();
    }

private:
    std::unique_ptr<ObjectType> object;

    JUCE_DECLARE_NON_COPYABLE (AsyncDeleter)
};

} // namespace halvex
