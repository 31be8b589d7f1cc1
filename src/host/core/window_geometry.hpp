#pragma once
// Window and monitor geometry as the page sees it. The desktop works in logical pixels; the page
// speaks physical pixels (logical times the scale factor) unless an argument says "Logical".
#include <string>

#include "app/json.hpp"

namespace orlune::host {

struct Point {
    int x = 0;
    int y = 0;
};
struct Size {
    int width = 0;
    int height = 0;
};

struct MonitorInfo {
    std::string name;  // empty: unnamed
    Point position;    // logical
    Size size;         // logical
    double scale = 1.0;
};

// {"name":..|null,"position":{"x","y"},"size":{"width","height"},"scaleFactor":..} in physical pixels.
Json monitor_json(const MonitorInfo& m);

Json point_json(Point p);
Json size_json(Size s);

int to_physical(int logical, double scale);
int to_logical(double physical, double scale);

// A position or size argument, {"Physical": {...}} or {"Logical": {...}}, turned into logical
// pixels. Throws DecodeError with the reason.
Point logical_position(const Json& value, double scale);
Size logical_size(const Json& value, double scale);

}  // namespace orlune::host
