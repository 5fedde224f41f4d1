/*
 * Exercises four asynchronous helpers on the real message thread: AsyncCallback,
 * AsyncChangeUpdater, ValueChangedCallback and CallbackValueListener. Each test asks for a call,
 * runs dispatchPendingMessages or runMessageLoopUntil, and checks how many calls arrived, with
 * which value and on which thread. Requests made before the loop runs must merge into one call. A
 * request from another thread must be served on the message thread, and destroying a helper must
 * cancel whatever it still had pending.
 */
#include "AsyncCallback.h"
#include "AsyncChangeUpdater.h"
#include "CallbackValueListener.h"
#include "TestHarness.h"
#include "ValueChangedCallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{

/// A value source that changes without announcing it, so a test can tell a delivery that reads
/// the value late from one that was caused by a change notification.
class SilentValueSource : public juce::Value::ValueSource
{
public:
    // setValue below stores the new value without sending a change message, so listeners of a
    // Value built on this source hear nothing of the change.
    explicit SilentValueSource (juce::var initial) : contents (std::move (initial)) {}

    juce::var getValue() const override { return contents; }
    void setValue (const juce::var& newValue) override { contents = newValue; }

private:
    juce::var contents;
};

bool onMessageThread()
{
    // Relies on the MessageManager that main creates on the test thread.
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

} // namespace

//==============================================================================
TEST (AsyncCallbackTest, RequestsBeforeTheLoopRunsCollapseIntoOneCall)
{
    int calls = 0;
    halvex::AsyncCallback callback ([&] { ++calls; });

    callback.triggerAsyncUpdate();
    callback.triggerAsyncUpdate();
    // Two triggers before any dispatch must give neither a synchronous call nor two calls.
    EXPECT_EQ (calls, 0) << "a request must not call synchronously";

    dispatchPendingMessages();
    EXPECT_EQ (calls, 1);

    callback.triggerAsyncUpdate();
    dispatchPendingMessages();
    EXPECT_EQ (calls, 2) << "a later request is a new call";
}

TEST (AsyncCallbackTest, RequestFromAnotherThreadRunsOnTheMessageThread)
{
    std::optional<bool> ranOnMessageThread;
    // The optional stays empty until the callback runs, so the loop below can wait for it and then
    // check which thread it ran on.
    halvex::AsyncCallback callback ([&] { ranOnMessageThread = onMessageThread(); });

    std::thread ([&] { callback.triggerAsyncUpdate(); }).join();

    // ASSERT stops the test here if the callback never ran, before the empty optional would be
    // read.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ranOnMessageThread.has_value(); }));
    EXPECT_TRUE (*ranOnMessageThread);
}

TEST (AsyncCallbackTest, DestructionCancelsAPendingCall)
{
    int calls = 0;
    auto callback = std::make_unique<halvex::AsyncCallback> ([&] { ++calls; });

    callback->triggerAsyncUpdate();
    // Destroyed before any dispatch, so the pending message must find nothing to call.
    callback.reset();
    dispatchPendingMessages();

    EXPECT_EQ (calls, 0);
}

//==============================================================================
TEST (AsyncChangeUpdaterTest, DeliversTheValueHeldAtDeliveryOnce)
{
    std::vector<bool> delivered;
    AsyncChangeUpdater<bool> updater ([&] (bool value) { delivered.push_back (value); });

    // Three posts from another thread, all before any dispatch; only the value held at delivery,
    // true, may arrive, and only once.
    std::thread ([&] {
        updater.post (true);
        updater.post (false);
        updater.post (true);
    }).join();

    dispatchPendingMessages();
    EXPECT_EQ (delivered, std::vector<bool> { true });
}

TEST (AsyncChangeUpdaterTest, DestructionCancelsAPendingDelivery)
{
    int calls = 0;
    auto updater = std::make_unique<AsyncChangeUpdater<bool>> ([&] (bool) { ++calls; });

    updater->post (true);
    updater.reset();
    dispatchPendingMessages();

    EXPECT_EQ (calls, 0);
}

//==============================================================================
TEST (ValueChangedCallbackTest, ConstructionAloneCallsNothing)
{
    juce::Value watched (3);
    int calls = 0;
    const ValueChangedCallback<int> callback (watched, [&] (const int&) { ++calls; });

    dispatchPendingMessages();
    EXPECT_EQ (calls, 0);
}

TEST (ValueChangedCallbackTest, TriggerDeliversTheValueCurrentAtDelivery)
{
    // Built on the silent source, so the write below sends no notification and only the explicit
    // trigger can cause a delivery.
    juce::Value watched (new SilentValueSource (1));
    std::vector<int> delivered;
    ValueChangedCallback<int> callback (watched, [&] (const int& value) { delivered.push_back (value); });

    callback.triggerAsyncUpdate();
    // Written after the trigger: a delivery of 7 rather than 1 proves the value is read at
    // delivery time.
    watched = 7;
    EXPECT_TRUE (delivered.empty());

    dispatchPendingMessages();
    EXPECT_EQ (delivered, std::vector<int> { 7 });
}

