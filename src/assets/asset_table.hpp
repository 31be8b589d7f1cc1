#pragma once
// The front-end files compiled into the program, Brotli-compressed, and how a request of the web
// view is answered from them.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlune::assets {

struct EmbeddedAsset {
    std::string_view key;     // "/index.html", "/assets/index-1a2b.js", "/templates/..."
    std::string_view brotli;  // the file, compressed
    std::size_t size;         // the file's size
};

// Every file of the front-end build (generated at build time).
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace orlune::assets
