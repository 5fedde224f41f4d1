/*
 * Loads one plug-in from an LV2 bundle through lilv, instantiates it with URID mapping, instance
 * options and bounded block length, and runs it block by block on caller-supplied audio. The
 * constructor must run its steps in order: load the bundle, pick the plug-in, check its required
 * features, build the options and feature arrays, instantiate, connect every port to a buffer this
 * object owns, collect the writable parameters, and activate. For each block, process copies the
 * channels into the port buffers. It then prepares every atom buffer and forges the parameter
 * changes queued by setParameter. Finally it runs the plug-in and collects the patch:Set values
 * the plug-in writes to its outputs. Presets are read and applied as lilv states against the same
 * world and feature list.
 */
#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{

// Not in the installed LV2 headers (the property is newer than their constants).
constexpr auto isSideChainUri = LV2_CORE_PREFIX "isSideChain";

// Room for every parameter's patch:Set with plenty to spare; a port may ask for more.
constexpr std::size_t minimumAtomBufferBytes = 64 * 1024;

// Lets a Node own a lilv node and free it with lilv_node_free when the Node goes out of scope.
struct NodeDeleter
{
    void operator() (LilvNode* node) const noexcept { lilv_node_free (node); }
};

using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// Makes URI nodes on demand and owns them until it is destroyed, so the raw pointers it returns
// stay valid for the queries of the scope that holds it; every call makes a new node, even for a
// URI asked for before.
class Vocabulary
{
public:
    explicit Vocabulary (LilvWorld* w) : world (w) {}

    // The node is owned by the vector; only the unique_ptr moves when the vector grows, so earlier
    // returned pointers stay valid.
    [[nodiscard]] const LilvNode* operator() (const char* uri)
    {
        return nodes.emplace_back (lilv_new_uri (world, uri)).get();
    }

private:
    LilvWorld* world;
    std::vector<Node> nodes;
};

// A missing node counts as different from everything, including another missing node, so a port
// with no group or designation never matches one.
bool sameNode (const LilvNode* a, const LilvNode* b)
{
    return a != nullptr && b != nullptr && lilv_node_equals (a, b);
}

// Gives e.g. port 3 ("bypass") for error messages; a port without a symbol gets empty quotes.
std::string portName (const LilvPlugin* plugin, const LilvPort* port, std::uint32_t index)
{
    const auto* symbol = lilv_port_get_symbol (plugin, port);
    return "port " + std::to_string (index) + " (\"" + (symbol != nullptr ? lilv_node_as_string (symbol) : "") + "\")";
}

} // namespace

