// What an LV2 host reads from the bundle's description, read the way hosts read it: through lilv.

#include "BundleUnderTest.h"
#include "RunCommand.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr auto isSideChainUri = LV2_CORE_PREFIX "isSideChain";

struct NodeDeleter
{
    void operator() (LilvNode* node) const noexcept { lilv_node_free (node); }
};

using Node = std::unique_ptr<LilvNode, NodeDeleter>;

std::string text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "";
}

class Lv2BundleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        const auto folder = std::filesystem::canonical (bundleUnderTest());
        const Node bundleUri { lilv_new_file_uri (world, nullptr, (folder.string() + "/").c_str()) };
        lilv_world_load_bundle (world, bundleUri.get());
    }

    static void TearDownTestSuite()
    {
        lilv_world_free (world);
        world = nullptr;
    }

    void SetUp() override
    {
        const auto* plugins = lilv_world_get_all_plugins (world);
        ASSERT_EQ (lilv_plugins_size (plugins), 1u) << "in " << bundleUnderTest();
        plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));

        // lilv reads the files a plug-in's description refers to only when first asked; queries
        // through the world (groups, their relations) need them read.
        ASSERT_GE (lilv_world_load_resource (world, lilv_plugin_get_uri (plugin)), 0);
    }

    [[nodiscard]] Node uri (const char* value) const { return Node { lilv_new_uri (world, value) }; }

    static LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
};

LilvWorld* Lv2BundleTest::world = nullptr;

TEST_F (Lv2BundleTest, PluginHasItsAbsoluteUriAndName)
{
    EXPECT_EQ (text (lilv_plugin_get_uri (plugin)), quoralPluginUri);

    const Node name { lilv_plugin_get_name (plugin) };
    EXPECT_EQ (text (name.get()), "QUORAL");
}

TEST_F (Lv2BundleTest, SideChainInputsAreMarkedAsSideChainOfTheMainInput)
{
    const auto inputPort = uri (LV2_CORE__InputPort);
    const auto audioPort = uri (LV2_CORE__AudioPort);
    const auto groupPredicate = uri (LV2_PORT_GROUPS__group);
    const auto namePredicate = uri (LV2_CORE__name);
    const auto isSideChain = uri (isSideChainUri);
    const auto sideChainOf = uri (LV2_PORT_GROUPS__sideChainOf);

    const Node mainGroup { lilv_world_get (world, lilv_plugin_get_uri (plugin), uri (LV2_PORT_GROUPS__mainInput).get(), nullptr) };
    ASSERT_NE (mainGroup, nullptr) << "the plug-in names no main input group";

    const Node mainGroupName { lilv_world_get (world, mainGroup.get(), namePredicate.get(), nullptr) };
    EXPECT_EQ (text (mainGroupName.get()), "Main");

    std::vector<std::string> mainPorts, sideChainPorts;
    Node sideChainGroup;

    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);

        if (! lilv_port_is_a (plugin, port, inputPort.get()) || ! lilv_port_is_a (plugin, port, audioPort.get()))
            continue;

        const auto symbol = text (lilv_port_get_symbol (plugin, port));
        const Node group { lilv_port_get (plugin, port, groupPredicate.get()) };
        ASSERT_NE (group, nullptr) << symbol << " belongs to no port group";

        if (lilv_port_has_property (plugin, port, isSideChain.get()))
        {
            sideChainPorts.push_back (symbol);
            EXPECT_FALSE (lilv_node_equals (group.get(), mainGroup.get())) << symbol << " is marked but in the main group";

            if (sideChainGroup == nullptr)
                sideChainGroup.reset (lilv_node_duplicate (group.get()));

            EXPECT_TRUE (lilv_node_equals (group.get(), sideChainGroup.get())) << symbol << " is in another side-chain group";
        }
        else
        {
            mainPorts.push_back (symbol);
            EXPECT_TRUE (lilv_node_equals (group.get(), mainGroup.get())) << symbol << " is neither main nor marked";
        }
    }

    EXPECT_EQ (mainPorts.size(), 2u);
    ASSERT_EQ (sideChainPorts.size(), 2u) << "the stereo side-chain's ports carry no lv2:isSideChain";

    const Node sideChainGroupName { lilv_world_get (world, sideChainGroup.get(), namePredicate.get(), nullptr) };
    EXPECT_EQ (text (sideChainGroupName.get()), "Sidechain");
    EXPECT_TRUE (lilv_world_ask (world, sideChainGroup.get(), sideChainOf.get(), mainGroup.get()))
        << "the side-chain group is not pg:sideChainOf the main input group";

    const Node mainGroupRelation { lilv_world_get (world, mainGroup.get(), sideChainOf.get(), nullptr) };
    EXPECT_EQ (mainGroupRelation, nullptr) << "the main input group is marked as a side-chain";
}

