// The embedded front-end files: every entry against its built file, the request resolver and the
// content types. Works with the real front-end build and with the one-page stand-in.
#include <brotli/encode.h>

#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "assets/asset_table.hpp"

namespace orlune::assets {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The file is read in binary, so the comparisons are byte for byte; a missing file gives an empty
// string.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The entry page is read once into a function-local static and reused by every comparison in the
// Serve test.
const std::string& entry_page() {
    static const std::string page = slurp(fs::path(ORLUNE_DIST_DIR) / "index.html");
    return page;
}

// The set of "/"-prefixed generic paths under the build directory must equal the set of embedded
// keys, so a file missing on either side fails. Each entry must also be its own find result,
// decompress to its recorded size and match its built file.
TEST(EmbeddedAssets, EveryBuiltFileIsEmbeddedAndDecompressesToItself) {
    const fs::path dist = ORLUNE_DIST_DIR;
    std::set<std::string> built;
    for (const auto& e : fs::recursive_directory_iterator(dist))
        if (e.is_regular_file()) built.insert("/" + fs::relative(e.path(), dist).generic_string());

    std::set<std::string> embedded;
    for (const EmbeddedAsset& a : embedded_assets()) {
        embedded.insert(std::string(a.key));
        EXPECT_EQ(find(a.key), &a);
        const std::string bytes = decompress(a);
        EXPECT_EQ(bytes.size(), a.size) << a.key;
        // substr(1) drops the key's leading slash; an absolute right-hand side would replace dist
        // instead of joining onto it.
        EXPECT_TRUE(bytes == slurp(dist / std::string(a.key.substr(1)))) << a.key;
    }
    EXPECT_EQ(embedded, built);
    EXPECT_TRUE(embedded.count("/index.html"));
    EXPECT_EQ(find("/missing"), nullptr);
    EXPECT_EQ(find("index.html"), nullptr);  // keys start with "/"
}

// The buffer gets 16 bytes over the encoder's bound. BrotliEncoderCompress writes the real length
// back through size, and resize trims to it.
std::string brotli(const std::string& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// decompress checks the output against the stored size: one byte short of the true size throws,
// and so does a stream cut in half. An empty input compressed with brotli still decompresses to an
// empty string when the size is 0.
TEST(EmbeddedAssets, DecompressesEmptyFilesAndRejectsDamagedOnes) {
    const std::string empty = brotli("");
    EXPECT_EQ(decompress(EmbeddedAsset{"/assets/empty.css", empty, 0}), "");
    const std::string text(5000, 'x');
    const std::string packed = brotli(text);
    EXPECT_EQ(decompress(EmbeddedAsset{"/a.txt", packed, text.size()}), text);
    EXPECT_THROW(decompress(EmbeddedAsset{"/a.txt", packed, text.size() - 1}), std::runtime_error);
    EXPECT_THROW(decompress(EmbeddedAsset{"/a.txt", packed.substr(0, packed.size() / 2), text.size()}),
                 std::runtime_error);
}

TEST(EmbeddedAssets, EachFileIsServedAsItsOwnBytes) {
    for (const EmbeddedAsset& a : embedded_assets()) {
        // Two serves of one key must give equal bodies in distinct buffers, so each call builds
        // its own body.
        const auto first = serve(a.key);
        const auto second = serve(a.key);
        ASSERT_TRUE(first && second) << a.key;
        EXPECT_TRUE(first->body == decompress(a)) << a.key;
        EXPECT_TRUE(first->body == second->body);
        EXPECT_NE(first->body.data(), second->body.data());
        // The served type must equal content_type of the slash-less key and the served bytes. For
        // the listed suffixes it must also be the fixed type shown, so font and spreadsheet
        // entries keep these types.
        EXPECT_EQ(first->content_type, content_type(a.key.substr(1), first->body));
        const std::pair<const char*, const char*> by_suffix[] = {
            {".js", "text/javascript"},
            {".css", "text/css"},
            {".html", "text/html"},
            {".svg", "image/svg+xml"},
            {".woff", "application/font-woff"},
            {".woff2", "application/font-woff"},
            {".ttf", "application/font-sfnt"},
            {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        };
        for (const auto& [suffix, type] : by_suffix) {
            if (a.key.ends_with(suffix)) {
                EXPECT_EQ(first->content_type, type) << a.key;
            }
        }
    }
}

// Leading slashes and one trailing slash are trimmed, and an empty result becomes index.html.
// Valid %XX pairs are decoded after trimming, so "/%2Findex.html" keeps its decoded leading slash.
// Malformed escapes such as "%zz", "%4" or a lone "%" stay as written.
TEST(RequestPath, DecodedAndTrimmed) {
    const struct {
        const char* request;
        const char* path;
    } cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"//", "index.html"},
        {"/index.html", "index.html"},
        {"/ivpt", "ivpt"},
        {"/ivpt/", "ivpt"},
        {"/assets/a%20b.js", "assets/a b.js"},
        {"/%E6%8A%A5.csv", "\xE6\x8A\xA5.csv"},
        {"/a%2Fb", "a/b"},
        {"/%2Findex.html", "/index.html"},
        {"/100%", "100%"},
        {"/%zz%4", "%zz%4"},
        {"/a/b//", "a/b/"},
    };
    for (const auto& c : cases) EXPECT_EQ(request_file_path(c.request), c.path) << c.request;
}

// The result always holds four keys: the path, the path plus .html, the path as a folder's
// index.html, and the entry page last. For index.html the first and last keys coincide.
TEST(RequestPath, KeysTriedInOrder) {
    EXPECT_EQ(candidate_keys("history"),
              (std::array<std::string, 4>{"/history", "/history.html", "/history/index.html", "/index.html"}));
    EXPECT_EQ(candidate_keys("index.html"),
              (std::array<std::string, 4>{"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}));
}

// When no candidate before the last one exists, the entry page answers. "/index.html/" trims to
// index.html, and "/%69ndex.html" decodes to the same name.
TEST(Serve, PathsThatNameNoFileGetTheEntryPage) {
    const struct {
        const char* request;
        const char* type;
    } cases[] = {
        {"", "text/html"},
        {"/", "text/html"},
        {"/index", "text/html"},
        {"/index.html/", "text/html"},
        {"/%69ndex.html", "text/html"},
        {"/ivpt", "text/html"},
        {"/history", "text/html"},
        {"/dashboard", "text/html"},
        {"/ivpt/result", "text/html"},
        // The type follows the requested path, not the file that answers it.
        {"/assets/missing-chunk.js", "text/javascript"},
        {"/missing.css", "text/css"},
        {"/missing.json", "application/json"},
        {"/missing.svg", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        const auto r = serve(c.request);
        ASSERT_TRUE(r) << c.request;
        EXPECT_TRUE(r->body == entry_page()) << c.request;
        EXPECT_EQ(r->content_type, c.type) << c.request;
    }
}

// Without a recognised signature, the type comes from the last extension, matched
// case-sensitively. "a.JS", unknown extensions and names without one get text/html. "dir.v2/file"
// shows that a dot in a folder name does not count, and "a.tar.css" uses only css.
TEST(ContentType, ByExtensionWhenTheBytesSayNothing) {
    const std::string text = "body { color: red }";
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"a.bin", "application/octet-stream"}, {"a.css", "text/css"},
        {"a.less", "text/css"},                {"a.sass", "text/css"},
        {"a.styl", "text/css"},                {"a.csv", "text/csv"},
        {"a.html", "text/html"},               {"a.ico", "image/vnd.microsoft.icon"},
        {"a.js", "text/javascript"},           {"a.mjs", "text/javascript"},
        {"a.json", "application/json"},        {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},                {"a.rtf", "application/rtf"},
        {"a.svg", "image/svg+xml"},            {"a.txt", "text/plain"},
        {"a.xyz", "text/html"},                {"ivpt", "text/html"},
        {"a.JS", "text/html"},                 {"dir.v2/file", "text/html"},
        {"a.tar.css", "text/css"},             {"index.html", "text/html"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type(c.path, text), c.type) << c.path;
    // An empty body has no signature, so the type falls back to the extension.
    EXPECT_EQ(content_type("empty.css", ""), "text/css");
    // Text never counts as a signature, whatever the path.
    EXPECT_EQ(content_type("x.js", "<!doctype html><html></html>"), "text/javascript");
    EXPECT_EQ(content_type("x.css", "<?xml version=\"1.0\"?>"), "text/css");
}

// Leading-byte signatures decide before the extension: a PNG named logo.css is image/png and a zip
// named a.js is application/zip. Zip containers are told apart further by entry names inside them,
// and a zip with none of those stays application/zip.
TEST(ContentType, LeadingBytesWin) {
    const std::string zip_xlsx = "PK\x03\x04"s + std::string(22, '\0') + "\x13\0\0\0"s + "[Content_Types].xml" +
                                 "....PK\x03\x04"s + std::string(22, '\0') + "\x0f\0\0\0"s + "xl/workbook.xml";
    const std::string zip_docx = "PK\x03\x04"s + std::string(22, '\0') + "\x11\0\0\0"s + "word/document.xml";
    const std::string ods = "PK\x03\x04"s + std::string(22, '\0') + "\x08\0\0\0"s +
                            "mimetypeapplication/vnd.oasis.opendocument.spreadsheetPK";
    const struct {
        const char* path;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"logo.css", "\x89PNG\r\n\x1a\n...."s, "image/png"},
        {"a.jpg", "\xff\xd8\xff\xe0 JFIF"s, "image/jpeg"},
        {"a", "GIF89a...."s, "image/gif"},
        {"a", "RIFF\0\0\0\0WEBPVP8 "s, "image/webp"},
        {"favicon.ico", "\0\0\x01\0\x01\0\x20\x20"s, "image/vnd.microsoft.icon"},
        {"KaTeX_Main-Regular.woff", "wOFF\0\x01\0\0"s, "application/font-woff"},
        {"KaTeX_Main-Regular.woff2", "wOF2\0\x01\0\0"s, "application/font-woff"},
        {"KaTeX_Main-Regular.ttf", "\0\x01\0\0\0\x0f\0\x80"s, "application/font-sfnt"},
        {"a.otf", "OTTO\0\x0a"s, "application/font-sfnt"},
        {"templates/ivpt-template.xlsx", zip_xlsx, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"r.docx", zip_docx, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"t.ods", ods, "application/vnd.oasis.opendocument.spreadsheet"},
        {"a.js", "PK\x03\x04"s + std::string(26, '\0'), "application/zip"},
        {"a.html", "%PDF-1.7\n"s, "application/pdf"},
        {"a.bin", "\x1f\x8b\x08\0"s, "application/gzip"},
        {"v.mp4", "\0\0\0\x20" "ftypisom\0\0\x02\0"s, "video/mp4"},
        {"a", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x84webm"s, "video/webm"},
        {"a", "RIFF\0\0\0\0WAVEfmt "s, "audio/x-wav"},
        {"a", "OggS\0\x02"s, "audio/ogg"},
        {"a", "ID3\x04\0"s, "audio/mpeg"},
        {"a.wasm", "\0asm\x01\0\0\0"s, "application/wasm"},
        // An SVG path goes straight to the extension.
        {"pic.svg", "\x89PNG\r\n\x1a\n...."s, "image/svg+xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace orlune::assets
