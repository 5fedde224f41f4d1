/*
 * Converts between the two supported types and vars, and keeps each property's cached copy in step
 * with its tree property. Construction reads the tree's current value, then registers the property
 * as a listener on its own tree handle. `set` updates the cache and writes the tree; the
 * listener's call to `readFromTree` then reloads the cache, or falls back to the default when the
 * property is absent. The explicit instantiations at the end provide the code for the two types
 * that the header declares extern.
 */
#include "ModelProperty.h"

namespace
{

juce::var toVar (bool value)
{
    return value;
}

juce::var toVar (const std::optional<int>& value)
{
    return value.has_value() ? juce::var (*value) : juce::var();
}

template <typename T>
T fromVar (const juce::var& value);

template <>
bool fromVar<bool> (const juce::var& value)
{
    return static_cast<bool> (value);
}

template <>
std::optional<int> fromVar<std::optional<int>> (const juce::var& value)
{
    // Both void and undefined count as empty, matching `toVar`, which writes an empty optional as
    // a void var.
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    return static_cast<int> (value);
}

} // namespace

namespace halvex
{

template <typename T>
ModelProperty<T>::ModelProperty (ModelObject& owner, const juce::Identifier& propertyId, const T& defaultValueToUse)
    : ModelPropertySpec (owner, propertyId),
      defaultValue (defaultValueToUse),
      value (defaultValueToUse)
{
    readFromTree();
    tree.addListener (this);
}

template <typename T>
ModelProperty<T>::~ModelProperty()
{
    tree.removeListener (this);
}

template <typename T>
void ModelProperty<T>::set (const T& newValue, juce::UndoManager* undoManagerToUse)
{
    // Comparing with the cache first skips the tree write, and the listener calls it would cause,
    // when nothing changes.
    if (newValue == value)
        return;

    value = newValue;

    // Our own listener hears this write and reads back the value just stored.
    if (tree.isValid())
        tree.setProperty (identifier, toVar (newValue), undoManagerToUse != nullptr ? undoManagerToUse : undoManager);
}

template <typename T>
ModelProperty<T>& ModelProperty<T>::operator= (const T& newValue)
{
    set (newValue, nullptr);
    return *this;
}

template <typename T>
juce::Value ModelProperty<T>::getPropertyAsValue()
{
    return tree.getPropertyAsValue (identifier, undoManager, false);
}

template <typename T>
void ModelProperty<T>::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty)
{
    // Every property on the same tree hears each change, so only this identifier on this tree
    // reloads the cache.
    if (changedProperty == identifier && changedTree == tree)
        readFromTree();
}

template <typename T>
void ModelProperty<T>::readFromTree()
{
    value = tree.hasProperty (identifier) ? fromVar<T> (tree.getProperty (identifier)) : defaultValue;
}

template class ModelProperty<bool>;
template class ModelProperty<std::optional<int>>;

} // namespace halvex
