#pragma once

#include "AsyncCallback.h"
#include "AsyncChangeUpdater.h"
#include "KeptValueAnnouncement.h"
#include "MessageThreadExclusion.h"
#include "Model.h"
#include "Parameters.h"
#include "PresetModifiedMarker.h"
#include "ProcessingSuspension.h"
#include "PulseWaveSynth.h"
#include "PulseWaveVoice.h"
#include "QuoralShifter.h"
#include "SpectrumAnalyser.h"
#include "UserEditNotifier.h"
#include "ValueTreeProperty.h"

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioBlockView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// Identifiers of the processor's own properties in the per-instance state tree (the root of the
/// parameter state, type "Processor"), and of the editor's child tree in it. Inline, so that
/// statics of other files that include this header are initialised after them.
struct StateIds
{
    static inline const juce::Identifier chunkVersion { "chunkVersion" };
    static inline const juce::Identifier tuningFrequency { "tuningFrequency" };
    static inline const juce::Identifier isBandLinkEnabled { "isBandLinkEnabled" };
    static inline const juce::Identifier hasMidiInputActivity { "hasMidiInputActivity" };
    static inline const juce::Identifier sampleRateTooLow { "sampleRateTooLow" };
    static inline const juce::Identifier editor { "EDITOR" };
    static inline const juce::Identifier lastHeight { "LastHeight" }; ///< in the "EDITOR" child: the window's height in pixels
    static inline const juce::Identifier isSideChainGateEnabled { "isSideChainGateEnabled" };
    static inline const juce::Identifier presetIndexProperty { "presetIndexProperty" };
    static inline const juce::Identifier presetModificationProperty { "presetModificationProperty" };
};

