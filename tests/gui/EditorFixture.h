#pragma once

#include "MessageLoop.h"
#include "Processor.h"
#include "editor/Editor.h"
#include "editor/EditorContent.h"

#include <gtest/gtest.h>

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
