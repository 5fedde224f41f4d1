#include "Processor.h"

#include "BoundedValueTreeReader.h"
#include "EndTextEntries.h"
#include "ProcessorState.h"
#include "ProductVersion.h"
#include "PulseWaveSound.h"
#include "PulseWaveVoice.h"
#include "QuoralLookAndFeel.h"
#include "StateLoadScope.h"
#include "TooltipTable.h"
#include "editor/Editor.h"

#include "Algorithms/CopyAudioBlock.h"
#include "Algorithms/VectorOperations.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// Time constants of the sidechain level follower: after attackSeconds of a constant louder input
// it has covered 95 % of the step; after releaseSeconds of silence it has fallen to 5 %.
constexpr float attackSeconds = 0.01f;
constexpr float releaseSeconds = 0.15f;
constexpr float logOfSettlingLevel = -2.9957323f; // ln 0.05

// The carrier counts as absent while its strongest bin stays at or below this. With the gate
// preference on, the higher threshold keeps an unconnected sidechain from producing noise.
constexpr float gateThresholdWithGate = 1e-8f;
constexpr float gateThresholdWithoutGate = 1e-10f;

constexpr int noiseSource = 0;
constexpr int sidechainSource = 1;

/// `count` channels of `block` from `first` on, `numSamples` long.
halvex::AudioBlockView<float> channelRange (const halvex::AudioBlock<float>& block, std::size_t first, std::size_t count, std::size_t numSamples) noexcept
{
    return { { block.channels.data + first, count }, numSamples };
}

/// Makes the shared look-and-feel the desktop's default, for every component without one of its
/// own. JUCE keeps the typeface it first resolved for each font name, through whatever was the
/// default then, so a change of the default also drops those: text measured before the first
/// editor opened would otherwise keep a fallback face for good.
void installAsDefaultLookAndFeel (QuoralLookAndFeel& lookAndFeel)
{
    auto& desktop = juce::Desktop::getInstance();

    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        return;

    desktop.setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}

/// Non-finite samples would spread through the analyser's running average and the engine's
/// overlap-add and stay there; they become silence before either sees them.
void replaceNonFiniteSamples (halvex::AudioBlockView<float> block) noexcept
{
    for (std::size_t channel = 0; channel < block.getNumChannels(); ++channel)
        halvex::replaceNonFinite (block.getChannel (channel));
}

} // namespace

//==============================================================================
Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)),
      model (nullptr),
      shifter (std::make_unique<SpectralShifter>()),
      midiActivityUpdater ([this] (bool hasActivity) { writeMidiInputActivity (hasActivity); }),
      parameters (createParametersValueTree (*this)),
      tuningFrequency (parameters.state, StateIds::tuningFrequency, 440.0f, &Processor::clampTuningFrequency),
      isBandLinkEnabled (parameters.state, StateIds::isBandLinkEnabled, true),
      isSideChainGateEnabled (parameters.state, StateIds::isSideChainGateEnabled, true),
      presetIndexProperty (parameters.state, StateIds::presetIndexProperty, std::nullopt),
      presetModificationProperty (parameters.state, StateIds::presetModificationProperty, false),
      sampleRateTooLowNotifier ([this] { writeSampleRateTooLow(); })
{
    synth.addSound (new PulseWaveSound());

    for (auto& voice : voices)
        voice = static_cast<PulseWaveVoice*> (synth.addVoice (new PulseWaveVoice()));

    parameters.state.setProperty ("productVersion", productVersionText(), nullptr);
    parameters.state.setProperty (StateIds::chunkVersion, 1, nullptr);

    const auto find = [this]<typename ParameterType> (ParameterType*& pointer, const juce::ParameterID& id)
    {
        pointer = dynamic_cast<ParameterType*> (parameters.getParameter (id.getParamID()));
        jassert (pointer != nullptr);
    };

    find (lowBandShift, ParameterIds::lowBandShift);
    find (lowBandOnOff, ParameterIds::lowBandOnOff);
    find (highBandShift, ParameterIds::highBandShift);
    find (highBandOnOff, ParameterIds::highBandOnOff);
    find (resolution, ParameterIds::resolution);
    find (splitFreq, ParameterIds::splitFreq);
    find (dryWet, ParameterIds::dryWet);
    find (soloBand, ParameterIds::soloBand);
    find (bypass, ParameterIds::bypass);
    find (carrierEnabled, ParameterIds::carrierEnabled);
    find (carrierSource, ParameterIds::carrierSource);

    if (wrapperType == wrapperType_LV2)
    {
        userEdits.notifyFromTheAudioCallbackOnly();

        for (auto* parameter : getParameters())
        {
            if (auto* announcement = dynamic_cast<KeptValueAnnouncement*> (parameter))
            {
                announcement->announceFromTheAudioCallbackOnly();
                keptValueAnnouncements.push_back (announcement);
            }
        }
    }

    addListener (this);
}

