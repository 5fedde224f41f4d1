/*
 * Caches one ValueTree property in a lock-free atomic and keeps it in step both ways. Tree changes
 * and redirects re-read the property into the cache, while set writes into both the cache and the
 * tree. Each handed-out juce::Value is backed by a ValueSource that reads the cache and writes
 * through set. Sources register in the property's vector and are told of every change. A weak
 * reference lets a source outlive its property. The toVar and fromVar overloads convert between T
 * and juce::var.
 */
#include "ValueTreeProperty.h"

#include <algorithm>

namespace
{

juce::var toVar (bool value)
{
    return value;
}

juce::var toVar (float value)
{
    return static_cast<double> (value);
}

juce::var toVar (std::optional<unsigned long> index)
{
    if (! index.has_value())
        return {};

    return static_cast<juce::int64> (*index);
}

template <typename T>
T fromVar (const juce::var& value);

template <>
bool fromVar<bool> (const juce::var& value)
{
    return static_cast<bool> (value);
}

template <>
float fromVar<float> (const juce::var& value)
{
    return static_cast<float> (static_cast<double> (value));
}

template <>
std::optional<unsigned long> fromVar<std::optional<unsigned long>> (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    const auto index = static_cast<juce::int64> (value);
    return index < 0 ? 0UL : static_cast<unsigned long> (index);
}

} // namespace

//==============================================================================
template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
ValueTreeProperty<T, C, R>::ValueSource::ValueSource (ValueTreeProperty& owner)
    : property (&owner)
{
    // Registers so notifyValueSources reaches this source; the vector keeps raw pointers, so the
    // destructor must take this pointer out again.
    owner.valueSources.push_back (this);
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
ValueTreeProperty<T, C, R>::ValueSource::~ValueSource()
{
    // A null owner means the property and its vector are already gone, so there is nothing left to
    // erase.
    if (auto* owner = property.get())
    {
        auto& sources = owner->valueSources;
        sources.erase (std::remove (sources.begin(), sources.end(), this), sources.end());
    }
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
juce::var ValueTreeProperty<T, C, R>::ValueSource::getValue() const
{
    if (auto* owner = property.get())
        return toVar (owner->get());

    return {};
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
void ValueTreeProperty<T, C, R>::ValueSource::setValue (const juce::var& newValue)
{
    if (auto* owner = property.get())
        owner->set (fromVar<T> (newValue));
}

//==============================================================================
template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
ValueTreeProperty<T, C, R>::ValueTreeProperty (juce::ValueTree& treeToWatch,
                                               const juce::Identifier& propertyId,
                                               const T& defaultValue,
                                               std::function<T (T)> transformOnSet)
    : tree (treeToWatch),
      identifier (propertyId),
      defaultVar (toVar (defaultValue)),
      transform (std::move (transformOnSet))
{
    tree.addListener (this);
    // Fills the cache from the tree or the default; no source exists yet, so any notification this
    // sends reaches no one.
    updateFromTree();
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
ValueTreeProperty<T, C, R>::~ValueTreeProperty()
{
    tree.removeListener (this);
    // Clearing the master makes every outstanding ValueSource see a null owner from here on, so
    // they read void and drop writes.
    masterReference.clear();
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
T ValueTreeProperty<T, C, R>::get() const noexcept
{
    return cache.load();
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
ValueTreeProperty<T, C, R>& ValueTreeProperty<T, C, R>::set (T value)
{
    const auto transformed = transform (std::move (value));
    cache.store (transformed);

    if (tree.isValid())
        tree.setPropertyExcludingListener (this, identifier, toVar (transformed), nullptr);

    notifyValueSources();
    return *this;
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
juce::Value ValueTreeProperty<T, C, R>::getPropertyAsValue()
{
    return juce::Value (new ValueSource (*this));
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
void ValueTreeProperty<T, C, R>::updateFromTree()
{
    auto treeValue = tree.getProperty (identifier);

    if (treeValue.isVoid())
        treeValue = defaultVar;

    // Compared by the rule of the tree value's type, so a preset's text "1" matches a cached true.
    if (treeValue.equals (toVar (cache.load())))
        return;

    // For example, for float a cached 0.5 and a tree double 0.25 differ, so the cache becomes
    // 0.25f and the sources announce it; no transform runs.
    cache.store (fromVar<T> (treeValue));
    notifyValueSources();
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
void ValueTreeProperty<T, C, R>::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty)
{
    // Listeners also hear property changes of child trees; comparing the tree keeps a child's
    // property of the same name from being taken.
    if (changedTree == tree && changedProperty == identifier)
        updateFromTree();
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
void ValueTreeProperty<T, C, R>::valueTreeRedirected (juce::ValueTree& redirectedTree)
{
    if constexpr (R == ValueTreePropertyRedirectPolicy::refreshOnRedirect)
    {
        if (redirectedTree == tree)
            updateFromTree();
    }
}

template <typename T, ValueTreePropertyCachePolicy C, ValueTreePropertyRedirectPolicy R>
void ValueTreeProperty<T, C, R>::notifyValueSources()
{
    // With false the messages are only posted, so the listeners of the bound Values run later on
    // the message thread.
    for (auto* source : valueSources)
        source->sendChangeMessage (false);
}

template class ValueTreeProperty<bool>;
template class ValueTreeProperty<float>;
template class ValueTreeProperty<std::optional<unsigned long>>;