Lv2Host::Lv2Host (const std::filesystem::path& bundleFolder,
                  const std::string& pluginUri,
                  double sampleRate,
                  std::uint32_t maxBlockFrames)
    : world (lilv_world_new(), lilv_world_free),
      maxFrames (maxBlockFrames),
      maxBlockLength (static_cast<std::int32_t> (maxBlockFrames)),
      sequenceSize (static_cast<std::int32_t> (minimumAtomBufferBytes)),
      sampleRateOption (static_cast<float> (sampleRate))
{
    if (world == nullptr)
        throw std::runtime_error ("lilv could not create a world");

    // Written as a negated comparison so that a NaN rate is rejected too.
    if (maxBlockFrames == 0 || ! (sampleRate > 0.0))
        throw std::runtime_error ("the sample rate and the largest block must be positive");

    std::error_code error;
    // The error_code overload turns a missing path into an error flag rather than an exception, so
    // the message below names the folder as given.
    const auto folder = std::filesystem::canonical (bundleFolder, error);

    if (error || ! std::filesystem::is_directory (folder))
        throw std::runtime_error ("no LV2 bundle folder at " + bundleFolder.string());

    // The bundle URI names a folder and so ends in a slash; relative references in its files then
    // resolve inside that folder rather than beside it.
    const Node bundleUri { lilv_new_file_uri (world.get(), nullptr, (folder.string() + "/").c_str()) };
    lilv_world_load_bundle (world.get(), bundleUri.get());

    const auto* plugins = lilv_world_get_all_plugins (world.get());

    // With no URI given, the bundle must hold exactly one plug-in; zero or several are both
    // errors.
    if (pluginUri.empty())
    {
        if (lilv_plugins_size (plugins) == 0)
            throw std::runtime_error (folder.string() + " holds no LV2 plug-in");

        if (lilv_plugins_size (plugins) > 1)
            throw std::runtime_error (folder.string() + " holds " + std::to_string (lilv_plugins_size (plugins))
                                      + " plug-ins; name the one to run by its URI");

        plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    }
    else
    {
        const Node wanted { lilv_new_uri (world.get(), pluginUri.c_str()) };
        plugin = lilv_plugins_get_by_uri (plugins, wanted.get());

        if (plugin == nullptr)
            throw std::runtime_error (folder.string() + " holds no plug-in " + pluginUri);
    }

    // Kept as the prefix of parameter URIs: setParameter and readAnnouncements build and strip uri
    // + ":" + identifier.
    uri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));

    // lilv reads the files a description refers to only when first asked; the port groups and
    // parameters are read through the world, which needs them read.
    if (lilv_world_load_resource (world.get(), lilv_plugin_get_uri (plugin)) < 0)
        throw std::runtime_error ("lilv could not read the description of " + uri);

    // Done before instantiation so that one error lists every missing feature at once instead of
    // the plug-in refusing without a reason.
    checkRequiredFeatures();

    const auto atomInt = map (LV2_ATOM__Int);
    // Every option is instance-scoped with subject 0; the value pointers refer to members, which
    // must outlive the instance.
    const auto option = [this] (const char* key, std::uint32_t size, LV2_URID type, const void* value)
    {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map (key), size, type, value };
    };

    // The all-zero last entry ends the array, as the LV2 options feature requires.
    options = { option (LV2_BUF_SIZE__minBlockLength, sizeof (std::int32_t), atomInt, &minBlockLength),
                option (LV2_BUF_SIZE__maxBlockLength, sizeof (std::int32_t), atomInt, &maxBlockLength),
                option (LV2_BUF_SIZE__sequenceSize, sizeof (std::int32_t), atomInt, &sequenceSize),
                option (LV2_PARAMETERS__sampleRate, sizeof (float), map (LV2_ATOM__Float), &sampleRateOption),
                LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    // The features point at options.data() and at the URID map data, so options must not be
    // reassigned or resized after this line.
    features = { { LV2_URID__map, urids.mapFeatureData() },
                 { LV2_URID__unmap, urids.unmapFeatureData() },
                 { LV2_OPTIONS__options, options.data() },
                 { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

    // featureList holds the addresses of the elements of features, so features must not grow after
    // this loop; the trailing null ends the list as LV2 requires.
    for (const auto& feature : features)
        featureList.push_back (&feature);

    featureList.push_back (nullptr);

    instance.reset (lilv_plugin_instantiate (plugin, sampleRate, featureList.data()));

    if (instance == nullptr)
        throw std::runtime_error ("the plug-in " + uri + " refused to instantiate");

    // Ports can be connected only once an instance exists, and all must be connected before
    // activation below.
    connectPorts();

    Vocabulary vocabulary (world.get());
    const Node pluginNode { lilv_new_uri (world.get(), uri.c_str()) };
    // The writable parameters' URIs let setParameter reject an identifier the plug-in does not
    // declare.
    auto* writable = lilv_world_find_nodes (world.get(), pluginNode.get(), vocabulary (LV2_PATCH__writable), nullptr);

    LILV_FOREACH (nodes, i, writable)
        writableParameters.emplace_back (lilv_node_as_string (lilv_nodes_get (writable, i)));

    lilv_nodes_free (writable);

    // Activation comes last; isActive tells the destructor whether there is anything to
    // deactivate.
    lilv_instance_activate (instance.get());
    isActive = true;
}

Lv2Host::~Lv2Host()
{
    // Only an instance that reached activation is deactivated, because a constructor that threw
    // never sets isActive.
    if (isActive)
        lilv_instance_deactivate (instance.get());
}

// Accepts exactly the four features the constructor passes to the plug-in; each other required
// feature is appended with a leading space and reported in one exception.
void Lv2Host::checkRequiredFeatures() const
{
    auto* required = lilv_plugin_get_required_features (plugin);
    std::string missing;

    LILV_FOREACH (nodes, i, required)
    {
        const std::string feature = lilv_node_as_uri (lilv_nodes_get (required, i));
        const auto provided = feature == LV2_URID__map || feature == LV2_URID__unmap || feature == LV2_OPTIONS__options
                              || feature == LV2_BUF_SIZE__boundedBlockLength;

        if (! provided)
            missing += " " + feature;
    }

    lilv_nodes_free (required);

    if (! missing.empty())
        throw std::runtime_error ("the plug-in " + uri + " requires features this host lacks:" + missing);
}

// Gives every port a buffer in one pass. Audio ports are sorted into main, side-chain, unmarked
// and other outputs; control ports get values in controlValues; atom ports get word-aligned
// buffers. Optional ports of other types get null; any other type throws.
void Lv2Host::connectPorts()
{
    Vocabulary vocabulary (world.get());
    const auto* inputPort = vocabulary (LV2_CORE__InputPort);
    const auto* audioPort = vocabulary (LV2_CORE__AudioPort);
    const auto* controlPort = vocabulary (LV2_CORE__ControlPort);
    const auto* atomPort = vocabulary (LV2_ATOM__AtomPort);
    const auto* groupPredicate = vocabulary (LV2_PORT_GROUPS__group);
    const auto* designationPredicate = vocabulary (LV2_CORE__designation);
    const auto* isSideChain = vocabulary (isSideChainUri);
    const auto* connectionOptional = vocabulary (LV2_CORE__connectionOptional);
    const auto* reportsLatency = vocabulary (LV2_CORE__reportsLatency);
    const auto* latencyDesignation = vocabulary (LV2_CORE__latency);
    const auto* freeWheelingDesignation = vocabulary (LV2_CORE__freeWheeling);
    const auto* enabledDesignation = vocabulary (LV2_CORE__enabled);
    const auto* controlDesignation = vocabulary (LV2_CORE__control);
    const auto* minimumSize = vocabulary (LV2_RESIZE_PORT__minimumSize);

    const auto* pluginNode = lilv_plugin_get_uri (plugin);
    // Either main group may be absent; the sorting below then treats every output, and every
    // unmarked input, as main.
    const Node mainInputGroup { lilv_world_get (world.get(), pluginNode, vocabulary (LV2_PORT_GROUPS__mainInput), nullptr) };
    const Node mainOutputGroup { lilv_world_get (world.get(), pluginNode, vocabulary (LV2_PORT_GROUPS__mainOutput), nullptr) };

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // lilv leaves NaN where the description gives no minimum, maximum or default, which the
    // control port branch checks for.
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    // Sized once before any connection, so the addresses handed to the plug-in never move.
    controlValues.assign (numPorts, 0.0f);

    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, inputPort);
        const Node group { lilv_port_get (plugin, port, groupPredicate) };
        const Node designation { lilv_port_get (plugin, port, designationPredicate) };

        if (lilv_port_is_a (plugin, port, audioPort))
        {
            // For example, an input marked lv2:isSideChain goes to sideChainInputs whatever its
            // group, while an unmarked input in a group other than the main one goes to
            // unmarkedInputs, which process fills with silence.
            auto& ports = [&]() -> std::vector<AudioPort>&
            {
                if (! isInput)
                    return mainOutputGroup == nullptr || sameNode (group.get(), mainOutputGroup.get()) ? mainOutputs : otherOutputs;

                if (lilv_port_has_property (plugin, port, isSideChain))
                    return sideChainInputs;

                return mainInputGroup == nullptr || sameNode (group.get(), mainInputGroup.get()) ? mainInputs : unmarkedInputs;
            }();

            // The buffer holds the largest block; its heap storage keeps its address when the
            // outer vector grows, so the pointer connected next stays valid.
            ports.push_back ({ index, std::vector<float> (maxFrames) });
            lilv_instance_connect_port (instance.get(), index, ports.back().buffer.data());
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            auto& value = controlValues[index];
            // The default value wins, else the minimum, else 0.
            value = ! std::isnan (defaults[index]) ? defaults[index] : (! std::isnan (minimum[index]) ? minimum[index] : 0.0f);

            // Input ports designated lv2:freeWheeling or lv2:enabled start at 1, overriding their
            // default.
            if (isInput && (sameNode (designation.get(), freeWheelingDesignation) || sameNode (designation.get(), enabledDesignation)))
                value = 1.0f;

            if (isInput && sameNode (designation.get(), enabledDesignation))
                enabledPort = index;

            // An output counts as the latency port by designation or by the older reportsLatency
            // property; a later such port replaces an earlier one.
            if (! isInput && (sameNode (designation.get(), latencyDesignation) || lilv_port_has_property (plugin, port, reportsLatency)))
                latencyPort = index;

            lilv_instance_connect_port (instance.get(), index, &value);
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            // At least 64 KiB, or more if the port asks for it with resize-port:minimumSize; a
            // negative size is clamped to 0 and so keeps the minimum.
            auto bytes = minimumAtomBufferBytes;

            if (const Node size { lilv_port_get (plugin, port, minimumSize) }; size != nullptr && lilv_node_is_int (size.get()))
                bytes = std::max (bytes, static_cast<std::size_t> (std::max (0, lilv_node_as_int (size.get()))));

            // Holds a position in atomPorts, not a port index.
            if (isInput && sameNode (designation.get(), controlDesignation))
                controlAtomPort = atomPorts.size();

            // 64-bit words keep atoms 8-byte aligned; the byte count is rounded up, e.g. 65536
            // bytes give 8192 words.
            atomPorts.push_back ({ index, isInput, std::vector<std::uint64_t> ((bytes + 7) / 8) });
            lilv_instance_connect_port (instance.get(), index, atomPorts.back().buffer.data());
        }
        else if (lilv_port_has_property (plugin, port, connectionOptional))
        {
            lilv_instance_connect_port (instance.get(), index, nullptr);
        }
        else
        {
            throw std::runtime_error ("the plug-in's " + portName (plugin, port, index)
                                      + " has a type this host does not support");
        }
    }
}

