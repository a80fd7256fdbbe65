#pragma once
// A hash index over the store's names, so that recognition finds known pilots without
// walking the ordered map (a 100,000-pilot map costs some 17 scattered string compares per
// name). The store only grows during a run; the index follows it by its size and its first
// entry, which stay put when the map itself is moved (say, with the board that owns it).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/records/pilot.hpp"

namespace vigilor {

class StoreIndex {
public:
    // Re-reads `store` unless it is the store indexed so far and has not grown behind the
    // index's back.
    void follow(const PilotMap& store);
    // The pilot filed under exactly `name`, or null.
    const PilotHandle* find(std::string_view name) const;
    // Records `entry`, just added to the followed `store`.
    void add(const PilotMap& store, PilotMap::const_iterator entry);
    size_t size() const { return by_name_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, PilotHandle, Hash, std::equal_to<>> by_name_;
    const std::string* first_ = nullptr;  // the followed store's first key
};

}  // namespace vigilor
