/*
 * Tests how `Model` reads and writes the settings file, using the fixture's `writeFile`, `readKey`
 * and `settingsFile`. Each test builds a `Model` with a null argument. The checks are that the
 * model's tree is filled from the file at once, and that changes made through the model reach the
 * file only after the message loop runs. They also check that unchanged or removed values, a
 * version 2 file and a model destroyed too early write nothing.
 */
#include "Model.h"
#include "SettingsFileFixture.h"
#include "TreeListenerProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Text = std::optional<juce::String>;
using Height = std::optional<int>;

// The names in the model's tree, which differ from the file's keys "showTooltips" and
// "defaultHeight".
const juce::Identifier tooltipWindowId { "tooltipWindow" };
const juce::Identifier heightId { "customDefaultEditorHeight" };

using ModelTest = SettingsFileFixture;

} // namespace

TEST_F (ModelTest, StartsFromTheSettings)
{
    struct Case
    {
        const char* description;
        std::vector<Entry> file;
        bool tooltips;
        Height height;
    };

    // The third case carries the second case's values under version 2, yet expects tooltips off
    // and no height, so none of that file's values are taken over.
    const Case cases[] = {
        { "no file", {}, true, std::nullopt },
        { "tooltips off, height 700", { { "QUORAL-settings-version", 1 }, { "showTooltips", 0 }, { "defaultHeight", 700 } }, false, 700 },
        { "later layout", { { "QUORAL-settings-version", 2 }, { "showTooltips", 1 }, { "defaultHeight", 700 } }, false, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Each case starts from no file, so a file written by an earlier case cannot leak into the
        // next.
        settingsFile().deleteFile();

        if (! c.file.empty())
            writeFile (c.file);

        const Model model (nullptr);
        const auto tree = model.getTree();

        EXPECT_TRUE (tree.hasType ("MODEL"));
        EXPECT_EQ (model.tooltipWindow.get(), c.tooltips);
        EXPECT_EQ (model.customDefaultEditorHeight.get(), c.height);

        // Only values that differ from the defaults are written into the new tree.
        EXPECT_EQ (tree.hasProperty (tooltipWindowId), c.tooltips);
        EXPECT_EQ (tree.hasProperty (heightId), c.height.has_value());

        if (c.height.has_value())
        {
            EXPECT_TRUE (tree[heightId].isInt());
            EXPECT_EQ (static_cast<int> (tree[heightId]), *c.height);
        }

        // Runs what this model posted before the next case deletes the file and builds another.
        dispatchPendingMessages();
    }
}

TEST_F (ModelTest, HeightChangesReachTheSettingsFileLater)
{
    Model model (nullptr);
    // Drains what construction posted, so the checks below see only the effects of the
    // assignments.
    dispatchPendingMessages();

    model.customDefaultEditorHeight = 650;
    EXPECT_TRUE (model.getTree()[heightId].isInt());
    EXPECT_EQ (static_cast<int> (model.getTree()[heightId]), 650);
    EXPECT_TRUE (model.settings.defaultHeight.getValue().isVoid()) << "the copy into the settings is asynchronous";

    // The file gains "650" only once messages run; `readKey` returns the stored text.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return readKey ("defaultHeight") == Text ("650"); }));
    EXPECT_EQ (static_cast<int> (model.settings.defaultHeight.getValue()), 650);

    model.customDefaultEditorHeight = std::nullopt;
    // Clearing the height keeps a void property in the tree, while the file loses the key, as the
    // next wait shows.
    EXPECT_TRUE (model.getTree().hasProperty (heightId)) << "an empty height stays in the tree as void";
    EXPECT_TRUE (model.getTree()[heightId].isVoid());
    EXPECT_EQ (model.customDefaultEditorHeight.get(), std::nullopt);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return readKey ("defaultHeight") == std::nullopt; }));
    EXPECT_TRUE (model.settings.defaultHeight.getValue().isVoid());
}

TEST_F (ModelTest, RemovedPropertyFallsBackToTheDefault)
{
    writeFile ({ { "QUORAL-settings-version", 1 }, { "defaultHeight", 700 } });
    Model model (nullptr);
    dispatchPendingMessages();
    ASSERT_EQ (model.customDefaultEditorHeight.get(), Height (700));

    auto tree = model.getTree();
    // Removing the property from the tree directly, not through the model, still reads back as no
    // height.
    tree.removeProperty (heightId, nullptr);

    EXPECT_EQ (model.customDefaultEditorHeight.get(), std::nullopt);
    EXPECT_FALSE (tree.hasProperty (heightId)) << "the default is not written back";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return readKey ("defaultHeight") == std::nullopt; }));
    EXPECT_TRUE (model.settings.defaultHeight.getValue().isVoid());
}

TEST_F (ModelTest, AssigningTheCurrentValueWritesNothing)
{
    Model model (nullptr);
    dispatchPendingMessages();
    ASSERT_TRUE (model.tooltipWindow.get());

    // Let the settings drift from the model, so that any copy would show.
    model.settings.showTooltips = false;
    dispatchPendingMessages();

    TreeListenerProbe probe (model.getTree());
    model.tooltipWindow = true;
    model.customDefaultEditorHeight = std::nullopt;
    // Two passes, so that work posted by the first pass also runs before the checks.
    dispatchPendingMessages();
    dispatchPendingMessages();

    // No tree listener call means that assigning equal values changed no property.
    EXPECT_EQ (probe.calls, 0);
    EXPECT_FALSE (static_cast<bool> (model.settings.showTooltips.getValue()));
}

TEST_F (ModelTest, WriteThroughAValueUpdatesAtOnceAndTheSettingsLater)
{
    Model model (nullptr);
    dispatchPendingMessages();
    ASSERT_EQ (readKey ("showTooltips"), Text ("1"));

    // A Value bound to the tree property: writing it changes the tree at once, and the settings
    // follow only through the message loop.
    auto tooltips = model.tooltipWindow.getPropertyAsValue();
    tooltips = false;

    EXPECT_FALSE (model.tooltipWindow.get());
    EXPECT_TRUE (static_cast<bool> (model.settings.showTooltips.getValue()));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return readKey ("showTooltips") == Text ("0"); }));
    EXPECT_FALSE (static_cast<bool> (model.settings.showTooltips.getValue()));
}

TEST_F (ModelTest, ADisabledSettingsFileIsNotChangedByTheModel)
{
    writeFile ({ { "QUORAL-settings-version", 2 } });
    // Kept to show that the model leaves the file's value as it was, whatever it is.
    const auto before = readKey ("showTooltips");

    Model model (nullptr);
    model.tooltipWindow = true;
    dispatchPendingMessages();
    dispatchPendingMessages();

    EXPECT_TRUE (model.tooltipWindow.get());
    EXPECT_EQ (readKey ("showTooltips"), before);
}

TEST_F (ModelTest, NoCopyReachesTheSettingsAfterTheModelIsGone)
{
    auto model = std::make_unique<Model> (nullptr);
    dispatchPendingMessages();

    model->customDefaultEditorHeight = 900;
    // Destroyed before any message runs, so the copy of 900 that was posted must never reach the
    // file.
    model.reset();
    dispatchPendingMessages();
    dispatchPendingMessages();

    EXPECT_EQ (readKey ("defaultHeight"), std::nullopt);
}