// A parameter URI is the plug-in URI, a colon and the identifier. The change is only queued here,
// and it reaches the plug-in with the next process call.
void Lv2Host::setParameter (const std::string& identifier, float value)
{
    const auto parameterUri = uri + ":" + identifier;

    if (std::find (writableParameters.begin(), writableParameters.end(), parameterUri) == writableParameters.end())
        throw std::runtime_error ("the plug-in " + uri + " has no writable parameter \"" + identifier + "\"");

    if (! controlAtomPort.has_value())
        throw std::runtime_error ("the plug-in " + uri + " has no control input for parameters");

    pendingParameters.emplace_back (map (parameterUri.c_str()), value);
}

// Runs before every run call: each input atom port gets an empty sequence, and each output gets
// its full capacity, so no messages from the previous block remain.
void Lv2Host::writeControlSequence()
{
    const auto sequenceType = map (LV2_ATOM__Sequence);

    for (auto& port : atomPorts)
    {
        auto* atom = reinterpret_cast<LV2_Atom*> (port.buffer.data());
        const auto capacity = static_cast<std::uint32_t> (port.buffer.size() * sizeof (std::uint64_t));

        if (port.isInput)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atom);
            // An empty sequence holds only its body header, with time unit 0 and pad 0.
            sequence->atom = { static_cast<std::uint32_t> (sizeof (LV2_Atom_Sequence_Body)), sequenceType };
            sequence->body = { 0, 0 };
        }
        else
        {
            // An output's size tells the plug-in how much room it has.
            *atom = { capacity - static_cast<std::uint32_t> (sizeof (LV2_Atom)), map (LV2_ATOM__Chunk) };
        }
    }

    // With no queued changes, the control input keeps the empty sequence just written.
    if (pendingParameters.empty())
        return;

    // Overwrites the empty sequence written above on the control input with one holding every
    // queued message at frame 0.
    auto& port = atomPorts[*controlAtomPort];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, urids.mapFeatureData());
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (port.buffer.data()),
                               port.buffer.size() * sizeof (std::uint64_t));

    LV2_Atom_Forge_Frame sequenceFrame;
    // The forge functions return 0 when the buffer is full; once fits is false, the && skips every
    // later write.
    auto fits = lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0) != 0;

    for (const auto& [property, value] : pendingParameters)
    {
        LV2_Atom_Forge_Frame objectFrame;
        fits = fits && lv2_atom_forge_frame_time (&forge, 0) != 0;
        fits = fits && lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_PATCH__Set)) != 0;
        fits = fits && lv2_atom_forge_key (&forge, map (LV2_PATCH__property)) != 0;
        fits = fits && lv2_atom_forge_urid (&forge, property) != 0;
        fits = fits && lv2_atom_forge_key (&forge, map (LV2_PATCH__value)) != 0;
        fits = fits && lv2_atom_forge_float (&forge, value) != 0;

        // An object is closed only when all of its parts were written.
        if (fits)
            lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // The queue is not cleared on overflow, so the same messages stay pending.
    if (! fits)
        throw std::runtime_error ("the parameter messages do not fit the plug-in's control input");

    // Closing the sequence frame fixes its size; clearing the queue afterwards makes each change
    // go to the plug-in once.
    lv2_atom_forge_pop (&forge, &sequenceFrame);
    pendingParameters.clear();
}

