/*
 * Keeps a hash copy of the store's names and handles, rebuilt in full only when a cheap check of
 * size and first key fails.
 */
#include "core/paste/store_index.hpp"

namespace vigilor {

namespace {

const std::string* first_key(const PilotMap& store) { return store.empty() ? nullptr : &store.begin()->first; }

}  // namespace

void StoreIndex::follow(const PilotMap& store) {
    if (by_name_.size() == store.size() && first_ == first_key(store)) return;
    by_name_.clear();
    by_name_.reserve(store.size());
    for (const auto& [name, pilot] : store) by_name_.emplace(name, pilot);
    first_ = first_key(store);
}

const PilotHandle* StoreIndex::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

void StoreIndex::add(const PilotMap& store, PilotMap::const_iterator entry) {
    by_name_.emplace(entry->first, entry->second);
    // The new entry may sort before the old first key; without this the next follow would rebuild
    // everything.
    first_ = first_key(store);
}

}  // namespace vigilor
