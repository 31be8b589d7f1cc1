/*
 * Keeps the page's event subscriptions as a map from event name to listener ids, drawn from one
 * counter shared by all events.
 */
#include "host/core/event_registry.hpp"

#include <algorithm>

namespace orlune::host {

std::uint64_t EventRegistry::listen(std::string_view event) {
    // Ids are never reused, even after clear(), because next_id_ is not reset.
    const std::uint64_t id = next_id_++;
    auto it = by_event_.find(event);
    if (it == by_event_.end()) it = by_event_.emplace(std::string(event), std::vector<std::uint64_t>{}).first;
    it->second.push_back(id);
    return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint64_t id) {
    auto it = by_event_.find(event);
    if (it == by_event_.end()) return;
    std::erase(it->second, id);
    // An event whose last listener goes is dropped from the map, which is the state empty()
    // checks.
    if (it->second.empty()) by_event_.erase(it);
}

std::vector<std::uint64_t> EventRegistry::listeners(std::string_view event) const {
    auto it = by_event_.find(event);
    // The listeners are returned as a copy.
    return it == by_event_.end() ? std::vector<std::uint64_t>{} : it->second;
}

bool EventRegistry::empty(std::string_view event) const { return !by_event_.contains(event); }

void EventRegistry::clear() { by_event_.clear(); }

}  // namespace orlune::host
