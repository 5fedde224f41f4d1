#pragma once

#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PixelProbe.h"
#include "PopupTestHost.h"
#include "Processor.h"
#include "UserInput.h"
#include "editor/Editor.h"
#include "editor/EditorContent.h"

#include <Palette.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

/// A processor and the editors it creates, as a host holds them: an editor never outlives its
/// processor.
class EditorFixture : public ::testing::Test
{
protected:
    /// A new editor from `Processor::createEditor`.
    [[nodiscard]] std::unique_ptr<Editor> createEditor()
    {
        auto* created = processor->createEditor();
        auto* editor = dynamic_cast<Editor*> (created);

        if (editor == nullptr)
        {
            delete created;
            throw std::logic_error ("createEditor did not build an Editor");
        }

        return std::unique_ptr<Editor> (editor);
    }

    /// The processor's "EDITOR" child; invalid while it has none.
    [[nodiscard]] juce::ValueTree editorState() const
    {
        return processor->parameters.state.getChildWithName (StateIds::editor);
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

/// Bounds equal within one pixel on every edge: JUCE's flex box truncates where it places items.
inline ::testing::AssertionResult boundsNear (juce::Rectangle<int> actual, juce::Rectangle<int> expected)
{
    if (std::abs (actual.getX() - expected.getX()) <= 1 && std::abs (actual.getY() - expected.getY()) <= 1
        && std::abs (actual.getRight() - expected.getRight()) <= 1 && std::abs (actual.getBottom() - expected.getBottom()) <= 1)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toString() << " is not within a pixel of " << expected.toString();
}

/// Runs the message loop until the screen shows the first tile's colour inside it, that is
/// until the editor, showing in a window at its design size, has been drawn (through OpenGL
/// when the context is attached).
inline bool waitUntilDrawn (Editor& editor)
{
    const auto insideFirstTile = editor.localPointToGlobal (juce::Point<int> (30, 420));

    return runMessageLoopUntil ([insideFirstTile] {
        const auto pixel = captureScreen ({ insideFirstTile.x, insideFirstTile.y, 1, 1 }).getPixelAt (0, 0);
        return colourDistance (pixel, Palette::tileBackgroundColour) <= 2;
    });
}

/// Runs the message loop until the spectral view of the editor, showing in a window at its
/// design size, shows the grey input curve of live audio.
inline bool waitUntilSpectraShow (Editor& editor)
{
    const auto plotArea = editor.getContent().getSpectralView().getScreenBounds().withTrimmedBottom (22);
    return runMessageLoopUntil ([plotArea] { return countPixelsNear (captureScreen (plotArea), plotArea.withZeroOrigin(), Palette::envelopeInputColour, 12) > 50; },
                                std::chrono::seconds (10));
}

/// Opens the selector's menu with a click and clicks the entry that reads `name`.
inline ::testing::AssertionResult pickPreset (Editor& editor, const juce::String& name)
{
    auto& content = editor.getContent();
    auto& selector = content.getPresetSelector();
    click (selector, selector.getLocalBounds().getCentre().toFloat());

    auto* menu = findOpenMenu (content);

    if (menu == nullptr)
        return ::testing::AssertionFailure() << "no menu opened over the content";

    for (auto* entry : entriesOf (*menu))
        if (auto* button = dynamic_cast<juce::Button*> (entry); button != nullptr && button->getButtonText() == name)
        {
            click (*button, button->getLocalBounds().getCentre().toFloat());
            dispatchPendingMessages();

            if (findOpenMenu (content) != nullptr)
                return ::testing::AssertionFailure() << "the menu stayed open";

            return ::testing::AssertionSuccess();
        }

    return ::testing::AssertionFailure() << "no entry reads " << name;
}
