#pragma once
// The window icon compiled into the program: 32 x 32 pixels of RGBA, row by row from the top
// (config/icons/window-32x32.rgba).
#include <cstddef>
#include <cstdint>
#include <span>

namespace orlune::host {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
};

WindowIcon embedded_window_icon();

}  // namespace orlune::host
