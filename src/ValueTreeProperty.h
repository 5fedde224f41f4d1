#pragma once

#include "AtomicOptionalIndex.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

/// How a `ValueTreeProperty` caches its value for readers on other threads.
enum class ValueTreePropertyCachePolicy
{
    packedAtomic = 1, ///< an optional index packed with its engaged flag into one 64-bit atomic
    atomic = 2        ///< a lock-free `std::atomic<T>`
};

/// What a `ValueTreeProperty` does when its watched tree instance is assigned another tree.
enum class ValueTreePropertyRedirectPolicy
{
    refreshOnRedirect = 1 ///< re-read the property from the new tree
};

template <typename T>
inline constexpr auto defaultValueTreePropertyCachePolicy = ValueTreePropertyCachePolicy::atomic;

template <>
inline constexpr auto defaultValueTreePropertyCachePolicy<std::optional<unsigned long>> = ValueTreePropertyCachePolicy::packedAtomic;

/// Typed, cached access to one property of a `juce::ValueTree`.
///
/// The property watches the caller's very `juce::ValueTree` instance (not a copy), so
/// assigning another tree to that instance, as `juce::AudioProcessorValueTreeState::replaceState`
/// does, refreshes the cache. A property missing from the tree, or holding a void var, reads
/// as the default; the default is never written into the tree by the property itself.
///
/// Values in the tree: bool as a bool var, float as a double var, an optional index as a
/// 64-bit integer var (void when empty; a negative number read back becomes index 0).
/// The transform is applied by `set` only, never to values that arrive from the tree.
///
/// Threads: `get` from any thread (one sequentially consistent atomic load, lock-free).
/// Everything else (construction, destruction, `set`, `getPropertyAsValue`, the value
/// sources) on the thread that owns the watched tree: the message thread in this plug-in.
/// Listeners of the `juce::Value`s handed out are called later on the message thread; several
/// changes before the delivery give one call.
/// Lifetime: the watched `juce::ValueTree` object must outlive the property. A `juce::Value`
/// from `getPropertyAsValue` may outlive it: it then reads as void and ignores writes.
/// Real-time: `get` only. Writes allocate (`juce::var`, the tree's storage).
/// Instances: bool and float (cache policy `atomic`), std::optional<unsigned long>
/// (`packedAtomic`, index below `AtomicOptionalIndex::noneMarker`), all `refreshOnRedirect`.
template <typename T,
          ValueTreePropertyCachePolicy CachePolicy = defaultValueTreePropertyCachePolicy<T>,
          ValueTreePropertyRedirectPolicy RedirectPolicy = ValueTreePropertyRedirectPolicy::refreshOnRedirect>
class ValueTreeProperty : public juce::ValueTree::Listener
{
public:
    static_assert ((CachePolicy == ValueTreePropertyCachePolicy::packedAtomic) == std::is_same_v<T, std::optional<unsigned long>>,
                   "optional indices are cached packed, plain values in a std::atomic");

    /// The source behind the `juce::Value`s that `getPropertyAsValue` returns: reads the cache,
    /// writes through `set`. Detached (void, writes ignored) once its property is gone.
    class ValueSource : public juce::Value::ValueSource
    {
    public:
        explicit ValueSource (ValueTreeProperty& owner);
        ~ValueSource() override;

        juce::var getValue() const override;
        void setValue (const juce::var& newValue) override;

    private:
        juce::WeakReference<ValueTreeProperty> property;
    };

    /// Starts watching `treeToWatch` and reads the current value (or the default).
    /// `transformOnSet` is applied to every value passed to `set`.
    ValueTreeProperty (juce::ValueTree& treeToWatch,
                       const juce::Identifier& propertyId,
                       const T& defaultValue,
                       std::function<T (T)> transformOnSet = std::identity {});
    ~ValueTreeProperty() override;

    ValueTreeProperty (const ValueTreeProperty&) = delete;
    ValueTreeProperty& operator= (const ValueTreeProperty&) = delete;

    /// [any thread] The cached value.
    [[nodiscard]] T get() const noexcept;

    /// Applies the transform, stores the result in the cache, writes it to the tree (when the
    /// tree refers to an object; the tree's other listeners hear of it only when the stored
    /// value changes) and makes every bound `juce::Value` announce a change, also when the
    /// value did not change. Throws std::bad_function_call for an empty transform, before
    /// anything changes.
    ValueTreeProperty& set (T value);

    /// A `juce::Value` bound to this property; each call makes a new source.
    [[nodiscard]] juce::Value getPropertyAsValue();

    /// Re-reads the tree into the cache; when the value changed, notifies the bound Values.
    void updateFromTree();

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override;
    void valueTreeRedirected (juce::ValueTree& redirectedTree) override;

private:
    using Cache = std::conditional_t<CachePolicy == ValueTreePropertyCachePolicy::packedAtomic, AtomicOptionalIndex, std::atomic<T>>;
    static_assert (Cache::is_always_lock_free);

    void notifyValueSources();

    typename juce::WeakReference<ValueTreeProperty>::Master masterReference;
    friend class juce::WeakReference<ValueTreeProperty>;

    juce::ValueTree& tree;
    juce::Identifier identifier;
    juce::var defaultVar;
    std::function<T (T)> transform;
    Cache cache {};
    // Notified in registration order; holds plain pointers, each source removes itself.
    std::vector<ValueSource*> valueSources;
};

extern template class ValueTreeProperty<bool>;
extern template class ValueTreeProperty<float>;
extern template class ValueTreeProperty<std::optional<unsigned long>>;