Processor::~Processor()
{
    holdWhileDestroying();
    removeListener (this);
}

//==============================================================================
const juce::String Processor::getName() const
{
    return "QUORAL 1.0.1";
}

double Processor::getTailLengthSeconds() const
{
    return 0.0;
}

bool Processor::acceptsMidi() const
{
    return true;
}

bool Processor::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return bypass;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    auto editorState = parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr);

    const auto lookAndFeel = QuoralLookAndFeel::getSharedInstance();
    installAsDefaultLookAndFeel (*lookAndFeel);

    return new Editor (*this, editorState);
}

bool Processor::hasEditor() const
{
    return true;
}

int Processor::getNumPrograms()
{
    return 1;
}

int Processor::getCurrentProgram()
{
    return 0;
}

void Processor::setCurrentProgram (int)
{
}

const juce::String Processor::getProgramName (int)
{
    return {};
}

void Processor::changeProgramName (int, const juce::String&)
{
}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    // The Standalone asks for its state only to save it as its window closes or it quits (a
    // close through the window manager, logout, a signal), before the window goes: a value still
    // being typed into a knob counts as entered then, as the window's going does in a host.
    if (wrapperType == wrapperType_Standalone && juce::MessageManager::existsAndIsCurrentThread())
        if (auto* editor = getActiveEditor())
            endTextEntriesAsOnFocusLoss (*editor);

    const ProcessingSuspension::Scope suspension (stateSuspension);
    storeProcessorState (parameters, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const ProcessingSuspension::Scope suspension (stateSuspension);
    const auto numBytes = sizeInBytes > 0 ? static_cast<std::size_t> (sizeInBytes) : std::size_t { 0 };
    loadProcessorState (parameters, BoundedValueTreeReader::read (data, numBytes));
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine shifts two channels; a wider main bus would pass its other channels through
    // unprocessed and a frame early.
    const auto mainInput = layouts.getMainInputChannelSet();
    const auto numChannels = mainInput.size();

    return mainInput == layouts.getMainOutputChannelSet() && (numChannels == 1 || numChannels == 2);
}

void Processor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
}

void Processor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    presetModifiedMarker.parameterChanged (parameterIndex);
}

//==============================================================================
float Processor::clampTuningFrequency (float frequencyHz) noexcept
{
    // std::clamp compares with `<` only, so a NaN passes through.
    return std::clamp (frequencyHz, 420.0f, 460.0f);
}

void Processor::writeSampleRateTooLow()
{
    parameters.state.getPropertyAsValue (StateIds::sampleRateTooLow, nullptr)
        .setValue (isSampleRateTooLow.load (std::memory_order_acquire));
}

void Processor::writeMidiInputActivity (bool hasActivity)
{
    parameters.state.getPropertyAsValue (StateIds::hasMidiInputActivity, nullptr).setValue (hasActivity);
}

//==============================================================================
void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // With a maximum of 0 the engine could process nothing and would report a latency one hop
    // short of the one it has once it can; a host that announces no size gets blocks cut to ours.
    const int maximumBlockSize = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : fallbackMaximumBlockSize;

    if (sampleRate != preparedSampleRate || maximumBlockSize != preparedBlockSize)
        releaseResources();

    announceParameterValuesToLv2Host();

    const bool isTooLow = ! (std::isfinite (sampleRate) && sampleRate >= minimumSampleRate);
    isSampleRateTooLow.store (isTooLow, std::memory_order_release);

    // The first preparation always publishes the flag, later ones only a change: every message
    // posted is one more that may meet an instance being destroyed on a host thread.
    if (notifiedSampleRateTooLow != isTooLow)
    {
        notifiedSampleRateTooLow = isTooLow;
        sampleRateTooLowNotifier.triggerAsyncUpdate();
    }

    if (isTooLow)
    {
        inputAnalyser.forgetSampleRate();
        outputAnalyser.forgetSampleRate();
        return;
    }

    try
    {
        prepareEverything (sampleRate, maximumBlockSize);
    }
    catch (...)
    {
        // An exception would end the host. Unprepared, every block comes back silent until the
        // host prepares again.
        releaseResources();
    }
}