TEST_F (Lv2BundleTest, MakerDataAreWebAddressesNotFilePaths)
{
    const Node name { lilv_plugin_get_author_name (plugin) };
    const Node homepage { lilv_plugin_get_author_homepage (plugin) };
    const Node email { lilv_plugin_get_author_email (plugin) };

    EXPECT_EQ (text (name.get()), "halvex");
    EXPECT_EQ (text (homepage.get()), "https://quoral.example.org");
    EXPECT_EQ (text (email.get()), "mailto:quoral@example.org");
}

// Ardour and jalv make their window user-resizable unless the UI declares ui:noUserResize, and
// a GTK window that the user may resize never shrinks when the UI asks for a smaller size: the
// editor's corner grip made the window larger only. They ask in a world that has read the bundle
// and the plug-in's files but not the UI's own (ui.ttl), so this test reads the bundle into a world
// of its own in that way.
TEST_F (Lv2BundleTest, HostsReadThatTheUiSizesItsWindowItself)
{
    const std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> ownWorld { lilv_world_new(), &lilv_world_free };
    auto* hostWorld = ownWorld.get();
    const auto folder = std::filesystem::canonical (bundleUnderTest());
    const Node bundleUri { lilv_new_file_uri (hostWorld, nullptr, (folder.string() + "/").c_str()) };
    lilv_world_load_bundle (hostWorld, bundleUri.get());

    const auto* plugins = lilv_world_get_all_plugins (hostWorld);
    ASSERT_EQ (lilv_plugins_size (plugins), 1u);
    const std::unique_ptr<LilvUIs, decltype (&lilv_uis_free)> uis {
        lilv_plugin_get_uis (lilv_plugins_get (plugins, lilv_plugins_begin (plugins))), &lilv_uis_free
    };
    ASSERT_EQ (lilv_uis_size (uis.get()), 1u);
    const auto* ui = lilv_uis_get (uis.get(), lilv_uis_begin (uis.get()));

    const Node optionalFeature { lilv_new_uri (hostWorld, LV2_CORE__optionalFeature) };
    const Node noUserResize { lilv_new_uri (hostWorld, LV2_UI__noUserResize) };
    const Node fixedSize { lilv_new_uri (hostWorld, LV2_UI__fixedSize) };

    EXPECT_TRUE (lilv_world_ask (hostWorld, lilv_ui_get_uri (ui), optionalFeature.get(), noUserResize.get()))
        << "a host that reads the bundle as Ardour and jalv do lets the user resize the window";
    // ui:fixedSize would tell hosts that the UI never changes its size, which the grip does.
    EXPECT_FALSE (lilv_world_ask (hostWorld, lilv_ui_get_uri (ui), optionalFeature.get(), fixedSize.get()));
}