/// The plug-in object of one instance: buses, parameters, state properties, the shifting engine
/// with its carriers, the sidechain level follower and the two spectrum analysers.
///
/// Buses: input "Main" (stereo), output "Main" (stereo) and input "Sidechain" (stereo), all
/// active by default. The main input and output must have the same layout, mono or stereo; the
/// sidechain may have any layout or be disabled. Processing is in place: the main input's
/// channels come back processed, one frame late (getLatencySamples(): 1024, 2048 or 4096 by
/// sample rate); the sidechain channels are read only.
///
/// Below 11025 Hz the processor prepares nothing and outputs silence, and the state property
/// "sampleRateTooLow" becomes true on the message thread (the editor then shows a warning).
///
/// Every sample the processor hands back is finite, whatever the input: samples that are not
/// numbers become silence before the engine, and the engine turns what its arithmetic cannot hold
/// into silence, forgotten two frames later.
///
/// Failures never reach the host: a preparation that throws leaves the processor loaded and
/// silent until the next successful preparation; a block whose processing throws comes back
/// silent; a block longer than the prepared maximum is processed in pieces of at most that size;
/// a block that arrives while nothing is prepared comes back silent.
///
/// Threads: construction and destruction on any thread (some hosts use one of their own while the
/// message thread runs; destruction then holds the message manager's lock, see
/// MessageThreadExclusion); the editor on the message thread; the state calls on any
/// thread (they touch the tree on the message thread and wait for it); prepareToPlay
/// and releaseResources on the host's preparing thread, never while processBlock runs;
/// processBlock on the host's audio thread. The audio thread reads parameters and the state
/// caches without locks and writes `sidechainLevel` and the analysers' queues.
/// Real-time: processBlock allocates nothing and takes no lock of its own. Under LV2, after a
/// host value that a parameter refused (a NaN), the next block tells the host the value kept,
/// through the framework's notification, which takes that parameter's listener lock; and after
/// an edit in the window, the next block tells the host that the state changed, under the
/// processor's listener lock.
class Processor : private MessageThreadExclusion,
                  public juce::AudioProcessor,
                  public juce::AudioProcessorListener
{
public:
    using SoloMode = ::SoloMode;

    /// Reads the global settings file (through `model`) and builds everything unprepared.
    Processor();
    ~Processor() override;

    Processor (const Processor&) = delete;
    Processor& operator= (const Processor&) = delete;

    /// "QUORAL 1.0.1".
    const juce::String getName() const override;

    /// [preparing thread] Sizes the work buffers for blocks of up to `maximumExpectedSamplesPerBlock`
    /// samples (a size of 0 or less counts as `fallbackMaximumBlockSize`), prepares the engine,
    /// reports its latency, prepares the analysers and the sidechain level follower. Below
    /// 11025 Hz (or at a rate that is no finite number) it prepares nothing and the processor
    /// goes silent. Under LV2 the first call also announces every parameter's value to the host.
    /// Allocates; never throws (see the class comment).
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /// [preparing thread] Frees the work buffers and the engine's storage; blocks are silent
    /// until the next preparation.
    void releaseResources() override;

    /// [preparing thread, never while processBlock runs] Forgets every earlier block, as hosts
    /// expect when their transport stops or jumps: the engine's framing and overlap, the carrier
    /// history and the sidechain level follower restart from silence, and the first latency-many
    /// output samples are silent again. The latency and the settings stay; allocates nothing.
    /// The analysers keep their history (the display decays on its own).
    void reset() override;

    /// [audio thread] Processes the main bus in place (see the class comment). The MIDI buffer is
    /// neither read nor changed. Never throws.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /// [audio thread] The host's own bypass, where the host bypass parameter is not "bypass"
    /// (LV2): the soft bypass, as with "bypass" on, so the input comes back with the same
    /// latency and the engine keeps its history for the moment the host switches back.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    /// The "bypass" parameter: a host's own bypass switch drives the soft bypass, which keeps
    /// the engine running so the input comes back with the same latency. Under LV2 there is
    /// none: JUCE 7.0.5's LV2 wrapper writes its host bypass parameter from the lv2:enabled port
    /// before every block, which would undo every other change of "bypass" (the window's button,
    /// presets, automation) in hosts that leave that port at "enabled". There "bypass" stays an
    /// ordinary parameter, and the enabled port reaches `processBlockBypassed`.
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /// [message thread] A new `Editor` on the "EDITOR" child of the state tree (appended when
    /// missing), with the shared look-and-feel made the desktop's default first.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /// One unnamed program that cannot be changed.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /// [any thread] Writes the state tree as a binary value-tree stream (`storeProcessorState`),
    /// with processing suspended meanwhile. When the message loop has stopped, `destData` comes
    /// back empty.
    void getStateInformation (juce::MemoryBlock& destData) override;

    /// [any thread] Reads the bytes with `BoundedValueTreeReader` and applies the tree
    /// (`loadProcessorState`), with processing suspended meanwhile. Bytes that are not a
    /// well-formed state of this chunk version change nothing.
    void setStateInformation (const void* data, int sizeInBytes) override;

    /// Main input equal to the main output, mono or stereo; any sidechain layout.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void audioProcessorChanged (juce::AudioProcessor* processor, const juce::AudioProcessorListener::ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;

    /// The transform of "tuningFrequency": clamps to 420..460 Hz; a NaN passes through.
    [[nodiscard]] static float clampTuningFrequency (float frequencyHz) noexcept;

    /// [message thread] Copies the too-low flag into the state property "sampleRateTooLow".
    void writeSampleRateTooLow();

    /// [message thread] Sets the state property "hasMidiInputActivity".
    void writeMidiInputActivity (bool hasActivity);

    /// For tests: the settings that the last processed block handed to the engine. Read it only
    /// while no block is being processed.
    [[nodiscard]] const SpectralShifter::Parameters& getLastEngineParameters() const noexcept { return shifter->parameters; }

    /// The maximum block size assumed when the host announces none (0 or less).
    static constexpr int fallbackMaximumBlockSize = 512;

    /// Rates strictly below this (Hz) are too low: the processor mutes its output.
    static constexpr double minimumSampleRate = 11025.0;

    //==============================================================================
    // Members, in construction order.

    /// The UI model tree "MODEL" with the global settings.
    Model model;

private:
    std::unique_ptr<SpectralShifter> shifter;

    // Dormant: nothing posts to it; kept so that a future MIDI display has its property.
    AsyncChangeUpdater<bool> midiActivityUpdater;

    // Tuned and silenced from the audio callback, never rendered.
    PulseWaveSynth synth;

    // The voices that the constructor adds to `synth`, which owns them. The audio callback reaches
    // them here rather than through the synthesiser, whose every access takes its lock; nothing
    // else plays, renders or changes them.
    static constexpr std::size_t numVoices = 16;
    std::array<PulseWaveVoice*, numVoices> voices {};

    // The tuning last copied into the voices (audio thread only).
    double voiceTuningHz = 440.0;

    // The noise carrier's generator, seeded afresh at every preparation (audio thread only).
    juce::Random noiseGenerator;

    // The carrier source of the previous block (0 noise, 1 sidechain); empty while it was off.
    std::optional<int> lastCarrier;

    // Output samples still to be cleared after a preparation: the engine's start-up transient.
    std::uint64_t samplesToMute = 0;

    // Of the last completed preparation; a block size of 0 means nothing is prepared.
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;

public:
    /// The eleven parameters; its tree is the per-instance state.
    juce::AudioProcessorValueTreeState parameters;

    /// The parameters by identifier; not owned. Read lock-free by the audio thread.
    juce::AudioParameterFloat* lowBandShift = nullptr;
    juce::AudioParameterBool* lowBandOnOff = nullptr;
    juce::AudioParameterFloat* highBandShift = nullptr;
    juce::AudioParameterBool* highBandOnOff = nullptr;
    juce::AudioParameterFloat* resolution = nullptr;
    juce::AudioParameterFloat* splitFreq = nullptr;
    juce::AudioParameterFloat* dryWet = nullptr;
    juce::AudioParameterChoice* soloBand = nullptr;
    juce::AudioParameterBool* bypass = nullptr;
    juce::AudioParameterBool* carrierEnabled = nullptr;
    juce::AudioParameterChoice* carrierSource = nullptr;

    /// Typed state properties on the root of `parameters.state`.
    ValueTreeProperty<float> tuningFrequency;
    ValueTreeProperty<bool> isBandLinkEnabled;
    ValueTreeProperty<bool> isSideChainGateEnabled;
    ValueTreeProperty<std::optional<unsigned long>> presetIndexProperty;
    ValueTreeProperty<bool> presetModificationProperty;

private:
    // Four channels x the prepared maximum block: main 0-1, carrier 2-3.
    halvex::AudioBlock<float> engineInput;
    halvex::AudioBlock<float> engineOutput;

    // Per sidechain channel: the peak of the current block and the follower's state.
    std::vector<float> sidechainPeaks;
    std::vector<float> sidechainEnvelopes;
    float sidechainAttack = 0.0f;
    float sidechainRelease = 1.0f;

public:
    /// Linear amplitude of the sidechain (0 with none), for the editor's meter. One writer (the
    /// audio thread, once per block), any reader; relaxed loads and stores.
    std::atomic<float> sidechainLevel { 0.0f };
    static_assert (std::atomic<float>::is_always_lock_free);

    /// Spectra of the main input before the engine and of the engine's output. Each tells the
    /// rate of its frames (`getSampleRate`, any thread): 0 before the first preparation and while
    /// the host's rate is too low.
    SpectrumAnalyser inputAnalyser;
    SpectrumAnalyser outputAnalyser;

private:
    // Stored with release order by prepareToPlay, loaded with acquire order by its readers.
    std::atomic<bool> isSampleRateTooLow { false };
    halvex::AsyncCallback sampleRateTooLowNotifier;

    // The flag as last handed to the notifier (preparing thread only); empty before the first
    // preparation. Unchanged flags post nothing.
    std::optional<bool> notifiedSampleRateTooLow;

    // Whether the parameters' values have been announced to an LV2 host (preparing thread only).
    bool hasAnnouncedParameterValues = false;

    // Under LV2, every parameter, whose kept value the audio callback announces to the host.
    std::vector<KeptValueAnnouncement*> keptValueAnnouncements;

    // Keeps overlapping state calls from leaving processing suspended.
    ProcessingSuspension stateSuspension { *this };

    // Marks an applied factory preset as modified at the first parameter change.
    PresetModifiedMarker presetModifiedMarker { parameters, presetIndexProperty, presetModificationProperty };

public:
    /// Tells the host when the user has changed the state in the window, so that it counts its
    /// project as modified: parameter gestures on its own, the other edits when the window reports
    /// them. Under LV2 the notice goes out from the audio callback.
    UserEditNotifier userEdits { *this };

private:

    //==============================================================================
    void prepareEverything (double sampleRate, int maximumBlockSize);
    void announceParameterValuesToLv2Host();
    void processBlockInPieces (juce::AudioBuffer<float>& buffer, bool isHostBypassed);
    void processChunk (juce::AudioBuffer<float>& buffer, std::size_t startSample, std::size_t numSamples, bool isHostBypassed);
    void followSidechainLevel (halvex::AudioBlockView<float const> sidechain) noexcept;
    void writeCarrier (int source, halvex::AudioBlockView<float const> sidechain, std::size_t numSamples);
    void fillEngineParameters (bool isCarrierOn, bool isHostBypassed) noexcept;
    [[nodiscard]] halvex::AudioBlockView<float> getInputBusView (juce::AudioBuffer<float>& buffer, int busIndex, std::size_t startSample, std::size_t numSamples) const noexcept;
    [[nodiscard]] int getNumInputBusChannels (int busIndex) const noexcept;

    JUCE_LEAK_DETECTOR (Processor)
};
