#include "AudioParameterFloatLink.h"
#include "ParameterHost.h"
#include "TestHarness.h"
#include "ValueTreeProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

/// What the host hears of the processor's parameters, in order.
class GestureRecorder : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        int index;
    };

    explicit GestureRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    /// Read the results only while no other thread changes a parameter.
    /// Empty when every parameter's gestures come in begin-end pairs, never nested, with each
    /// value change of `gesturedIndex` inside one of its gestures; otherwise what went wrong.
    [[nodiscard]] std::string pairingFault (int gesturedIndex) const
    {
        std::map<int, bool> open;

        for (const auto& event : events)
        {
            auto& isOpen = open[event.index];

            if (event.kind == Kind::begin && isOpen)
                return "second begin of parameter " + std::to_string (event.index);
            if (event.kind == Kind::end && ! isOpen)
                return "end without begin of parameter " + std::to_string (event.index);
            if (event.kind == Kind::value && event.index == gesturedIndex && ! isOpen)
                return "change outside a gesture of parameter " + std::to_string (event.index);
            if (event.kind != Kind::value)
                isOpen = event.kind == Kind::begin;
        }

        for (const auto& [index, isOpen] : open)
            if (isOpen)
                return "gesture of parameter " + std::to_string (index) + " never ended";

        return {};
    }

    [[nodiscard]] int count (Kind kind, int index) const
    {
        return static_cast<int> (std::count_if (events.begin(), events.end(), [&] (const Event& e) { return e.kind == kind && e.index == index; }));
    }

    std::vector<Event> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { record ({ Kind::value, index }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record ({ Kind::begin, index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record ({ Kind::end, index }); }

    // Automation may arrive on another thread.
    void record (Event event)
    {
        const std::scoped_lock lock (eventsMutex);
        events.push_back (event);
    }

    juce::AudioProcessor& processor;
    std::mutex eventsMutex;
};

void setPlain (juce::AudioParameterFloat& parameter, float semitones)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (semitones));
}

/// One knob drag as the editor's slider attachment makes it, and the message thread's turn that
/// moves the follower.
void drag (juce::AudioParameterFloat& parameter, std::initializer_list<float> semitones)
{
    parameter.beginChangeGesture();

    for (const auto value : semitones)
        setPlain (parameter, value);

    parameter.endChangeGesture();
    dispatchPendingMessages();
}

/// One step of a drag in progress, followed by the message thread's turn.
void dragTo (juce::AudioParameterFloat& parameter, float semitones)
{
    setPlain (parameter, semitones);
    dispatchPendingMessages();
}

/// Notices when one parameter's listeners are called while another parameter's listener lock is
/// held on the same thread: from inside each notification it asks another thread to take that
/// lock (which removing a listener does) and waits a moment. The framework holds a parameter's
/// lock for as long as it notifies that parameter's listeners.
class NestedNotificationProbe : private juce::AudioProcessorParameter::Listener
{
public:
    NestedNotificationProbe (juce::AudioParameterFloat& watchedParameter, juce::AudioParameterFloat& lockedParameter)
        : watched (watchedParameter), locked (lockedParameter)
    {
        watched.addListener (this);
    }

    ~NestedNotificationProbe() override
    {
        watched.removeListener (this);

        for (auto& helper : helpers)
            helper.join();
    }

    /// Notifications of the watched parameter that came while the other one's lock was held.
    [[nodiscard]] int nestedNotifications() const noexcept { return nested; }
    [[nodiscard]] int notifications() const noexcept { return total; }

private:
    void parameterValueChanged (int, float) override { check(); }
    void parameterGestureChanged (int, bool) override { check(); }

    void check()
    {
        ++total;
        auto tookTheLock = std::make_shared<std::atomic<bool>> (false);

        helpers.emplace_back ([this, tookTheLock]
        {
            locked.removeListener (this); // not registered there: only takes and releases the lock
            *tookTheLock = true;
        });

        // Generous, so that a helper slowed by a loaded machine or a sanitizer is not taken for a
        // blocked one; a helper that is not blocked returns at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        while (! *tookTheLock && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (! *tookTheLock)
            ++nested;
    }