// A reader resolves a relative reference against the bundle's folder, so one that does not name a
// file of the bundle (an empty homepage `<>`, a bare e-mail address) becomes a path on the
// machine where the bundle happens to be.
TEST_F (Lv2BundleTest, RelativeReferencesNameOnlyFilesOfTheBundle)
{
    const std::regex reference ("<([^<>]*)>");
    const std::regex absolute ("^[A-Za-z][A-Za-z0-9+.-]*:.*");
    const auto folder = bundleUnderTest();
    auto numFiles = 0;

    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        if (entry.path().extension() != ".ttl")
            continue;

        ++numFiles;
        std::ifstream stream (entry.path());
        const std::string turtle { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };

        for (auto match = std::sregex_iterator (turtle.begin(), turtle.end(), reference); match != std::sregex_iterator(); ++match)
        {
            const auto iri = (*match)[1].str();

            if (std::regex_match (iri, absolute))
                continue;

            EXPECT_TRUE (! iri.empty() && std::filesystem::is_regular_file (folder / iri))
                << entry.path().filename() << " holds <" << iri << ">, which is not a file of the bundle";
        }
    }

    EXPECT_GE (numFiles, 2) << "no manifest.ttl and dsp.ttl in " << folder;
}

// Hosts offer a parameter's scale points as a menu and send the chosen point's value, in the
// parameter's own units, as they send any other value of it.
TEST_F (Lv2BundleTest, ScalePointsAreValuesOfTheirParametersOwnRange)
{
    using Points = std::vector<std::pair<float, std::string>>;

    const auto offOn = Points { { 0.0f, "Off" }, { 1.0f, "On" } };
    const std::vector<std::pair<std::string, Points>> expected {
        { "lowBandOnOff", offOn },
        { "highBandOnOff", offOn },
        { "soloBand", { { 0.0f, "None" }, { 1.0f, "Low Band Solo" }, { 2.0f, "High Band Solo" } } },
        { "bypass", offOn },
        { "carrierEnabled", offOn },
        { "carrierSource", { { 0.0f, "Noise" }, { 1.0f, "Sidechain" }, { 2.0f, "n/a" }, { 3.0f, "n/a" }, { 4.0f, "n/a" }, { 5.0f, "n/a" }, { 6.0f, "n/a" } } },
    };

    const auto scalePoint = uri (LV2_CORE__scalePoint);
    const auto value = uri (LILV_NS_RDF "value");
    const auto label = uri (LILV_NS_RDFS "label");
    const auto minimum = uri (LV2_CORE__minimum);
    const auto maximum = uri (LV2_CORE__maximum);
    std::vector<std::string> parametersWithPoints;

    const Node writable { lilv_new_uri (world, LV2_PATCH__writable) };
    auto* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.get(), nullptr);

    LILV_FOREACH (nodes, i, parameters)
    {
        const auto* parameter = lilv_nodes_get (parameters, i);
        const auto identifier = text (parameter).substr (std::string (quoralPluginUri).size() + 1);
        auto* points = lilv_world_find_nodes (world, parameter, scalePoint.get(), nullptr);

        if (lilv_nodes_size (points) > 0)
        {
            SCOPED_TRACE (identifier);
            parametersWithPoints.push_back (identifier);
            const Node lowest { lilv_world_get (world, parameter, minimum.get(), nullptr) };
            const Node highest { lilv_world_get (world, parameter, maximum.get(), nullptr) };
            Points found;

            LILV_FOREACH (nodes, j, points)
            {
                const auto* point = lilv_nodes_get (points, j);
                const Node pointValue { lilv_world_get (world, point, value.get(), nullptr) };
                const Node pointLabel { lilv_world_get (world, point, label.get(), nullptr) };
                found.emplace_back (lilv_node_as_float (pointValue.get()), text (pointLabel.get()));

                EXPECT_GE (found.back().first, lilv_node_as_float (lowest.get())) << found.back().second;
                EXPECT_LE (found.back().first, lilv_node_as_float (highest.get())) << found.back().second;
            }

            std::sort (found.begin(), found.end());
            const auto wanted = std::find_if (expected.begin(), expected.end(), [&identifier] (const auto& entry) { return entry.first == identifier; });

            if (wanted == expected.end())
                ADD_FAILURE() << "unexpected scale points";
            else
                EXPECT_EQ (found, wanted->second);
        }

        lilv_nodes_free (points);
    }

    lilv_nodes_free (parameters);
    EXPECT_EQ (parametersWithPoints.size(), expected.size());
}

