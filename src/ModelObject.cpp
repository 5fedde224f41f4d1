/*
 * Holds the tree and undo manager that each property copies when it is built.
 */
#include "ModelObject.h"

namespace halvex
{

ModelObject::ModelObject (juce::ValueTree modelTree, juce::UndoManager* undoManagerToUse)
    : tree (std::move (modelTree)),
      undoManager (undoManagerToUse)
{
}

ModelObject::~ModelObject() = default;

} // namespace halvex