// Every channel pointer must hold at least numFrames samples. An empty sideChainIn feeds silence
// to the side-chain; otherwise it must match the side-chain port count exactly.
void Lv2Host::process (std::span<const float* const> mainIn,
                       std::span<const float* const> sideChainIn,
                       std::span<float* const> out,
                       std::uint32_t numFrames)
{
    if (numFrames == 0 || numFrames > maxFrames)
        throw std::invalid_argument ("a block must have 1 to " + std::to_string (maxFrames) + " frames, not "
                                     + std::to_string (numFrames));

    if (mainIn.size() != mainInputs.size() || out.size() != mainOutputs.size()
        || ! (sideChainIn.empty() || sideChainIn.size() == sideChainInputs.size()))
        throw std::invalid_argument ("the block's channels do not match the plug-in's ports");

    for (std::size_t channel = 0; channel < mainInputs.size(); ++channel)
        std::copy_n (mainIn[channel], numFrames, mainInputs[channel].buffer.begin());

    for (std::size_t channel = 0; channel < sideChainInputs.size(); ++channel)
    {
        auto& buffer = sideChainInputs[channel].buffer;

        if (sideChainIn.empty())
            std::fill_n (buffer.begin(), numFrames, 0.0f);
        else
            std::copy_n (sideChainIn[channel], numFrames, buffer.begin());
    }

    for (auto& port : unmarkedInputs)
        std::fill_n (port.buffer.begin(), numFrames, 0.0f);

    // The control sequence must be ready before run, and announcements can only be read after it;
    // hasRun lets latencyFrames trust the latency port.
    writeControlSequence();
    lilv_instance_run (instance.get(), numFrames);
    hasRun = true;
    readAnnouncements();

    for (std::size_t channel = 0; channel < mainOutputs.size(); ++channel)
        std::copy_n (mainOutputs[channel].buffer.begin(), numFrames, out[channel]);
}

