#pragma once
// Builds small zip packages in memory for tests: hand-written workbooks and hostile archives.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>

namespace orlune::import::testing {

inline std::string make_zip(const std::map<std::string, std::string>& parts) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open_from_source");
    zip_source_keep(out);
    for (const auto& [name, content] : parts) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        if (zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip_file_add");
    }
    if (zip_close(z) < 0) throw std::runtime_error("zip_close");
    std::string bytes;
    zip_stat_t st;
    zip_source_stat(out, &st);
    bytes.resize(st.size);
    zip_source_open(out);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// An Office Open XML workbook whose first sheet has `sheet_data` inside <sheetData>, with the
// shared strings part holding the <si> items `shared_items` (no part when there are none).
inline std::string make_xlsx_items(const std::string& sheet_data, const std::string& shared_items, bool with_sheet = true) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::map<std::string, std::string> parts = {
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheets>" +
                                (with_sheet ? std::string("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>") : std::string()) +
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
    };
    if (!shared_items.empty()) {
        std::string& rels = parts["xl/_rels/workbook.xml.rels"];
        rels.insert(rels.rfind("</Relationships>"),
                    "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>");
        parts["xl/sharedStrings.xml"] = "<sst xmlns=\"" + ns + "\">" + shared_items + "</sst>";
    }
    return make_zip(parts);
}

// The same with the shared strings `shared`, each a plain <si><t> item.
inline std::string make_xlsx(const std::string& sheet_data, bool with_sheet = true, const std::vector<std::string>& shared = {}) {
    std::string items;
    for (const auto& s : shared) items += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
    return make_xlsx_items(sheet_data, items, with_sheet);
}

// An inline-string cell.
inline std::string is(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text + "</t></is></c>";
}
inline std::string num(const std::string& ref, const std::string& v) { return "<c r=\"" + ref + "\"><v>" + v + "</v></c>"; }

// An OpenDocument spreadsheet of one table "S" holding the <table:table-row> markup `rows`.
inline std::string make_ods(const std::string& rows) {
    return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                     {"content.xml", "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\" xmlns:calcext=\"c\">"
                                     "<office:body><office:spreadsheet><table:table table:name=\"S\">" +
                                         rows + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

// Pieces of an Excel binary workbook (xlsb): records of a type and a size, both written as
// variable-length integers.
namespace xlsb {

inline std::string varint(std::uint64_t v) {
    std::string out;
    do {
        out += static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        v >>= 7;
    } while (v);
    return out;
}
inline std::string le32(std::uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)}; }
inline std::string record(std::uint32_t type, const std::string& body) { return varint(type) + varint(body.size()) + body; }
// A text of ASCII characters as UTF-16LE with its character count.
inline std::string wide(std::string_view ascii) {
    std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
    for (const char c : ascii) s += {c, '\0'};
    return s;
}

// A workbook of one sheet "S" whose sheet part holds the records `sheet`, with the shared strings
// part holding the records `strings`.
inline std::string package(const std::string& sheet, const std::string& strings) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return make_zip({{"_rels/.rels", "<Relationships><Relationship Id=\"a\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
                     {"xl/workbook.bin", record(0x9C, le32(0) + le32(1) + wide("s") + wide("S"))},
                     {"xl/_rels/workbook.bin.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + rel +
                                                        "/worksheet\" Target=\"s.bin\"/><Relationship Id=\"t\" Type=\"" + rel +
                                                        "/sharedStrings\" Target=\"t.bin\"/></Relationships>"},
                     {"xl/s.bin", sheet},
                     {"xl/t.bin", strings}});
}

}  // namespace xlsb

}  // namespace orlune::import::testing
