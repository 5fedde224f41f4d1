#pragma once

#include <functional>

// Apart from the framework's names: newer JUCE has classes of the same names, which a later
// JUCE or a `using namespace juce` would otherwise make ambiguous.
namespace compat
{

/// Stand-in for a value animation of newer JUCE's animation module (absent from JUCE 7.0.5),
/// reduced to the one shape the interface uses: a pause, then a value phase over a duration,
/// then a completion. An updater (VBlankAnimatorUpdater) advances it; it never reads a clock
/// itself.
///
/// Timeline, in milliseconds of the timestamps that `update` is given:
/// - nothing happens before `start`; the first update after it fixes the time origin;
/// - pause: updates less than `pauseMs` after the origin deliver nothing;
/// - value phase: the first update at or after the pause's end begins it and delivers
///   `timeCurve (0)`; later ones deliver `timeCurve (elapsed / durationMs)`, elapsed counted
///   from that first value update;
/// - once elapsed >= `durationMs` an update delivers `timeCurve (1)` and then calls
///   `onComplete` once; the animation is then complete and every later update does nothing.
///   With `durationMs` 0 the first value update delivers `timeCurve (1)` and completes.
/// An update whose timestamp is not later than the previous update's delivers nothing, so a
/// clock that stands still (a test's hand-driven clock) or steps back never repeats or
/// rewinds a value.
///
/// Ownership: whoever holds the `std::shared_ptr` owns the animation; an updater only watches
/// it (weakly) and keeps it alive while it updates it. Dropping the last owning pointer
/// discards the animation: its callbacks never run again. A callback may drop it (or start a
/// new one) from inside an update; the update in progress runs to its end first.
/// Threads: the thread that drives the updater (the message thread); not thread-safe.
class Animator
{
public:
    struct Settings
    {
        int pauseMs = 0;
        int durationMs = 0;
        std::function<float (float)> timeCurve;      ///< maps elapsed / durationMs; must not be empty
        std::function<void (float)> onValueChanged;  ///< receives every delivered value; must not be empty
        std::function<void()> onComplete;            ///< may be empty
    };

    explicit Animator (Settings settings);

    Animator (const Animator&) = delete;
    Animator& operator= (const Animator&) = delete;

    /// Arms the animation: the next update becomes its time origin. Once only; later calls do
    /// nothing.
    void start() noexcept;

    /// Advances the animation to `timestampMs` and delivers what is due (see above).
    void update (double timestampMs);

    [[nodiscard]] bool isComplete() const noexcept { return phase == Phase::complete; }

private:
    enum class Phase
    {
        idle,
        armed,
        pause,
        value,
        complete
    };

    void deliver (float linearProgress);

    Settings settings;
    Phase phase = Phase::idle;
    double originMs = 0.0;
    double valueStartMs = 0.0;
    double lastUpdateMs = 0.0;
};

} // namespace compat
