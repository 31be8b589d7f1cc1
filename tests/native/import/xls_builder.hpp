#pragma once
// Builds small Excel 97-2003 workbooks in memory for tests: BIFF8 records of one worksheet, with
// the workbook's shared strings, in an OLE2 compound file of 512-byte sectors.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlune::import::testing::xls {

inline std::string le16(std::uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline std::string f64(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);  // the tests run on little-endian machines
    return s;
}

inline std::string record(std::uint16_t id, const std::string& body) { return le16(id) + le16(static_cast<std::uint32_t>(body.size())) + body; }
// XLUnicodeString of ASCII characters, stored one byte per character.
inline std::string text(const std::string& ascii) { return le16(static_cast<std::uint32_t>(ascii.size())) + '\0' + ascii; }
inline std::string bof(std::uint16_t kind) { return record(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6)); }
// The start of a cell record: row, column (0-based) and the default cell style.
inline std::string at(int row, int col) { return le16(row) + le16(col) + le16(0); }

inline std::string number(int row, int col, double v) { return record(0x0203, at(row, col) + f64(v)); }
inline std::string label(int row, int col, const std::string& ascii) { return record(0x0204, at(row, col) + text(ascii)); }
inline std::string shared(int row, int col, std::uint32_t k) { return record(0x00FD, at(row, col) + le32(k)); }
// A formula whose cached result is given by the eight result bytes (`kind` in the first, 0xFFFF
// in the last two), followed by no flags and an empty expression.
inline std::string formula(int row, int col, std::uint8_t kind) {
    const std::string result = std::string(1, char(kind)) + std::string(5, '\0') + "\xFF\xFF";
    return record(0x0006, at(row, col) + result + le16(0) + le32(0) + le16(0));
}
// A formula with a text result, which follows in a STRING record.
inline std::string text_formula(int row, int col, const std::string& ascii) { return formula(row, col, 0) + record(0x0207, text(ascii)); }

// An OLE2 compound file holding `stream` as its Workbook stream, in regular sectors.
inline std::string compound_file(std::string stream) {
    constexpr std::uint32_t kSector = 512, kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    if (stream.size() < 4096) stream.resize(4096, '\0');  // past the mini-stream cutoff
    const std::uint32_t size = static_cast<std::uint32_t>(stream.size());
    const std::uint32_t sectors = (size + kSector - 1) / kSector;
    stream.resize(std::size_t{sectors} * kSector, '\0');
    // Sector 0: the allocation table; 1: the directory; 2 on: the stream.
    std::string fat = le32(kFatSector) + le32(kEnd);
    for (std::uint32_t k = 0; k < sectors; ++k) fat += le32(k + 1 < sectors ? 3 + k : kEnd);
    if (fat.size() > kSector) throw std::length_error("stream too large for one allocation sector");
    while (fat.size() < kSector) fat += le32(kFree);
    std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) +
                         std::string(6, '\0');
    header += le32(0) + le32(1) + le32(1) + le32(0) + le32(4096) + le32(kEnd) + le32(0) + le32(kEnd) + le32(0);
    header += le32(0);
    for (int k = 1; k < 109; ++k) header += le32(kFree);
    auto entry = [&](const std::string& ascii, std::uint8_t kind, std::uint32_t start, std::uint32_t bytes, std::uint32_t child) {
        std::string name;
        for (char c : ascii) name += {c, '\0'};
        name += std::string(2, '\0');
        const std::uint32_t name_size = static_cast<std::uint32_t>(name.size());
        name.resize(64, '\0');
        return name + le16(name_size) + char(kind) + char(1) + le32(kFree) + le32(kFree) + le32(child) + std::string(36, '\0') + le32(start) +
               le32(bytes) + le32(0);
    };
    std::string directory = entry("Root Entry", 5, kEnd, 0, 1) + entry("Workbook", 2, 2, size, kFree);
    directory.resize(kSector, '\0');
    return header + fat + directory + stream;
}

// A workbook of one worksheet "S" whose cell records are `cells`, with the shared strings `sst`.
inline std::string workbook(const std::string& cells, const std::vector<std::string>& sst) {
    std::string strings = le32(static_cast<std::uint32_t>(sst.size())) + le32(static_cast<std::uint32_t>(sst.size()));
    for (const auto& s : sst) strings += text(s);
    auto globals = [&](std::uint32_t sheet_at) {
        return bof(0x0005) + record(0x0085, le32(sheet_at) + char(0) + char(0) + char(1) + char(0) + "S") + record(0x00FC, strings) +
               record(0x000A, "");
    };
    const std::uint32_t sheet_at = static_cast<std::uint32_t>(globals(0).size());
    return compound_file(globals(sheet_at) + bof(0x0010) + cells + record(0x000A, ""));
}

}  // namespace orlune::import::testing::xls