    juce::AudioParameterFloat& watched;
    juce::AudioParameterFloat& locked;
    std::vector<std::thread> helpers;
    int nested = 0;
    int total = 0;
};

/// The two band shifts of a processor with the real parameter layout, the link and preset-index
/// state properties as the processor defines them, and the link as the band tile builds it.
class AudioParameterFloatLinkTest : public ::testing::Test
{
protected:
    /// Builds the link and lets its construction-time delivery of the link state run.
    void makeLink()
    {
        link = std::make_unique<AudioParameterFloatLink> (low, high, isBandLinkEnabled.getPropertyAsValue(), presetIndexProperty.getPropertyAsValue());
        dispatchPendingMessages();
    }

    void switchLink (bool isOn)
    {
        isBandLinkEnabled.set (isOn);
        dispatchPendingMessages();
    }

    ParameterHost host;
    juce::AudioParameterFloat& low = host.parameter<juce::AudioParameterFloat> (ParameterIds::lowBandShift);
    juce::AudioParameterFloat& high = host.parameter<juce::AudioParameterFloat> (ParameterIds::highBandShift);
    ValueTreeProperty<bool> isBandLinkEnabled { host.parameters.state, "isBandLinkEnabled", true };
    ValueTreeProperty<std::optional<unsigned long>> presetIndexProperty { host.parameters.state, "presetIndexProperty", std::nullopt };
    std::unique_ptr<AudioParameterFloatLink> link;
};

} // namespace

TEST_F (AudioParameterFloatLinkTest, LowDragMovesHighByTheSameAmountClampedAtTheRangeEnd)
{
    setPlain (high, 12.0f);
    makeLink();

    low.beginChangeGesture();
    dragTo (low, 20.0f);
    EXPECT_FLOAT_EQ (high.get(), 32.0f);
    dragTo (low, 30.0f);
    EXPECT_FLOAT_EQ (high.get(), 36.0f);
    low.endChangeGesture();

    drag (low, { 20.0f, 10.0f });
    EXPECT_FLOAT_EQ (low.get(), 10.0f);
    EXPECT_FLOAT_EQ (high.get(), 22.0f);
}

TEST_F (AudioParameterFloatLinkTest, DragStartingOnHighMakesHighTheLeaderAndKeepsTheDifference)
{
    setPlain (high, 12.0f);
    makeLink();

    drag (high, { 20.0f });
    EXPECT_FLOAT_EQ (low.get(), 8.0f);

    // The exchange moved each start value with its own parameter.
    drag (low, { 4.0f });
    EXPECT_FLOAT_EQ (high.get(), 16.0f);
}

TEST_F (AudioParameterFloatLinkTest, SecondKnobTouchedDuringADragIsIgnoredAndTheFirstEndsTheFollowersGesture)
{
    GestureRecorder recorder (host);
    setPlain (high, 12.0f);
    makeLink();
    recorder.events.clear();

    low.beginChangeGesture();
    dragTo (low, 5.0f);
    EXPECT_FLOAT_EQ (high.get(), 17.0f);

    high.beginChangeGesture();
    dragTo (high, 30.0f);
    EXPECT_FLOAT_EQ (low.get(), 5.0f) << "the follower never leads during a drag";
    high.endChangeGesture();
    dispatchPendingMessages();
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::end, high.getParameterIndex()), 1);

    dragTo (low, 6.0f);
    EXPECT_FLOAT_EQ (high.get(), 18.0f) << "the drag is still linked after the second knob's end";

    low.endChangeGesture();
    dispatchPendingMessages();
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, high.getParameterIndex()), 2);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::end, high.getParameterIndex()), 2);

    dragTo (low, 0.0f);
    EXPECT_FLOAT_EQ (high.get(), 18.0f);
}