void Processor::announceParameterValuesToLv2Host()
{
    // An LV2 host learns a parameter's value only when the plug-in announces it, which the
    // framework's wrapper does for each parameter that notifies a change; the description's
    // defaults are not read for parameters. Until one moves, hosts show every control at 0 (a
    // dry/wet of 0 %, a split at 0 Hz). The wrapper listens from before the first preparation,
    // which it makes while the host instantiates the plug-in, so notifying every value once here
    // reaches the host with the first block. A restored state notifies its own changes.
    if (wrapperType != wrapperType_LV2 || hasAnnouncedParameterValues)
        return;

    hasAnnouncedParameterValues = true;

    // Nothing changes: not an edit of the preset that may be loaded.
    const StateLoadScope notAnEdit (parameters);

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void Processor::prepareEverything (double sampleRate, int maximumBlockSize)
{
    const auto numSamples = static_cast<std::size_t> (maximumBlockSize);

    engineInput.resize (SpectralShifter::numMainChannels + SpectralShifter::numSideChannels, numSamples);
    engineOutput.resize (SpectralShifter::numMainChannels + SpectralShifter::numSideChannels, numSamples);

    // The carrier channels are not written while the carrier is off, but the engine keeps their
    // history: they must hold silence, not whatever the allocation held.
    halvex::clear (engineInput.storage);
    halvex::clear (engineOutput.storage);

    shifter->prepare (numSamples, sampleRate);
    setLatencySamples (static_cast<int> (shifter->getLatencySamples()));
    synth.setCurrentPlaybackSampleRate (sampleRate);

    // Once here, so the audio callback reads no clock; the noise still differs from run to run.
    noiseGenerator.setSeedRandomly();

    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;

    const auto numMainChannels = getNumInputBusChannels (0);
    inputAnalyser.prepare (static_cast<float> (sampleRate), maximumBlockSize, numMainChannels);
    outputAnalyser.prepare (static_cast<float> (sampleRate), maximumBlockSize, numMainChannels);

    const auto numSidechainChannels = static_cast<std::size_t> (getNumInputBusChannels (1));
    sidechainEnvelopes.assign (numSidechainChannels, 0.0f);
    sidechainPeaks.assign (numSidechainChannels, 0.0f);

    const float exponentPerSecond = logOfSettlingLevel / static_cast<float> (sampleRate);
    sidechainAttack = 1.0f - std::exp (exponentPerSecond / attackSeconds);
    sidechainRelease = std::exp (exponentPerSecond / releaseSeconds);

    samplesToMute = static_cast<std::uint64_t> (getLatencySamples());
}

void Processor::reset()
{
    if (preparedBlockSize <= 0)
        return;

    shifter->reset();

    // The carrier channels keep their last block while the carrier is off, and the engine reads
    // them into its history: they hold silence again, as after a preparation.
    halvex::clear (engineInput.storage);
    halvex::clear (engineOutput.storage);

    std::fill (sidechainEnvelopes.begin(), sidechainEnvelopes.end(), 0.0f);
    std::fill (sidechainPeaks.begin(), sidechainPeaks.end(), 0.0f);
    sidechainLevel.store (0.0f, std::memory_order_relaxed);

    samplesToMute = static_cast<std::uint64_t> (getLatencySamples());
}

void Processor::releaseResources()
{
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    engineInput.resize (0, 0);
    engineOutput.resize (0, 0);
    shifter->release();
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInPieces (buffer, false);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInPieces (buffer, true);
}

void Processor::processBlockInPieces (juce::AudioBuffer<float>& buffer, bool isHostBypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    // After the host's parameter messages of this block, so the wrapper sends the answer to a
    // refused value with this block.
    for (auto* announcement : keptValueAnnouncements)
        announcement->announceKeptValueIfDue();

    userEdits.notifyHostIfDue();

    if (isSampleRateTooLow.load (std::memory_order_acquire) || preparedBlockSize <= 0)
    {
        buffer.clear();
        return;
    }

    try
    {
        // Hosts without a render-size limit may send more than they announced: the work buffers
        // hold preparedBlockSize samples, so longer blocks go through in pieces.
        const auto numSamples = static_cast<std::size_t> (buffer.getNumSamples());
        const auto maximumChunk = static_cast<std::size_t> (preparedBlockSize);
        std::size_t start = 0;

        do
        {
            const auto length = std::min (maximumChunk, numSamples - start);
            processChunk (buffer, start, length, isHostBypassed);
            start += length;
        } while (start < numSamples);
    }
    catch (...)
    {
        // An exception would end the host; this block is lost instead.
        buffer.clear();
    }
}

void Processor::processChunk (juce::AudioBuffer<float>& buffer, std::size_t startSample, std::size_t numSamplesInBuffer, bool isHostBypassed)
{
    const auto mainBus = getInputBusView (buffer, 0, startSample, numSamplesInBuffer);

    // Without main channels there is nothing to process.
    const std::size_t numSamples = mainBus.getNumChannels() == 0 ? 0 : numSamplesInBuffer;
    const auto sidechainBus = getInputBusView (buffer, 1, startSample, numSamples);

    const auto mainInput = channelRange (engineInput, 0, SpectralShifter::numMainChannels, numSamples);
    halvex::copyAudioBlock (mainInput, mainBus);
    replaceNonFiniteSamples (mainInput);
    inputAnalyser.process (mainInput);

    followSidechainLevel (sidechainBus);

    const bool isCarrierOn = carrierEnabled->get();
    const int requestedSource = carrierSource->getIndex();
    // The unused choices ("n/a") play noise, like the first one.
    const int source = requestedSource == sidechainSource ? sidechainSource : noiseSource;
    const auto currentCarrier = isCarrierOn ? std::optional<int> (source) : std::nullopt;

    const auto tuning = static_cast<double> (tuningFrequency.get());

    // Compared as bits, so that a NaN restored from a state reaches the voices once too.
    if (std::bit_cast<std::uint64_t> (tuning) != std::bit_cast<std::uint64_t> (voiceTuningHz))
    {
        for (auto* voice : voices)
            voice->setTuningFrequency (tuning);

        voiceTuningHz = tuning;
    }

    if (currentCarrier != lastCarrier)
    {
        // What the synthesiser's allNotesOff does for every channel without tail-off, minus its
        // lock: no other thread plays these voices.
        for (auto* voice : voices)
            voice->stopNote (1.0f, false);

        lastCarrier = currentCarrier;
    }

    if (isCarrierOn)
        writeCarrier (source, sidechainBus, numSamples);

    fillEngineParameters (isCarrierOn, isHostBypassed);

    const auto numEngineChannels = SpectralShifter::numMainChannels + SpectralShifter::numSideChannels;
    shifter->process (channelRange (engineInput, 0, numEngineChannels, numSamples),
                      channelRange (engineOutput, 0, numEngineChannels, numSamples));

    if (samplesToMute > 0)
    {
        const auto numToMute = std::min (samplesToMute, static_cast<std::uint64_t> (numSamples));

        for (std::size_t channel = 0; channel < numEngineChannels; ++channel)
            halvex::clear ({ engineOutput.getChannel (channel).data, static_cast<std::size_t> (numToMute) });

        samplesToMute -= numToMute;
    }

    const auto mainOutput = channelRange (engineOutput, 0, SpectralShifter::numMainChannels, numSamples);
    outputAnalyser.process (mainOutput);
    halvex::copyAudioBlock (mainBus, mainOutput);
}

void Processor::followSidechainLevel (halvex::AudioBlockView<float const> sidechain) noexcept
{
    const auto numFollowed = std::min (sidechain.getNumChannels(), sidechainEnvelopes.size());

    for (std::size_t channel = 0; channel < numFollowed; ++channel)
    {
        const auto samples = sidechain.getChannel (channel);
        float envelope = sidechainEnvelopes[channel];
        float peak = 0.0f;

        // A settled follower on a silent channel (a host's unconnected sidechain) stays at 0:
        // one vectorised scan instead of the sample-by-sample recursion.
        if (envelope == 0.0f && std::all_of (samples.data, samples.data + samples.size, [] (float sample) { return sample == 0.0f; }))
        {
            sidechainPeaks[channel] = 0.0f;
            continue;
        }

        for (std::size_t i = 0; i < samples.size; ++i)
        {
            // A non-finite sample would hold the meter at infinity for good.
            const float magnitude = std::isfinite (samples.data[i]) ? std::abs (samples.data[i]) : 0.0f;

            if (magnitude > envelope)
                envelope = sidechainAttack * magnitude + (1.0f - sidechainAttack) * envelope;
            else
                envelope = std::max (envelope * sidechainRelease, magnitude);

            peak = std::max (peak, envelope);
        }

        sidechainEnvelopes[channel] = envelope;
        sidechainPeaks[channel] = peak;
    }

    const auto loudest = std::max_element (sidechainPeaks.begin(), sidechainPeaks.end());
    sidechainLevel.store (loudest == sidechainPeaks.end() ? 0.0f : *loudest, std::memory_order_relaxed);
}

void Processor::writeCarrier (int source, halvex::AudioBlockView<float const> sidechain, std::size_t numSamples)
{
    const auto carrier = channelRange (engineInput, SpectralShifter::numMainChannels, SpectralShifter::numSideChannels, numSamples);

    if (source == sidechainSource)
    {
        halvex::copyAudioBlock (carrier, sidechain);
        replaceNonFiniteSamples (carrier);
        return;
    }

    const auto left = carrier.getChannel (0);

    for (std::size_t i = 0; i < left.size; ++i)
        left.data[i] = noiseGenerator.nextFloat() - 0.5f;

    halvex::copy (carrier.getChannel (1), left);
}

void Processor::fillEngineParameters (bool isCarrierOn, bool isHostBypassed) noexcept
{
    const auto solo = toSoloMode (soloBand->getIndex());
    const bool isLowSoloed = solo == SoloMode::lowBand;
    const bool isHighSoloed = solo == SoloMode::highBand;

    auto& settings = shifter->parameters;

    // The parameters put back a value that is not a number as soon as a host sets one, but this
    // thread may read it in between: the engine then keeps the last finite setting.
    const auto finiteOr = [] (float value, float previous) { return std::isfinite (value) ? value : previous; };

    // A soloed band plays alone: the other one is silenced rather than passed through, even when
    // it is switched off.
    settings.lowShift = finiteOr (lowBandShift->get(), settings.lowShift);
    settings.lowGain = isHighSoloed ? 0.0f : 1.0f;
    settings.lowBandOff = isHighSoloed ? false : ! lowBandOnOff->get();
    settings.highShift = finiteOr (highBandShift->get(), settings.highShift);
    settings.highGain = isLowSoloed ? 0.0f : 1.0f;
    settings.highBandOff = isLowSoloed ? false : ! highBandOnOff->get();
    settings.resolution = finiteOr (resolutionFrequencyRange.convertFrom0to1 (resolutionRange.convertTo0to1 (resolution->get())), settings.resolution);
    settings.splitFrequency = finiteOr (splitFreq->get(), settings.splitFrequency);
    // The engine keeps running while bypassed, so the input comes back with the same latency.
    settings.wet = bypass->get() || isHostBypassed ? 0.0f : finiteOr (dryWet->getNormalisableRange().convertTo0to1 (dryWet->get()), settings.wet);
    settings.carrierEnabled = isCarrierOn;
    settings.gateThreshold = isSideChainGateEnabled.get() ? gateThresholdWithGate : gateThresholdWithoutGate;
}

halvex::AudioBlockView<float> Processor::getInputBusView (juce::AudioBuffer<float>& buffer, int busIndex, std::size_t startSample, std::size_t numSamples) const noexcept
{
    const int numBusChannels = getNumInputBusChannels (busIndex);

    if (numBusChannels == 0)
        return {};

    const int firstChannel = getChannelIndexInProcessBlockBuffer (true, busIndex, 0);
    const int numChannels = std::min (numBusChannels, buffer.getNumChannels() - firstChannel);

    if (numChannels <= 0)
        return {};

    return { { buffer.getArrayOfWritePointers() + firstChannel, static_cast<std::size_t> (numChannels) }, numSamples, startSample };
}

int Processor::getNumInputBusChannels (int busIndex) const noexcept
{
    const auto* bus = getBus (true, busIndex);
    return bus == nullptr ? 0 : bus->getNumberOfChannels();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Before the processor exists, so that everything it or its editor translates finds the table.
    installTooltipTable();
    return new Processor();
}
