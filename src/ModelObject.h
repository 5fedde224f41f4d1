#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace halvex
{

/// Base of a model object: owns the value tree that its `ModelProperty` members view, and the
/// undo manager (may be null) that their writes use.
/// Threads: message thread only; no locks, no atomics.
class ModelObject
{
public:
    ModelObject (juce::ValueTree modelTree, juce::UndoManager* undoManagerToUse);
    virtual ~ModelObject();

    ModelObject (const ModelObject&) = delete;
    ModelObject& operator= (const ModelObject&) = delete;

    [[nodiscard]] juce::ValueTree getTree() const noexcept { return tree; }
    [[nodiscard]] juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

private:
    juce::ValueTree tree;
    juce::UndoManager* undoManager = nullptr;
};

} // namespace halvex
