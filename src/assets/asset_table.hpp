#pragma once
// The front-end files compiled into the program, Brotli-compressed, and how a request of the web
// view is answered from them.
#include <array>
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

namespace orlune::assets {

// The entry with exactly this key, or null.
const EmbeddedAsset* find(std::string_view key);

// The entry's bytes, decompressed into a new buffer (nothing is cached).
std::string decompress(const EmbeddedAsset& asset);

struct Response {
    std::string body;
    std::string content_type;
};

// Answers a request of the web view for a path of the app origin (the path part of the URL, query
// and fragment removed, still percent-encoded): the file, or the entry page for a path that names
// no file. Empty only when the entry page itself is missing.
std::optional<Response> serve(std::string_view request_path);

// The steps of a request, each callable on its own:
// the requested file path: one trailing "/" dropped, percent-decoded, one leading "/" dropped,
// "index.html" when nothing is left ("/ivpt/" -> "ivpt", "/" -> "index.html");
std::string request_file_path(std::string_view request_path);
// the keys tried for it, in order: "/" + path, "/" + path + ".html", "/" + path + "/index.html",
// then the entry page "/index.html".
std::array<std::string, 4> candidate_keys(std::string_view file_path);

// The content type for a requested path and the bytes served for it.
std::string content_type(std::string_view request_path, std::string_view bytes);

}  // namespace orlune::assets
