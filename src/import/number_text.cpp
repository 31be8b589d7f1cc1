#include "import/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace orlune::import {

void append_float(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string float_text(double x) {
    std::string out;
    append_float(out, x);
    return out;
}

}  // namespace orlune::import