TEST_F (AudioParameterFloatLinkTest, HostAutomationNeverMovesTheOtherShift)
{
    setPlain (high, 12.0f);
    makeLink();

    for (const auto isOn : { true, false })
    {
        SCOPED_TRACE (isOn ? "link on" : "link off");
        switchLink (isOn);

        dragTo (low, 7.0f);
        EXPECT_FLOAT_EQ (high.get(), 12.0f);

        std::thread automation ([this] { setPlain (high, -3.0f); });
        automation.join();
        dispatchPendingMessages();
        EXPECT_FLOAT_EQ (low.get(), 7.0f);

        setPlain (low, 0.0f);
        setPlain (high, 12.0f);
    }
}

TEST_F (AudioParameterFloatLinkTest, UnlinkedKnobsAreIndependentAndSwitchingOnTakesTheCurrentDifference)
{
    setPlain (high, 12.0f);
    makeLink();
    switchLink (false);

    drag (low, { 5.0f });
    EXPECT_FLOAT_EQ (high.get(), 12.0f);
    drag (high, { 20.0f });
    EXPECT_FLOAT_EQ (low.get(), 5.0f);

    switchLink (true);
    drag (low, { 10.0f });
    EXPECT_FLOAT_EQ (high.get(), 25.0f);
}

TEST_F (AudioParameterFloatLinkTest, ForgottenStartValuesAreTakenAfreshAtTheNextDrag)
{
    struct Case
    {
        const char* what;
        std::function<void()> forget;
    };

    const Case cases[] {
        { "preset index announced", [this] { presetIndexProperty.set (3UL); } },
        { "clearStartValues", [this] { link->clearStartValues(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain (low, 0.0f);
        setPlain (high, 12.0f);
        makeLink();

        // A preset writes both shifts without gestures: the link does not follow...
        setPlain (low, -5.0f);
        setPlain (high, 10.0f);
        c.forget();
        dispatchPendingMessages();

        // ...and the next drag keeps the difference the preset set (-15), not the old one (-12).
        drag (low, { 0.0f });
        EXPECT_FLOAT_EQ (high.get(), 15.0f);
    }
}

TEST_F (AudioParameterFloatLinkTest, GesturedWritesWhileTheLinkValueReadsOffMoveNoFollower)
{
    setPlain (high, 12.0f);
    makeLink();

    // What "Default" does: the link Value is read at each notification, long before its
    // asynchronous deliveries run.
    auto linkValue = isBandLinkEnabled.getPropertyAsValue();
    linkValue = false;
    drag (low, { -3.0f });
    drag (high, { 0.0f });
    linkValue = true;

    EXPECT_FLOAT_EQ (low.get(), -3.0f);
    EXPECT_FLOAT_EQ (high.get(), 0.0f);

    dispatchPendingMessages();
    drag (low, { -1.0f });
    EXPECT_FLOAT_EQ (high.get(), 2.0f);
}

TEST_F (AudioParameterFloatLinkTest, HostSeesTheFollowersChangesInsideGesturesOfItsOwn)
{
    GestureRecorder recorder (host);
    setPlain (high, 12.0f);
    makeLink();
    recorder.events.clear();

    drag (low, { 5.0f, 10.0f, 40.0f, 0.0f });
    drag (high, { 3.0f, -30.0f });

    EXPECT_EQ (recorder.pairingFault (high.getParameterIndex()), "");
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, high.getParameterIndex()), 2);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, low.getParameterIndex()), 2);
    EXPECT_FLOAT_EQ (low.get(), -36.0f);
}

