/*
 * Copies the owner's tree handle, undo manager and the identifier once, when constructed.
 */
#include "ModelPropertySpec.h"

#include "ModelObject.h"

namespace halvex
{

ModelPropertySpec::ModelPropertySpec (const ModelObject& owner, const juce::Identifier& propertyId)
    : tree (owner.getTree()),
      identifier (propertyId),
      undoManager (owner.getUndoManager())
{
}

} // namespace halvex