// Records each patch:Set with a float value whose property unmaps to a URI under this plug-in's
// prefix. The last value per identifier is kept in announced, and numAnnouncements counts them
// across all blocks.
void Lv2Host::readAnnouncements()
{
    const auto sequenceType = map (LV2_ATOM__Sequence);
    const auto objectType = map (LV2_ATOM__Object);
    const auto floatType = map (LV2_ATOM__Float);
    const auto setType = map (LV2_PATCH__Set);
    const auto propertyKey = map (LV2_PATCH__property);
    const auto valueKey = map (LV2_PATCH__value);
    const auto prefix = uri + ":";

    for (const auto& port : atomPorts)
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (port.buffer.data());

        // An output still typed Chunk, as writeControlSequence left it, means the plug-in wrote
        // nothing there.
        if (port.isInput || sequence->atom.type != sequenceType)
            continue;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != setType)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, propertyKey, &property, valueKey, &value, 0);

            // Only messages with both keys and a float value are used.
            if (property == nullptr || value == nullptr || value->type != floatType)
                continue;

            const auto* name = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);

            if (name != nullptr && std::string_view (name).starts_with (prefix))
            {
                const auto identifier = std::string (name).substr (prefix.size());
                // Later events in the same block overwrite earlier ones.
                announced[identifier] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
                ++numAnnouncements[identifier];
            }
        }
    }
}