TEST_F (AudioParameterFloatLinkTest, DragEndedAfterTheLinkWasSwitchedOffStillEndsTheFollowersGesture)
{
    GestureRecorder recorder (host);
    setPlain (high, 12.0f);
    makeLink();
    recorder.events.clear();

    low.beginChangeGesture();
    dragTo (low, 5.0f);
    EXPECT_FLOAT_EQ (high.get(), 17.0f);
    switchLink (false);
    dragTo (low, 8.0f);
    EXPECT_FLOAT_EQ (high.get(), 17.0f);
    low.endChangeGesture();
    dispatchPendingMessages();

    EXPECT_EQ (recorder.pairingFault (-1), "");

    // The link is not left stuck inside the old drag: switched on again it links a new one.
    switchLink (true);
    drag (low, { 10.0f });
    EXPECT_FLOAT_EQ (high.get(), 19.0f);
    EXPECT_EQ (recorder.pairingFault (high.getParameterIndex()), "");
}

TEST_F (AudioParameterFloatLinkTest, HostAutomationDuringADragSharesTheLinkSafely)
{
    // Knob drags on the message thread while a host thread automates the low shift, which leads
    // every other drag: the link's fields are read on both threads, and the host still sees
    // every gesture closed.
    GestureRecorder recorder (host);
    makeLink();
    recorder.events.clear();

    std::atomic<bool> dragging { true };
    std::thread automation ([this, &dragging]
                            {
                                for (auto step = 0; dragging.load(); ++step)
                                    setPlain (low, static_cast<float> (step % 20));
                            });

    for (auto i = 0; i < 200; ++i)
        drag (i % 2 == 0 ? low : high, { -5.0f, 5.0f });

    dragging = false;
    automation.join();
    dispatchPendingMessages();

    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, high.getParameterIndex()),
               recorder.count (GestureRecorder::Kind::end, high.getParameterIndex()));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, low.getParameterIndex()),
               recorder.count (GestureRecorder::Kind::end, low.getParameterIndex()));
}

TEST_F (AudioParameterFloatLinkTest, LinkDestroyedBeforeItsFirstDeliveryStaysSilent)
{
    setPlain (high, 12.0f);
    link = std::make_unique<AudioParameterFloatLink> (low, high, isBandLinkEnabled.getPropertyAsValue(), presetIndexProperty.getPropertyAsValue());
    link.reset();
    dispatchPendingMessages();

    drag (low, { 5.0f });
    EXPECT_FLOAT_EQ (high.get(), 12.0f);
}

TEST_F (AudioParameterFloatLinkTest, TheFollowerIsNeverNotifiedInsideTheLeadersNotification)
{
    // Each parameter notifies under its own lock. Were the follower moved from inside the
    // leader's notification, the two locks would nest one way when low leads and the other way
    // when high leads: two threads dragging at once could then deadlock.
    setPlain (high, 12.0f);
    makeLink();

    {
        const NestedNotificationProbe highUnderLow (high, low);
        const NestedNotificationProbe lowUnderHigh (low, high);

        drag (low, { 3.0f });
        drag (high, { 20.0f });

        EXPECT_GT (highUnderLow.notifications(), 0);
        EXPECT_GT (lowUnderHigh.notifications(), 0);
        EXPECT_EQ (highUnderLow.nestedNotifications(), 0);
        EXPECT_EQ (lowUnderHigh.nestedNotifications(), 0);
    }

    EXPECT_FLOAT_EQ (low.get(), 8.0f);
    EXPECT_FLOAT_EQ (high.get(), 20.0f);
}

TEST_F (AudioParameterFloatLinkTest, LinkDestroyedDuringADragEndsTheFollowersGesture)
{
    // The editor closes while a knob is held: the follower's gesture that the link began ends
    // with the link, and the leader's own end later finds no link.
    GestureRecorder recorder (host);
    setPlain (high, 12.0f);
    makeLink();
    recorder.events.clear();

    low.beginChangeGesture();
    dragTo (low, 4.0f);
    EXPECT_FLOAT_EQ (high.get(), 16.0f);

    link.reset();
    low.endChangeGesture();
    dispatchPendingMessages();

    EXPECT_EQ (recorder.pairingFault (-1), "");
}
