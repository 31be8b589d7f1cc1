#pragma once
// The application's own origin and which addresses the web view may show.
#include <string_view>

namespace orlune::host {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kStartUrl = "app://localhost/";

// True when the address belongs to app://localhost (not merely starts with that text).
bool is_app_origin(std::string_view uri);

// Navigations the web view may follow: the app origin, and the empty documents that frames are
// created with (they take their creator's origin). Everything else is vetoed.
bool navigation_allowed(std::string_view uri);

// The path part of an app-origin address, query and fragment removed ("/" when there is none).
std::string_view request_path(std::string_view uri);

}  // namespace orlune::host
