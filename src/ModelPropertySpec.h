#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace halvex
{

class ModelObject;

/// The untyped part of a `ModelProperty`: which tree, which identifier, which undo manager.
/// The tree is a `juce::ValueTree` of its own that shares the owner's tree object, so that a
/// listener registered on it ends with the property.
class ModelPropertySpec
{
protected:
    ModelPropertySpec (const ModelObject& owner, const juce::Identifier& propertyId);
    ~ModelPropertySpec() = default;

    ModelPropertySpec (const ModelPropertySpec&) = delete;
    ModelPropertySpec& operator= (const ModelPropertySpec&) = delete;

    juce::ValueTree tree;
    juce::Identifier identifier;
    juce::UndoManager* undoManager = nullptr;
};

} // namespace halvex
