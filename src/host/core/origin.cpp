/*
 * Classifies addresses against the app origin and takes the path out of an address.
 */
#include "host/core/origin.hpp"

namespace orlune::host {

bool is_app_origin(std::string_view uri) {
    if (!uri.starts_with(kAppOrigin)) return false;
    if (uri.size() == kAppOrigin.size()) return true;
    const char next = uri[kAppOrigin.size()];
    return next == '/' || next == '?' || next == '#';
}

bool navigation_allowed(std::string_view uri) {
    return is_app_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

std::string_view request_path(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    // The scheme is not checked here, only the "://" separator.
    if (scheme_end == std::string_view::npos) return "/";
    std::string_view rest = uri.substr(scheme_end + 3);
    const auto path_start = rest.find_first_of("/?#");
    if (path_start == std::string_view::npos || rest[path_start] != '/') return "/";
    std::string_view path = rest.substr(path_start);
    const auto cut = path.find_first_of("?#");
    if (cut != std::string_view::npos) path = path.substr(0, cut);
    return path;
}

}  // namespace orlune::host
