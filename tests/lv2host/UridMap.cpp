/*
 * URIs are numbered in the order they are first mapped, and `unmap` reads the deque back by index.
 */
#include "UridMap.h"

// Each C callback gets `this` as its handle and casts it back to reach the member functions.
UridMap::UridMap()
    : mapData { this, [] (LV2_URID_Map_Handle handle, const char* uri)
                { return static_cast<UridMap*> (handle)->map (uri); } },
      unmapData { this, [] (LV2_URID_Unmap_Handle handle, LV2_URID id)
                  { return static_cast<UridMap*> (handle)->unmap (id); } }
{
}

LV2_URID UridMap::map (const char* uri)
{
    const std::scoped_lock lock (mutex);

    if (const auto found = ids.find (uri); found != ids.end())
        return found->second;

    uris.emplace_back (uri);
    // The id is the deque's size after the append, so the first URI gets 1 and the second 2,
    // matching `uris[id - 1]` in `unmap`.
    const auto id = static_cast<LV2_URID> (uris.size());
    ids.emplace (uris.back(), id);
    return id;
}

const char* UridMap::unmap (LV2_URID id) const
{
    const std::scoped_lock lock (mutex);
    return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
}
