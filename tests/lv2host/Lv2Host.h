#pragma once

#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

/// An offline LV2 host for one plug-in instance, built on lilv.
///
/// It loads one bundle by path (nothing from the user's or the system's LV2 folders, so an
/// installed copy of the same plug-in cannot stand in for it), instantiates the plug-in at a fixed
/// sample rate with a bounded block length, and runs it block by block. It provides the features
/// urid:map, urid:unmap, options (buf-size:minBlockLength, maxBlockLength and sequenceSize,
/// param:sampleRate) and buf-size:boundedBlockLength, and refuses a plug-in that requires others.
///
/// Ports, as a host that honours side-chain marking sees them:
/// - audio inputs of the main input group (pg:mainInput; without one, every unmarked input) take
///   the main signal; audio inputs with the port property lv2:isSideChain take the side-chain;
///   any other audio input gets silence;
/// - audio outputs of the main output group (without one, every output) are returned;
/// - the control atom input (lv2:designation lv2:control) carries the patch:Set messages of
///   `setParameter`; other atom inputs get empty sequences, atom outputs room to write, and the
///   patch:Set messages the plug-in writes there are read back (`announcedParameters`);
/// - control inputs stay at their defaults, except lv2:freeWheeling = 1 (offline) and
///   lv2:enabled = 1 (`setHostEnabled` changes it, as a host's own bypass switch does); the
///   lv2:latency output (or the port with lv2:reportsLatency) is read back.
/// A port of any other type is connected to nothing when it is lv2:connectionOptional, and
/// refused otherwise.
///
/// Threads: one thread drives an instance; the plug-in may call the URID features from others.
/// Errors: construction and `setParameter` throw std::runtime_error with a readable message;
/// `process` throws std::invalid_argument for a broken precondition, before running the plug-in.
class Lv2Host
{
public:
    /// Loads `bundleFolder` and instantiates the plug-in `pluginUri` in it (empty: the bundle must
    /// hold exactly one plug-in) at `sampleRate` Hz, for blocks of 1 to `maxBlockFrames` frames.
    /// Activates it.
    Lv2Host (const std::filesystem::path& bundleFolder,
             const std::string& pluginUri,
             double sampleRate,
             std::uint32_t maxBlockFrames);

    /// Deactivates and frees the instance, then the world.
    ~Lv2Host();

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    [[nodiscard]] const std::string& pluginUri() const noexcept { return uri; }
    [[nodiscard]] std::size_t numMainInputs() const noexcept { return mainInputs.size(); }
    [[nodiscard]] std::size_t numSideChainInputs() const noexcept { return sideChainInputs.size(); }
    [[nodiscard]] std::size_t numMainOutputs() const noexcept { return mainOutputs.size(); }
    [[nodiscard]] std::uint32_t maxBlockFrames() const noexcept { return maxFrames; }

    /// Queues a patch:Set of the parameter `<plug-in URI>:<identifier>` to `value` (in the
    /// parameter's own units, as an atom:Float); the next `process` call delivers every queued
    /// message at its first frame. Throws when the plug-in does not list the parameter among its
    /// patch:writable properties, or when the plug-in has no control atom input.
    void setParameter (const std::string& identifier, float value);

    /// Runs one block of `numFrames` frames (1 to `maxBlockFrames()`). `mainIn` holds one pointer
    /// per main input and `sideChainIn` one per side-chain input, or is empty for silence; `out`
    /// one pointer per main output. Every pointer addresses `numFrames` samples.
    void process (std::span<const float* const> mainIn,
                  std::span<const float* const> sideChainIn,
                  std::span<float* const> out,
                  std::uint32_t numFrames);

    /// Sets the plug-in's lv2:enabled port for the next blocks: false is the host's own bypass.
    /// Throws when the plug-in has no such port.
    void setHostEnabled (bool isEnabled);

    /// The presets the bundle describes for the plug-in (pset:Preset applying to it): URI and
    /// rdfs:label (empty when it has none), in the order lilv lists them.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> presets() const;

    /// Loads the preset `presetUri` into the running instance through the plug-in's state
    /// interface, as a host does when the user picks it from its preset menu. Throws when the
    /// bundle has no such preset.
    void applyPreset (const std::string& presetUri);

    /// The latency the plug-in reported on its latency port in the last block, in frames; empty
    /// when it has no latency port or no block has run yet.
    [[nodiscard]] std::optional<std::uint32_t> latencyFrames() const;

    /// The parameter values the plug-in announced with patch:Set on its atom outputs since it was
    /// instantiated (the latest of each), by identifier, in the parameter's own units: what a host
    /// shows in its controls.
    [[nodiscard]] const std::map<std::string, float>& announcedParameters() const noexcept { return announced; }

    /// How many patch:Set messages the plug-in has sent for each parameter since it was
    /// instantiated, by identifier.
    [[nodiscard]] const std::map<std::string, std::size_t>& announcementCounts() const noexcept { return numAnnouncements; }

private:
    struct AudioPort
    {
        std::uint32_t index;
        std::vector<float> buffer;
    };

    struct AtomPort
    {
        std::uint32_t index;
        bool isInput;
        std::vector<std::uint64_t> buffer; // 64-bit elements keep the atoms 8-byte aligned
    };

    [[nodiscard]] LV2_URID map (const char* text) { return urids.map (text); }
    void connectPorts();
    void checkRequiredFeatures() const;
    void writeControlSequence();
    void readAnnouncements();

    UridMap urids;
    std::unique_ptr<LilvWorld, void (*) (LilvWorld*)> world;
    const LilvPlugin* plugin = nullptr;
    std::string uri;
    std::uint32_t maxFrames;
    std::int32_t minBlockLength = 1, maxBlockLength, sequenceSize;
    float sampleRateOption;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;

    std::vector<AudioPort> mainInputs, sideChainInputs, unmarkedInputs, mainOutputs, otherOutputs;
    std::vector<AtomPort> atomPorts;
    std::optional<std::size_t> controlAtomPort; // index into atomPorts
    std::vector<float> controlValues;           // one per port; only control ports use theirs
    std::optional<std::uint32_t> latencyPort;
    std::optional<std::uint32_t> enabledPort;
    std::vector<std::string> writableParameters;
    std::vector<std::pair<LV2_URID, float>> pendingParameters;
    std::map<std::string, float> announced;
    std::map<std::string, std::size_t> numAnnouncements;
    bool hasRun = false;
    bool isActive = false;

    // Last, so that it goes first: the instance uses the features and the URID table above.
    std::unique_ptr<LilvInstance, void (*) (LilvInstance*)> instance { nullptr, lilv_instance_free };
};
