#pragma once
// The page's event subscriptions: "plugin:event|listen" hands out an id per subscription; events
// go to every id listening to their name.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::host {

class EventRegistry {
public:
    std::uint64_t listen(std::string_view event);
    void unlisten(std::string_view event, std::uint64_t id);
    std::vector<std::uint64_t> listeners(std::string_view event) const;
    bool empty(std::string_view event) const;
    // A new page starts without subscriptions.
    void clear();

private:
    std::uint64_t next_id_ = 1;
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> by_event_;
};

}  // namespace orlune::host