// lv2_validate checks the description against the LV2 vocabularies. JUCE's generator writes a
// few statements that break them (the doap maintainer and release, ui:noUserResize as extension
// data and options:interface as a feature of the UI, the undefined and unlabelled :Program state
// property of its presets, port properties on parameters, which are not ports); those are known and
// harmless to hosts. Anything else, such as a mistake in the side-chain marking, fails.
TEST_F (Lv2BundleTest, ValidatorFindsOnlyTheKnownFaultsOfJuceDescriptions)
{
    if (! runCommand ("command -v lv2_validate").succeeded())
        GTEST_SKIP() << "lv2_validate is not installed (Debian packages lv2-dev and sordi)";

    const auto folder = bundleUnderTest().string();
    const auto validation = runCommand ("lv2_validate " + shellQuoted (folder + "/manifest.ttl") + " "
                                        + shellQuoted (folder + "/dsp.ttl") + " " + shellQuoted (folder + "/ui.ttl"));
    ASSERT_TRUE (validation.exitedNormally);

    // One line per error: its message, then the statement's subject, predicate and object.
    std::vector<std::string> errors;
    std::istringstream lines (validation.output);

    auto inErrorRecord = false;

    for (std::string line; std::getline (lines, line);)
    {
        const auto firstCharacter = line.find_first_not_of (' ');

        if (line.starts_with ("error: "))
            errors.push_back (line.substr (7));
        else if (firstCharacter == std::string::npos)
            continue;
        else if (inErrorRecord && firstCharacter > 0)
            errors.back() += " | " + line.substr (firstCharacter);

        inErrorRecord = line.starts_with ("error: ") || (inErrorRecord && firstCharacter > 0);
    }

    std::smatch found;
    const auto numReported = std::regex_search (validation.output, found, std::regex ("Found ([0-9]+) errors"))
                                 ? std::stoul (found[1].str()) : 0ul;
    ASSERT_TRUE (numReported > 0 || validation.exitCode == 0) << "lv2_validate failed:\n" << validation.output;
    ASSERT_EQ (errors.size(), numReported) << "the error records were not all read:\n" << validation.output;

    const auto pluginUri = std::regex_replace (std::string (quoralPluginUri), std::regex (R"([.])"), R"(\$&)");
    const auto lv2 = std::string (R"(http://lv2plug\.in/ns/)");
    const std::vector<std::regex> known {
        std::regex ("Subject not in domain <http://usefulinc\\.com/ns/doap#Project> \\| " + pluginUri
                    + " \\| http://usefulinc\\.com/ns/doap#(maintainer|release) \\| .*"),
        std::regex ("Object not in range <" + lv2 + "lv2core#ExtensionData> \\| " + pluginUri + ":UI \\| " + lv2
                    + "lv2core#extensionData \\| " + lv2 + "extensions/ui#noUserResize"),
        std::regex ("Object not in range <" + lv2 + "lv2core#Feature> \\| " + pluginUri + ":UI \\| " + lv2
                    + "lv2core#optionalFeature \\| " + lv2 + "ext/options#interface"),
        std::regex ("(Use of undefined property|Property <" + pluginUri + ":Program> has no label) \\| \\S+ \\| " + pluginUri
                    + ":Program \\| .*"),
        std::regex ("Subject not in domain <" + lv2 + "lv2core#Port> \\| " + pluginUri + ":[A-Za-z]+ \\| " + lv2
                    + "lv2core#portProperty \\| " + lv2 + "lv2core#(enumeration|toggled)"),
    };

    for (const auto& error : errors)
    {
        const auto isKnown = std::any_of (known.begin(), known.end(), [&error] (const auto& pattern) { return std::regex_match (error, pattern); });
        EXPECT_TRUE (isKnown) << "new lv2_validate error: " << error;
    }
}

} // namespace