TEST (ValueChangedCallbackTest, BurstOfChangesGivesOneCallWithTheLatestValue)
{
    juce::Value watched (juce::var (0));
    std::vector<int> delivered;
    const ValueChangedCallback<int> callback (watched, [&] (const int& value) { delivered.push_back (value); });

    watched = 1;
    watched = 2;
    watched = 3;
    // The default source announces by asynchronous message, so the three writes end in one call
    // carrying 3.
    EXPECT_TRUE (delivered.empty()) << "plain Values announce asynchronously";

    dispatchPendingMessages();
    EXPECT_EQ (delivered, std::vector<int> { 3 });
}

TEST (ValueChangedCallbackTest, ConvertsTheContentsToTheCallbackType)
{
    // Starts as the string "0"; writing 2 must deliver true and writing a void var must deliver
    // false, one delivery after each dispatch.
    juce::Value watched ("0");
    std::vector<bool> delivered;
    const ValueChangedCallback<bool> callback (watched, [&] (const bool& value) { delivered.push_back (value); });

    watched = 2;
    dispatchPendingMessages();
    watched = juce::var();
    dispatchPendingMessages();

    EXPECT_EQ (delivered, (std::vector<bool> { true, false }));
}

TEST (ValueChangedCallbackTest, DestructionWhilePendingCallsNothing)
{
    juce::Value watched (false);
    int calls = 0;
    auto callback = std::make_unique<ValueChangedCallback<bool>> (watched, [&] (const bool&) { ++calls; });

    // A change notification and an explicit trigger are both pending when the callback is
    // destroyed.
    watched = true;
    callback->triggerAsyncUpdate();
    callback.reset();
    dispatchPendingMessages();

    EXPECT_EQ (calls, 0);
}

TEST (ValueChangedCallbackTest, ValueHandedToTheCallbackIsACopyOfTheContents)
{
    juce::Value watched (10);
    int calls = 0;
    const ValueChangedCallback<juce::Value> callback (watched, [&] (const juce::Value& received) {
        ++calls;
        EXPECT_EQ (static_cast<int> (received.getValue()), 20);
        // A copied juce::Value shares its source, so this write reaches whatever received refers
        // to. watched keeping 20, with no second call after two dispatches, shows that received
        // was not bound to watched's source.
        auto writable = received;
        writable = 99;
    });

    watched = 20;
    dispatchPendingMessages();
    dispatchPendingMessages();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (static_cast<int> (watched.getValue()), 20);
}

TEST (ValueChangedCallbackTest, TriggerFromAnotherThreadDeliversOnTheMessageThread)
{
    juce::Value watched (true);
    std::optional<bool> ranOnMessageThread;
    ValueChangedCallback<bool> callback (watched, [&] (const bool&) { ranOnMessageThread = onMessageThread(); });

    std::thread ([&] { callback.triggerAsyncUpdate(); }).join();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ranOnMessageThread.has_value(); }));
    EXPECT_TRUE (*ranOnMessageThread);
}

//==============================================================================
TEST (CallbackValueListenerTest, CallNowCallsOnceBeforeReturning)
{
    juce::Value watched (5);
    std::vector<int> delivered;
    halvex::CallbackValueListener listener ([&] (juce::Value& value) { delivered.push_back (static_cast<int> (value.getValue())); });

    // true asks for an immediate call: the callback runs with 5 before addValue returns, and the
    // later dispatch adds nothing.
    listener.addValue (watched, true);
    EXPECT_EQ (delivered, std::vector<int> { 5 });

    dispatchPendingMessages();
    EXPECT_EQ (delivered.size(), 1u);
}

TEST (CallbackValueListenerTest, WithoutCallNowOnlyChangesCall)
{
    juce::Value first (1);
    juce::Value second (2);
    std::vector<juce::Value> announced;
    halvex::CallbackValueListener listener ([&] (juce::Value& value) { announced.push_back (value); });

    // Both are registered without an immediate call, so nothing runs until one of them changes.
    listener.addValue (first, false);
    listener.addValue (second, false);
    dispatchPendingMessages();
    EXPECT_TRUE (announced.empty());

    second = 22;
    dispatchPendingMessages();

    ASSERT_EQ (announced.size(), 1u);
    // The callback gets the listener's own entry for second, which shares second's source and so
    // reads 22.
    EXPECT_TRUE (announced.front().refersToSameSourceAs (second)) << "the entry that announced the change is passed";
    EXPECT_EQ (static_cast<int> (announced.front().getValue()), 22);
}

TEST (CallbackValueListenerTest, AfterDestructionChangesCallNothing)
{
    juce::Value watched (1);
    int calls = 0;
    auto listener = std::make_unique<halvex::CallbackValueListener> ([&] (juce::Value&) { ++calls; });
    listener->addValue (watched, false);

    watched = 2;
    // The change is still pending when the listener is destroyed; neither it nor the later change
    // may call.
    listener.reset();
    dispatchPendingMessages();
    watched = 3;
    dispatchPendingMessages();

    EXPECT_EQ (calls, 0);
}