// The enabled port is connected to controlValues, so the new value takes effect from the next run.
void Lv2Host::setHostEnabled (bool isEnabled)
{
    if (! enabledPort.has_value())
        throw std::runtime_error ("the plug-in " + uri + " has no lv2:enabled port");

    controlValues[*enabledPort] = isEnabled ? 1.0f : 0.0f;
}

// Returns each related preset's URI with its rdfs:label, or an empty label when the preset has
// none.
std::vector<std::pair<std::string, std::string>> Lv2Host::presets() const
{
    Vocabulary vocabulary (world.get());
    std::vector<std::pair<std::string, std::string>> result;
    auto* related = lilv_plugin_get_related (plugin, vocabulary (LV2_PRESETS__Preset));

    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // A preset's own file is read only on request, so it is loaded before its label is
        // queried.
        lilv_world_load_resource (world.get(), preset);
        const Node label { lilv_world_get (world.get(), preset, vocabulary (LILV_NS_RDFS "label"), nullptr) };
        result.emplace_back (lilv_node_as_uri (preset), label != nullptr ? lilv_node_as_string (label.get()) : "");
    }

    lilv_nodes_free (related);
    return result;
}

void Lv2Host::applyPreset (const std::string& presetUri)
{
    const Node preset { lilv_new_uri (world.get(), presetUri.c_str()) };
    lilv_world_load_resource (world.get(), preset.get());

    // lilv returns null when the world knows no preset by that URI.
    std::unique_ptr<LilvState, void (*) (LilvState*)> state { lilv_state_new_from_world (world.get(), urids.mapFeatureData(), preset.get()),
                                                               lilv_state_free };

    if (state == nullptr)
        throw std::runtime_error ("the bundle has no preset " + presetUri);

    // A preset's port values go to the control ports it names; this host keeps its own.
    lilv_state_restore (state.get(), instance.get(), nullptr, nullptr, 0, featureList.data());
}

// Gives nothing before the first run, because only the plug-in writes the latency port. A negative
// or NaN value also gives nothing; otherwise the value is rounded, e.g. 63.6 gives 64.
std::optional<std::uint32_t> Lv2Host::latencyFrames() const
{
    if (! latencyPort.has_value() || ! hasRun)
        return std::nullopt;

    const auto value = controlValues[*latencyPort];

    if (! (value >= 0.0f))
        return std::nullopt;

    return static_cast<std::uint32_t> (std::lround (value));
}
