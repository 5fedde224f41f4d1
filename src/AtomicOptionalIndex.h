#pragma once

#include <atomic>
#include <limits>
#include <optional>

/// An optional index that one thread may store while others load it, without a lock.
///
/// The engaged flag and the index travel together in one 64-bit atomic word: the largest
/// value of `unsigned long` is reserved for "none", so a reader never sees a flag without
/// its index. Loads and stores are sequentially consistent.
/// Pre: a stored index is below `noneMarker`; storing `noneMarker` itself reads back as none.
/// Real-time: lock-free, never allocates.
class AtomicOptionalIndex
{
public:
    using Index = unsigned long;

    static constexpr Index noneMarker = std::numeric_limits<Index>::max();
    static constexpr bool is_always_lock_free = std::atomic<Index>::is_always_lock_free;

    static_assert (sizeof (Index) == 8, "the reserved marker needs a 64-bit index");
    static_assert (is_always_lock_free);

    constexpr AtomicOptionalIndex() noexcept = default;
    AtomicOptionalIndex (const AtomicOptionalIndex&) = delete;
    AtomicOptionalIndex& operator= (const AtomicOptionalIndex&) = delete;

    [[nodiscard]] std::optional<Index> load() const noexcept
    {
        const auto raw = word.load();
        return raw == noneMarker ? std::nullopt : std::optional<Index> (raw);
    }

    void store (std::optional<Index> index) noexcept
    {
        word.store (index.value_or (noneMarker));
    }

private:
    std::atomic<Index> word { noneMarker };
};
