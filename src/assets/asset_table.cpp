/*
 * Answers the web view's requests from the compressed assets compiled into the program. A request
 * path becomes a file path, then up to four candidate keys, each looked up in an index built once
 * over embedded_assets(). The first hit is Brotli-decompressed afresh and given a content type,
 * taken first from its leading bytes and otherwise from the path's extension. Binary signatures
 * win over the extension, except for paths ending in ".svg".
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace orlune::assets {
namespace {

bool starts_with_at(std::string_view bytes, std::size_t offset, std::string_view signature) {
    return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte XX; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Needs two more bytes after the "%": "%41" becomes "A" and the loop then skips both
        // digits, while "%zz" or a "%4" at the very end is copied byte by byte.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The kind of a zip archive from the names of its first entries: office documents keep their
// parts under "word/", "xl/" or "ppt/"; OpenDocument files start with a stored "mimetype" entry.
std::string zip_type(std::string_view bytes) {
    constexpr std::string_view kOdfMimetype = "mimetypeapplication/vnd.oasis.opendocument.";
    // Matches when the first entry's name, which starts right after the 30-byte local header, is
    // "mimetype" directly followed by the OpenDocument type; the returned type begins 8 bytes
    // later, at offset 38.
    if (starts_with_at(bytes, 30, kOdfMimetype)) {
        const std::string_view rest = bytes.substr(30 + 8);
        // The type runs up to the first byte outside lower-case letters, ".", "/" and "-", such as
        // the "P" of a following header: "...opendocument.text" then "PK" gives
        // "application/vnd.oasis.opendocument.text".
        const auto end = rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz./-", 0);
        return std::string(rest.substr(0, end == std::string_view::npos ? rest.size() : end));
    }
    if (starts_with_at(bytes, 30, "mimetypeapplication/epub+zip")) return "application/epub+zip";
    // Only the first 64 KiB are searched for local file headers, so an archive whose office parts
    // lie further in is reported as plain zip.
    const std::string_view window = bytes.substr(0, std::min<std::size_t>(bytes.size(), 64 * 1024));
    for (std::size_t at = window.find("PK\x03\x04"); at != std::string_view::npos;
         at = window.find("PK\x03\x04", at + 4)) {
        if (at + 30 > window.size()) break;
        // The name length is the little-endian 16-bit field at header offset 26, and the name
        // follows the 30-byte header; a name reaching past the window is cut at its end.
        const std::size_t name_len = static_cast<unsigned char>(window[at + 26]) |
                                     (static_cast<std::size_t>(static_cast<unsigned char>(window[at + 27])) << 8);
        const std::string_view name = window.substr(at + 30, std::min(name_len, window.size() - at - 30));
        if (name.starts_with("word/")) return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        if (name.starts_with("xl/")) return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        if (name.starts_with("ppt/"))
            return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    }
    return "application/zip";
}

// ISO base media files ("ftyp" box): the major brand names the kind.
std::string ftyp_type(std::string_view bytes) {
    // The major brand is the four bytes after "ftyp"; sniff calls this only when at least 12 bytes
    // are present. Any brand not listed falls to MP4 video.
    const std::string_view brand = bytes.substr(8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
    if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis") return "image/heic";
    if (brand == "mif1" || brand == "msf1") return "image/heif";
    if (brand == "qt  ") return "video/quicktime";
    if (brand == "M4A " || brand == "M4B ") return "audio/mp4";
    if (brand == "M4V " || brand == "M4VH" || brand == "M4VP") return "video/x-m4v";
    if (brand.starts_with("3g2")) return "video/3gpp2";
    if (brand.starts_with("3gp")) return "video/3gpp";
    return "video/mp4";
}

// The type that the leading bytes identify, or "" when they identify none. Only binary
// signatures: text files are told apart by their extension.
std::string sniff(std::string_view b) {
    // The order of the tests settles overlaps: the three RIFF kinds are told apart by the form
    // type at offset 8, and the first signature that matches wins.
    auto at0 = [&](std::string_view sig) { return starts_with_at(b, 0, sig); };
    using namespace std::string_view_literals;
    // Images
    if (at0("\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (at0("\xff\xd8\xff"sv)) return "image/jpeg";
    if (at0("GIF87a") || at0("GIF89a")) return "image/gif";
    if (at0("RIFF") && starts_with_at(b, 8, "WEBP")) return "image/webp";
    // Also requires the four bytes at offset 6 to be zero, so text that merely starts with "BM" is
    // not taken for a bitmap.
    if (at0("BM") && b.size() >= 14 && b.substr(6, 4) == "\0\0\0\0"sv) return "image/bmp";
    if (at0("\0\0\x01\0"sv) && b.size() >= 6 && b[4] != 0) return "image/vnd.microsoft.icon";
    if (at0("II*\0"sv) || at0("MM\0*"sv)) return "image/tiff";
    if (at0("8BPS")) return "image/vnd.adobe.photoshop";
    if (at0("\xff\x0a"sv) || at0("\0\0\0\x0cJXL \x0d\x0a\x87\x0a"sv)) return "image/jxl";
    if (starts_with_at(b, 4, "ftyp") && b.size() >= 12) return ftyp_type(b);
    // Fonts
    if (at0("wOFF") || at0("wOF2")) return "application/font-woff";
    if (at0("\0\x01\0\0\0"sv) || at0("OTTO")) return "application/font-sfnt";
    // Documents and archives
    if (at0("%PDF-")) return "application/pdf";
    if (at0("{\\rtf")) return "application/rtf";
    if (at0("PK\x03\x04"sv) || at0("PK\x05\x06"sv) || at0("PK\x07\x08"sv)) return zip_type(b);
    if (at0("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv)) return "application/x-ole-storage";
    if (at0("\x1f\x8b"sv)) return "application/gzip";
    if (at0("BZh")) return "application/x-bzip2";
    if (at0("7z\xbc\xaf\x27\x1c"sv)) return "application/x-7z-compressed";
    if (at0("Rar!\x1a\x07"sv)) return "application/vnd.rar";
    if (at0("\xfd" "7zXZ\0"sv)) return "application/x-xz";
    if (at0("\x28\xb5\x2f\xfd"sv)) return "application/zstd";
    if (starts_with_at(b, 257, "ustar")) return "application/x-tar";
    if (at0("\0asm"sv)) return "application/wasm";
    // Audio and video
    if (at0("\x1a\x45\xdf\xa3"sv))
        return b.substr(0, 64).find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
    if (at0("RIFF") && starts_with_at(b, 8, "AVI ")) return "video/x-msvideo";
    if (at0("RIFF") && starts_with_at(b, 8, "WAVE")) return "audio/x-wav";
    if (at0("FLV\x01"sv)) return "video/x-flv";
    if (at0("\0\0\x01\xba"sv) || at0("\0\0\x01\xb3"sv)) return "video/mpeg";
    if (at0("OggS")) return "audio/ogg";
    if (at0("fLaC")) return "audio/x-flac";
    if (at0("MThd")) return "audio/midi";
    if (at0("ID3") || at0("\xff\xfb"sv) || at0("\xff\xf3"sv) || at0("\xff\xf2"sv)) return "audio/mpeg";
    return "";
}

std::string type_by_extension(std::string_view path) {
    const auto dot = path.rfind('.');
    // Without a dot the whole path is compared as the extension, so "ivpt" reaches the final
    // "text/html"; "a/b.c/d" is compared as "c/d", since the last dot may lie in a directory name.
    const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    if (ext == "bin") return "application/octet-stream";
    if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
    if (ext == "csv") return "text/csv";
    if (ext == "html") return "text/html";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "json") return "application/json";
    if (ext == "jsonld") return "application/ld+json";
    if (ext == "mp4") return "video/mp4";
    if (ext == "rtf") return "application/rtf";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "txt") return "text/plain";
    // Unknown extensions are served as HTML, matching the entry page served for paths that name no
    // file.
    return "text/html";
}

}  // namespace

const EmbeddedAsset* find(std::string_view key) {
    // Built on the first call, under the thread-safe initialisation of function statics, and kept
    // for the life of the process. Its keys view the table's own strings, and emplace keeps the
    // first of two entries with the same key.
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, const EmbeddedAsset*>();
        for (const EmbeddedAsset& a : embedded_assets()) map->emplace(a.key, &a);
        return map;
    }();
    const auto it = index->find(key);
    return it == index->end() ? nullptr : it->second;
}

std::string decompress(const EmbeddedAsset& asset) {
    // The buffer is sized to the recorded size; decoded carries that capacity in and the produced
    // length out, and any result other than success or a different length makes the call throw.
    std::string out(asset.size, '\0');
    std::size_t decoded = asset.size;
    std::uint8_t empty = 0;
    // An empty asset still needs an output address for the decoder, so a local byte is passed in
    // place of the empty string's data.
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &decoded,
        asset.size == 0 ? &empty : reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
        throw std::runtime_error("embedded file " + std::string(asset.key) + " does not decompress");
    return out;
}

std::string request_file_path(std::string_view request_path) {
    // The trailing slash is dropped before decoding, so an encoded "%2F" at the end survives;
    // "/a%20b/" gives "a b".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";
    return path;
}

std::array<std::string, 4> candidate_keys(std::string_view file_path) {
    const std::string key = "/" + std::string(file_path);
    // The last key is the entry page, so any path falls back to it when the first three miss.
    return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::optional<Response> serve(std::string_view request_path) {
    const std::string path = request_file_path(request_path);
    for (const std::string& key : candidate_keys(path)) {
        if (const EmbeddedAsset* asset = find(key)) {
            Response response;
            response.body = decompress(*asset);
            // Typed by the requested path, not the key that matched: "ivpt" served from
            // "/ivpt.html" sniffs as nothing and, with no extension, gets "text/html".
            response.content_type = content_type(path, response.body);
            return response;
        }
    }
    return std::nullopt;
}

std::string content_type(std::string_view request_path, std::string_view bytes) {
    // SVG is text and sniff only knows binary signatures, so an SVG is typed by its extension
    // alone.
    if (!request_path.ends_with(".svg")) {
        std::string sniffed = sniff(bytes);
        if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
    }
    return type_by_extension(request_path);
}

}  // namespace orlune::assets
