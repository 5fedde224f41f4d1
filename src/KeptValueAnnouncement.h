#pragma once

/// How a parameter that refuses values beyond its range (`FiniteParameter`) tells its host the
/// value it kept instead: what the processor needs of every such parameter, whatever its type.
///
/// By default the parameter announces on the message thread. Under LV2 the processor takes the
/// announcement over and makes it from its audio callback: JUCE 7.0.5's LV2 wrapper collects
/// parameter changes for the host at the end of each `run`, and a host never frees an instance
/// during `run`, whereas a notification from the message thread may meet the wrapper taking its
/// listeners off the processor on the host's thread, without a lock, when the host frees it.
class KeptValueAnnouncement
{
public:
    virtual ~KeptValueAnnouncement() = default;

    /// [construction, before any value arrives] From now on the kept value is announced only by
    /// `announceKeptValueIfDue`, never on the message thread.
    virtual void announceFromTheAudioCallbackOnly() noexcept = 0;

    /// [the audio callback] Tells the listeners the value kept, once after any number of values
    /// beyond the range since the last call; nothing when none came. Takes the parameter's
    /// listener lock, as every notification does.
    virtual void announceKeptValueIfDue() = 0;
};
