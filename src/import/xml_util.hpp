#pragma once
// Namespace-prefix-blind access to pugixml nodes, and parsing a part in place.
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "import/sheet.hpp"

namespace orlune::import::sheet::detail {

inline std::string_view local_name(std::string_view s) {
    auto k = s.find(':');
    return k == std::string_view::npos ? s : s.substr(k + 1);
}
inline std::string_view lname(const pugi::xml_node& n) { return local_name(n.name()); }
inline pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (lname(c) == name) return c;
    return {};
}
inline std::string_view attr(const pugi::xml_node& n, std::string_view name) {
    for (auto a = n.first_attribute(); a; a = a.next_attribute())
        if (local_name(a.name()) == name) return a.value();
    return {};
}

// Parses `buf` in place (it must outlive `doc`). White-space-only text is kept.
inline void parse_xml(pugi::xml_document& doc, std::string& buf, const std::string& part, SheetError::Stage stage) {
    auto r = doc.load_buffer_inplace(buf.data(), buf.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r) throw SheetError(stage, part + ": XML error at offset " + std::to_string(r.offset) + ": " + r.description());
}

}  // namespace orlune::import::sheet::detail
