/*
 * Converts between the desktop's logical pixels and the page's physical pixels, and builds the
 * JSON the page receives for points, sizes and monitors. It also decodes the page's tagged
 * position and size arguments. unit_and_value picks the variant, coordinate reads each field as a
 * finite number, and the result is then scaled or only rounded. Every result passes through
 * clamp_int, so it fits an int.
 */
#include "host/core/window_geometry.hpp"

#include <cmath>
#include <limits>

namespace orlune::host {
namespace {

// {"Physical": inner} or {"Logical": inner}: which one, and the inner object.
std::pair<bool, const Json*> unit_and_value(const Json& value, const char* what) {
    // Exactly one key is required, so an object with both variants or with neither is rejected as
    // the wrong type.
    if (!value.is_object() || value.size() != 1) json::invalid_type(value, std::string("enum ") + what);
    auto it = value.begin();
    if (it.key() == "Physical") return {true, &it.value()};
    if (it.key() == "Logical") return {false, &it.value()};
    throw DecodeError("unknown variant `" + json::cut_echo(it.key()) + "`, expected `Physical` or `Logical`");
}

double coordinate(const Json& object, const char* key, const char* struct_name) {
    if (!object.is_object()) json::invalid_type(object, std::string("struct ") + struct_name);
    const Json* found = json::member(object, key);
    if (!found) throw DecodeError(std::string("missing field `") + key + "`");
    const double v = decode<double>(*found);
    if (!std::isfinite(v)) json::invalid_value(*found, "a finite number");
    return v;
}

int clamp_int(double v) {
    // The bounds are a quarter of the int range. Larger values, including huge finite inputs, are
    // pinned to them before the cast, so the conversion never overflows.
    constexpr double lo = std::numeric_limits<int>::min() / 4;
    constexpr double hi = std::numeric_limits<int>::max() / 4;
    if (v < lo) return static_cast<int>(lo);
    if (v > hi) return static_cast<int>(hi);
    // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(v));
}

}  // namespace

int to_physical(int logical, double scale) { return clamp_int(logical * scale); }
// A zero or negative scale divides by 1 instead. For example, physical 150 at scale 1.5 gives
// logical 100, and to_physical(100, 1.5) gives 150 back.
int to_logical(double physical, double scale) { return clamp_int(physical / (scale > 0 ? scale : 1.0)); }

Json point_json(Point p) {
    Json j = Json::object();
    j["x"] = p.x;
    j["y"] = p.y;
    return j;
}

Json size_json(Size s) {
    Json j = Json::object();
    j["width"] = s.width;
    j["height"] = s.height;
    return j;
}

Json monitor_json(const MonitorInfo& m) {
    Json j = Json::object();
    // An empty name is sent as JSON null rather than as an empty string.
    j["name"] = m.name.empty() ? Json(nullptr) : Json(m.name);
    j["position"] = point_json({to_physical(m.position.x, m.scale), to_physical(m.position.y, m.scale)});
    j["size"] = size_json({to_physical(m.size.width, m.scale), to_physical(m.size.height, m.scale)});
    j["scaleFactor"] = m.scale;
    return j;
}

Point logical_position(const Json& value, double scale) {
    auto [physical, inner] = unit_and_value(value, "Position");
    const double x = coordinate(*inner, "x", physical ? "PhysicalPosition" : "LogicalPosition");
    const double y = coordinate(*inner, "y", physical ? "PhysicalPosition" : "LogicalPosition");
    // A physical {x:300, y:150} at scale 1.5 becomes logical (200, 100). A logical value is only
    // rounded and clamped.
    return physical ? Point{to_logical(x, scale), to_logical(y, scale)} : Point{clamp_int(x), clamp_int(y)};
}

Size logical_size(const Json& value, double scale) {
    auto [physical, inner] = unit_and_value(value, "Size");
    const char* name = physical ? "PhysicalSize" : "LogicalSize";
    const double w = coordinate(*inner, "width", name);
    const double h = coordinate(*inner, "height", name);
    // The sign checks run only after both fields were read, so a missing height is reported before
    // a negative width.
    if (w < 0) json::invalid_value((*inner)["width"], "a size of at least 0");
    if (h < 0) json::invalid_value((*inner)["height"], "a size of at least 0");
    return physical ? Size{to_logical(w, scale), to_logical(h, scale)} : Size{clamp_int(w), clamp_int(h)};
}

}  // namespace orlune::host
