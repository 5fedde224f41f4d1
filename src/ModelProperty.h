#pragma once

#include "ModelObject.h"
#include "ModelPropertySpec.h"

#include <optional>

namespace halvex
{

/// A typed property of a model object's tree that keeps a plain copy of its value.
///
/// The copy follows the tree: a write through `set`, through a `juce::Value` from
/// `getPropertyAsValue` or by other code updates it synchronously on the writing thread.
/// When the property is removed from the tree the copy falls back to the default, which is
/// not written back. In the tree: bool as a bool var; an optional int as an int var, void when
/// empty (a void or undefined var reads as empty).
/// Threads: message thread only (no locks, no atomics).
/// Lifetime: the owner outlives the property.
/// Instances: T = bool, std::optional<int>.
template <typename T>
class ModelProperty : public ModelPropertySpec,
                      public juce::ValueTree::Listener
{
public:
    ModelProperty (ModelObject& owner, const juce::Identifier& propertyId, const T& defaultValueToUse);
    ~ModelProperty() override;

    [[nodiscard]] const T& get() const noexcept { return value; }

    /// Stores and writes the value; does nothing when it equals the current one. A null undo
    /// manager means the property's own.
    virtual void set (const T& newValue, juce::UndoManager* undoManagerToUse);

    /// `set` with the property's own undo manager.
    virtual ModelProperty& operator= (const T& newValue);

    /// A `juce::Value` on the tree property that announces changes asynchronously.
    [[nodiscard]] juce::Value getPropertyAsValue();

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override;

private:
    void readFromTree();

    T defaultValue;
    T value;
};

extern template class ModelProperty<bool>;
extern template class ModelProperty<std::optional<int>>;

} // namespace halvex
