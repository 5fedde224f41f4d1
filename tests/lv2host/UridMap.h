#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

/// The host's table of URIs and their integer ids, handed to a plug-in as the urid:map and
/// urid:unmap features. Ids start at 1 (0 means "no id") and never change while the table lives.
/// Ownership: the feature data point into this object, which can therefore be neither copied nor
/// moved; it must outlive every plug-in instance that received them.
/// Threads: a plug-in may call the features from any of its threads; a mutex guards the table.
/// Not real-time safe (the host is offline).
class UridMap
{
public:
    UridMap();

    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    /// The id of `uri`, added to the table when it is new.
    [[nodiscard]] LV2_URID map (const char* uri);

    /// The URI of `id`, or nullptr when the table has no such id. The text lives as long as the table.
    [[nodiscard]] const char* unmap (LV2_URID id) const;

    [[nodiscard]] LV2_URID_Map* mapFeatureData() noexcept { return &mapData; }
    [[nodiscard]] LV2_URID_Unmap* unmapFeatureData() noexcept { return &unmapData; }

private:
    mutable std::mutex mutex;
    std::deque<std::string> uris; // index id - 1; a deque keeps its elements in place as it grows
    std::unordered_map<std::string, LV2_URID> ids;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};
