// Damaged and hostile workbooks: every one ends as a readable failure, within the memory limits.
#include <cstring>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "import/sheet.hpp"
#include "import/sheet_common.hpp"
#include "import/table_reader.hpp"
#include "import/text.hpp"
#include "import/workbook_sheets.hpp"
#include "import/xml_scan.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;
using sheet::Format;
using sheet::SheetError;

std::string display(const TableRead& r) {
    if (std::holds_alternative<FileImportResult>(r)) return "(read)";
    return std::get<ImportError>(r).display();
}

struct Deflated {
    std::string data;
    std::uint32_t crc;
};

// `real` zero bytes, deflated (raw) in one pass.
Deflated deflate_zeros(std::uint64_t real) {
    z_stream zs{};
    deflateInit2(&zs, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string chunk(1 << 20, '\0');
    std::vector<unsigned char> buf(1 << 16);
    Deflated out{{}, static_cast<std::uint32_t>(crc32(0, nullptr, 0))};
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t left = real;;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
        zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_in = static_cast<uInt>(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            zs.next_out = buf.data();
            zs.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&zs, flush);
            out.data.append(reinterpret_cast<char*>(buf.data()), buf.size() - zs.avail_out);
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (left == 0) break;
    }
    deflateEnd(&zs);
    out.crc = static_cast<std::uint32_t>(crc);
    return out;
}

// A zip with one deflated part whose headers claim `declared` bytes.
std::string zip_with(const std::string& name, const Deflated& part, std::uint32_t declared) {
    const std::string& out = part.data;
    const std::uint32_t crc = part.crc;
    auto le16 = [](std::string& s, unsigned v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); };
    auto le32 = [&](std::string& s, std::uint32_t v) { le16(s, v & 0xFFFF); le16(s, v >> 16); };
    std::string z;
    le32(z, 0x04034b50); le16(z, 20); le16(z, 0); le16(z, 8); le16(z, 0); le16(z, 0);
    le32(z, crc); le32(z, static_cast<std::uint32_t>(out.size())); le32(z, declared);
    le16(z, static_cast<unsigned>(name.size())); le16(z, 0); z += name; z += out;
    const std::uint32_t cd = static_cast<std::uint32_t>(z.size());
    le32(z, 0x02014b50); le16(z, 20); le16(z, 20); le16(z, 0); le16(z, 8); le16(z, 0); le16(z, 0);
    le32(z, crc); le32(z, static_cast<std::uint32_t>(out.size())); le32(z, declared);
    le16(z, static_cast<unsigned>(name.size())); le16(z, 0); le16(z, 0); le16(z, 0); le16(z, 0); le32(z, 0); le32(z, 0); z += name;
    const std::uint32_t cd_size = static_cast<std::uint32_t>(z.size()) - cd;
    le32(z, 0x06054b50); le16(z, 0); le16(z, 0); le16(z, 1); le16(z, 1); le32(z, cd_size); le32(z, cd); le16(z, 0);
    return z;
}

TEST(HostileInput, ZipBombIsRefusedBeforeInflating) {
    // 300 MiB of zeros in about a megabyte: the part is larger than any part may be.
    const Deflated zeros = deflate_zeros(300ull << 20);
    const std::string honest = write_file("bomb.ods", zip_with("content.xml", zeros, 300u << 20));
    EXPECT_EQ(display(read_one_table_file(honest)), "Excel解析失败: 读取工作表失败: " + part_too_large_text("content.xml"));
    // The same part claiming to be small: never more than the claimed size is inflated.
    const std::string liar = write_file("liar.ods", zip_with("content.xml", zeros, 1000));
    EXPECT_EQ(display(read_one_table_file(liar)).rfind("Excel解析失败: 无法打开文件: ", 0), 0u) << display(read_one_table_file(liar));
}

std::string ods_cell(const std::string& v) {
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"/>";
}

TEST(HostileInput, RepeatedRowsAndColumns) {
    const std::string header = "<table:table-row>" + ods_cell("1") + ods_cell("2") + "</table:table-row>";
    const std::string empty_million =
        "<table:table-row table:number-rows-repeated=\"4294967295\"><table:table-cell table:number-columns-repeated=\"4294967295\"/>"
        "</table:table-row>";
    // Empty repeats cost nothing, however many.
    const auto ok = read_one_table_file(write_file(
        "repeat-empty.ods", make_ods(header + "<table:table-row>" + ods_cell("3") + "</table:table-row>" + empty_million)));
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(ok)) << display(ok);
    EXPECT_EQ(std::get<FileImportResult>(ok).validation.total_rows, 2u);
    // A row of values repeated a million times is past the cell limit: refused before expanding.
    const std::string million = "<table:table-row table:number-rows-repeated=\"1000000\">" + ods_cell("1") + ods_cell("2") +
                                ods_cell("3") + ods_cell("4") + ods_cell("5") + "</table:table-row>";
    EXPECT_EQ(display(read_one_table_file(write_file("repeat-million.ods", make_ods(header + million)))),
              "Excel解析失败: 读取工作表失败: " + too_many_cells_text());
    // Values repeated across more columns than a sheet has.
    const std::string wide = "<table:table-row>" + std::string("<table:table-cell table:number-columns-repeated=\"100000\" "
                                                                "office:value-type=\"float\" office:value=\"1\"/>") +
                             "</table:table-row>";
    EXPECT_EQ(display(read_one_table_file(write_file("repeat-wide.ods", make_ods(wide)))).rfind("Excel解析失败: 读取工作表失败: ", 0), 0u);
}

// An '&' that no ';' closes stays as written, however many there are, and does not hide an
// entity that follows it.
TEST(HostileInput, EntitiesThatNeverCloseAreKeptAsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"a&b", "a&b"},
        {"&&amp;&", "&&&"},
        {"&amp", "&amp"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
        {"&#x41&amp;", "&#x41&"},
        {"&a b;&lt;", "&a b;<"},
        {"&nbsp;&#;&#x;", "&nbsp;&#;&#x;"},
        {"&#xD800;&#1114112;", "\xEF\xBF\xBD&#1114112;"},
        {"x\r\ny\rz&\r", "x\ny\nz&\n"},
        {std::string(100'000, '&') + "&#x4E2D;", std::string(100'000, '&') + "\xE4\xB8\xAD"},
    };
    for (const auto& [raw, decoded] : cases) {
        std::string appended;
        sheet::detail::append_decoded(appended, raw);
        EXPECT_EQ(appended, decoded) << raw.substr(0, 40);
        std::string in_place = raw;
        in_place.resize(static_cast<std::size_t>(sheet::detail::decode_to(in_place.data(), in_place) - in_place.data()));
        EXPECT_EQ(in_place, decoded) << raw.substr(0, 40);
    }
}

// Elements that make text in an OpenDocument cell count against the cell's 8 MiB as they come:
// a cell of exactly 8 MiB is read, one byte more is refused, whichever element makes that byte.
TEST(HostileInput, OdsTextElementsCountAgainstTheCellLimit) {
    const std::string spaces_8191k = [] {
        std::string s;
        for (int k = 0; k < 8191; ++k) s += "<text:s text:c=\"1024\"/>";
        return s;
    }();
    const auto times = [](const std::string& unit, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += unit;
        return s;
    };
    // Markup that makes `n` bytes (n <= 1025) of the cell's text.
    const std::pair<const char*, std::function<std::string(int)>> makers[] = {
        {"text", [](int n) { return std::string(static_cast<std::size_t>(n), 'x'); }},
        {"spaces", [](int n) { return "<text:s text:c=\"1024\"/>" + std::string(n > 1024 ? "<text:s/>" : ""); }},
        {"tabs", [&](int n) { return times("<text:tab/>", n); }},
        {"line breaks", [&](int n) { return times("<text:line-break/>", n); }},
        {"paragraphs", [&](int n) { return times("</text:p><text:p>", n); }},
    };
    const std::string header = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>donor</text:p></table:table-cell>"
                               "<table:table-cell office:value-type=\"string\"><text:p>note</text:p></table:table-cell></table:table-row>";
    for (const auto& [what, make] : makers) {
        for (const int n : {1024, 1025}) {
            const std::string row = "<table:table-row>" + ods_cell("1") + "<table:table-cell office:value-type=\"string\"><text:p>" +
                                    spaces_8191k + make(n) + "</text:p></table:table-cell></table:table-row>";
            const TableRead r = read_one_table_file(write_file("cell-limit.ods", make_ods(header + row)));
            if (n == 1024) {
                ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << what << ": " << display(r);
                EXPECT_EQ(std::get<FileImportResult>(r).data[0].find("note")->text().size(), 8u << 20) << what;
            } else {
                EXPECT_EQ(display(r), "Excel解析失败: 读取工作表失败: 有单元格的文本超过 8 MiB，请缩短该单元格的内容后再导入") << what;
            }
        }
    }
}

using xlsb::le32;
using xlsb::record;
using xlsb::wide;
std::string xlsb_text(std::uint32_t col, std::string_view text) { return record(0x06, le32(col) + le32(0) + wide(text)); }
std::string xlsb_shared(std::uint32_t col, std::uint32_t k) { return record(0x07, le32(col) + le32(0) + le32(k)); }

// An xlsb of one sheet: the header row "donor", "note", then the number 1 and the record `cell`
// (of column 1), with the shared strings `shared`.
std::string make_xlsb(const std::string& cell, const std::vector<std::string>& shared = {}) {
    std::string one(8, '\0');
    const double v = 1;
    std::memcpy(one.data(), &v, 8);
    const std::string sheet = record(0x00, le32(0)) + xlsb_text(0, "donor") + xlsb_text(1, "note") + record(0x00, le32(1)) +
                              record(0x05, le32(0) + le32(0) + one) + cell;
    std::string strings;
    for (const auto& s : shared) strings += record(0x13, std::string(1, '\0') + wide(s));
    return xlsb::package(sheet, strings);
}

// The header row "donor", "note" and a data row of the number 1 and `cell`, in xlsx.
std::string xlsx_note(const std::string& cell, const std::vector<std::string>& shared = {}) {
    return make_xlsx("<row r=\"1\">" + is("A1", "donor") + is("B1", "note") + "</row><row r=\"2\">" + num("A2", "1") + cell + "</row>", true,
                     shared);
}

// The same in ods.
std::string ods_note(const std::string& cell) {
    return make_ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>donor</text:p></table:table-cell>"
                         "<table:table-cell office:value-type=\"string\"><text:p>note</text:p></table:table-cell></table:table-row>"
                         "<table:table-row>" +
                         ods_cell("1") + cell + "</table:table-row>");
}

// One cell's text is read up to exactly its limit and refused one byte past it, in every format
// and by both commands, counted as the cell shows it: entities decoded, doubled quotes as one,
// ill-formed bytes as the U+FFFD that replaces each.
TEST(HostileInput, CellTextLimitHoldsInEveryFormatAndBothCommands) {
    const auto x = [](std::size_t n) { return std::string(n, 'x'); };
    struct Case {
        const char* what;
        const char* ext;
        std::function<std::string(std::size_t)> file;  // whose cell B2 shows a text of n bytes
        bool text_in_rows;                              // read_excel_files shows it as text
    };
    const Case cases[] = {
        {"csv field", "csv", [&](std::size_t n) { return "donor,note\n1," + x(n) + "\n"; }, true},
        {"csv field with a doubled quote", "csv", [&](std::size_t n) { return "donor,note\n1,\"" + x(n - 1) + "\"\"\"\n"; }, true},
        {"xlsx inline text with an entity", "xlsx", [&](std::size_t n) { return xlsx_note(is("B2", x(n - 1) + "&amp;")); }, true},
        {"xlsx formula text", "xlsx", [&](std::size_t n) { return xlsx_note("<c r=\"B2\" t=\"str\"><f>A2</f><v>" + x(n) + "</v></c>"); }, true},
        {"xlsx shared string", "xlsx", [&](std::size_t n) { return xlsx_note("<c r=\"B2\" t=\"s\"><v>0</v></c>", {x(n)}); }, true},
        {"xlsx shared string with an ill-formed byte", "xlsx",
         [&](std::size_t n) { return xlsx_note("<c r=\"B2\" t=\"s\"><v>0</v></c>", {"\xFF" + x(n - 3)}); }, true},
        {"xlsb text", "xlsb", [&](std::size_t n) { return make_xlsb(xlsb_text(1, x(n))); }, true},
        {"xlsb shared string", "xlsb", [&](std::size_t n) { return make_xlsb(xlsb_shared(1, 0), {x(n)}); }, true},
        {"ods paragraph with an ill-formed byte", "ods",
         [&](std::size_t n) { return ods_note("<table:table-cell office:value-type=\"string\"><text:p>\xFF" + x(n - 3) + "</text:p></table:table-cell>"); },
         true},
        {"ods string value", "ods",
         [&](std::size_t n) { return ods_note("<table:table-cell office:value-type=\"string\" office:string-value=\"" + x(n) + "\"/>"); }, true},
        {"ods date that is no date", "ods",
         [&](std::size_t n) { return ods_note("<table:table-cell office:value-type=\"date\" office:date-value=\"" + x(n) + "\"/>"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("cell-text.") + c.ext;
        for (const std::size_t n : {static_cast<std::size_t>(kMaxCellText), static_cast<std::size_t>(kMaxCellText) + 1}) {
            const std::string path = write_file(name, c.file(n));
            const TableRead table = read_one_table_file(path);
            const SheetsRead sheets = read_workbook_sheets(path);
            if (n == kMaxCellText) {
                ASSERT_TRUE(std::holds_alternative<FileImportResult>(table)) << display(table);
                EXPECT_EQ(std::get<FileImportResult>(table).data[0].find("note")->text().size(), c.text_in_rows ? n : 0);
                ASSERT_TRUE(sheets.ok) << sheets.text.substr(0, 200);
                EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1][1].get<std::string>().size(), n);
            } else {
                const std::string prefix = c.ext == std::string("csv") ? "读取CSV数据行失败: " : "读取工作表失败: ";
                EXPECT_EQ(display(table), "Excel解析失败: " + prefix + cell_text_too_large_text());
                EXPECT_EQ(sheets.text, "文件 " + name + " 无法读取: " + cell_text_too_large_text());
            }
        }
    }
}

// A shared string too long for a cell is refused only by a cell that shows it: a workbook may
// keep strings that no cell shows any more.
// A run of spaces is one element with its count, as LibreOffice writes it: read whole however
// long, and refused like any other text past the cell's limit, before the spaces are made.
TEST(HostileInput, OdsSpaceRunsAreReadWholeWithinTheCellLimit) {
    const auto spaces = [](const std::string& count) {
        return ods_note("<table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"" + count + "\"/>b</text:p></table:table-cell>");
    };
    const std::string path = write_file("space-run.ods", spaces("1499"));
    const TableRead table = read_one_table_file(path);
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(table)) << display(table);
    const std::string whole = "a" + std::string(1499, ' ') + "b";
    EXPECT_EQ(std::get<FileImportResult>(table).data[0].find("note")->text(), whole);
    const SheetsRead sheets = read_workbook_sheets(path);
    ASSERT_TRUE(sheets.ok);
    EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1][1].get<std::string>(), whole);

    // "a", the run and "b": exactly the cell's limit is read, one space more is refused.
    const TableRead full = read_one_table_file(write_file("space-run.ods", spaces(std::to_string(kMaxCellText - 2))));
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(full)) << display(full);
    EXPECT_EQ(std::get<FileImportResult>(full).data[0].find("note")->text().size(), kMaxCellText);
    for (const std::string& count : {std::to_string(kMaxCellText - 1), std::string("4294967296"), std::string("99999999999999999999999")}) {
        SCOPED_TRACE(count);
        const std::string huge = write_file("space-run.ods", spaces(count));
        EXPECT_EQ(display(read_one_table_file(huge)), "Excel解析失败: 读取工作表失败: " + cell_text_too_large_text());
        EXPECT_EQ(read_workbook_sheets(huge).text, "文件 space-run.ods 无法读取: " + cell_text_too_large_text());
    }
}

TEST(HostileInput, SharedStringTooLongForACellIsRefusedWhereItIsShown) {
    const std::vector<std::string> shared = {std::string(kMaxCellText + 1, 'x'), "short"};
    const std::pair<std::string, std::string> files[] = {
        {"unshown.xlsx", xlsx_note("<c r=\"B2\" t=\"s\"><v>1</v></c>", shared)},
        {"unshown.xlsb", make_xlsb(xlsb_shared(1, 1), shared)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = write_file(name, bytes);
        const TableRead table = read_one_table_file(path);
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(table)) << display(table);
        EXPECT_EQ(std::get<FileImportResult>(table).data[0].find("note")->text(), "short");
        const SheetsRead sheets = read_workbook_sheets(path);
        ASSERT_TRUE(sheets.ok) << sheets.text.substr(0, 200);
        EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1][1], "short");
    }
}

// Texts that grow as they are made (U+FFFD for each ill-formed byte, UTF-16 as UTF-8) are
// counted at their final size before they are made, and made exactly that long.
TEST(HostileInput, TextsThatGrowAreCountedAtTheirFinalSize) {
    for (const std::string s : {"plain", "a\xFF" "b", "\xE4\xB8", "\xF0\x9F\x98" "x", "\xC0\x80\xED\xA0\x80", "\xFF\xFF\xFF"}) {
        TextPool pool;
        const std::uint32_t k = pool.add_sanitized(s);
        EXPECT_EQ(pool[k], sanitize_utf8(s));
        EXPECT_EQ(pool.bytes(), sanitize_utf8(s).size());
    }
    TextPool full;
    full.hold(kMaxTextBytes - 10);
    EXPECT_THROW(full.add_sanitized("\xFF\xFF\xFF\xFF"), LimitError);  // 12 bytes once replaced
    EXPECT_EQ(full.size(), 0u);
    EXPECT_EQ(full[full.add_sanitized("\xFF\xFF\xFF")], "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

    // UTF-16LE: a character of each UTF-8 length (a pair for the last), a lone low and a lone high
    // surrogate; the same bytes as 8-bit text.
    const std::string wide("A\0" "\xE9\0" "\x2D\x4E" "\x3D\xD8\x00\xDE" "\x00\xDC" "\x3D\xD8" "A\0", 16);
    const auto* p = reinterpret_cast<const std::uint8_t*>(wide.data());
    EXPECT_EQ(sheet::detail::utf16(p, 8), "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD" "A");
    for (const bool is_wide : {true, false}) {
        const std::size_t chars = is_wide ? 8 : 16;
        TextPool pool;
        const std::uint32_t k = is_wide ? sheet::detail::pool_utf16(pool, p, chars) : pool.add(sheet::detail::utf16(p, chars, false));
        EXPECT_EQ(sheet::detail::utf16_size(p, chars, is_wide), sheet::detail::utf16(p, chars, is_wide).size());
        EXPECT_EQ(pool[k], sheet::detail::utf16(p, chars, is_wide));
    }
}

TEST(HostileInput, XlsSectorChainLoopIsDetected) {
    std::string bytes = read_bytes(fixture("ivpt.xls"));
    // The directory chain starts at sector 1; make that sector its own successor.
    const std::uint32_t self = 1;
    std::memcpy(bytes.data() + 512 + 4 * 1, &self, 4);
    EXPECT_EQ(display(read_one_table_file(write_file("loop.xls", bytes))), "Excel解析失败: 无法打开文件: 复合文档的扇区链已损坏；文件可能已损坏或扩展名与内容不符，请在电子表格程序中打开并另存为 xlsx 后再导入");
}

TEST(HostileInput, TruncatedAndDamagedWorkbooksFailCleanly) {
    const std::pair<const char*, Format> files[] = {{"ivpt.xlsx", Format::Xlsx}, {"ivpt.xlsb", Format::Xlsb}, {"ivpt.xls", Format::Xls},
                                                    {"ivpt.ods", Format::Ods},   {"odd.xls", Format::Xls}};
    for (const auto& [name, fmt] : files) {
        const std::string whole = read_bytes(fixture(name));
        std::size_t failures = 0;
        for (std::size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 97) {
            try {
                sheet::read_format(fmt, std::string_view(whole).substr(0, cut));
            } catch (const SheetError&) {
                ++failures;
            }
        }
        // Byte changes all over the file (the xls content is not compressed).
        for (std::size_t at = 0; at < whole.size(); at += 7) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            try {
                sheet::read_format(fmt, damaged);
            } catch (const SheetError&) {
                ++failures;
            }
        }
        EXPECT_GT(failures, 0u) << name;
    }
}

}  // namespace
}  // namespace orlune::import

namespace orlune::import {
namespace {
using namespace testing;

// Number literals beyond the largest double, as common writers emit them: not finite, so null,
// but the row still has content (as in CSV).
TEST(EverydayInput, NumbersBeyondTheLargestDoubleAreNull) {
    const std::string header = "<row r=\"1\">" + is("A1", "donor") + is("B1", "AMT") + "</row>";
    const std::string xlsx = write_file("huge.xlsx", make_xlsx(header + "<row r=\"2\">" + num("B2", "1.797693134862316e+308") + "</row>"));
    const std::string ods = write_file("huge.ods", make_ods("<table:table-row>" + ods_cell("1") + "</table:table-row><table:table-row>" +
                                                                 ods_cell("-1e999") + "</table:table-row>"));
    for (const std::string& path : {xlsx, ods}) {
        const TableRead r = read_one_table_file(path);
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << display(r);
        const auto& f = std::get<FileImportResult>(r);
        ASSERT_EQ(f.data.size(), 1u) << path;
        EXPECT_TRUE(f.data[0].value(f.data.keys.size() - 1).is_null()) << path;
    }
}

TEST(EverydayInput, CsvInGbkSaysHowToSaveAsUtf8) {
    // "批次,容器" and "受试" as GBK, in the header and in a data row.
    const std::string header = "\xC5\xFA\xB4\xCE,\xC8\xDD\xC6\xF7\n1,2\n";
    const std::string row = "a,b\n\xCA\xDC\xCA\xD4,2\n";
    const std::string in_header = display(table_from_csv(header, "gbk.csv"));
    EXPECT_EQ(in_header.rfind("Excel解析失败: 读取CSV表头失败: 第 1 行第 1 个字段不是 UTF-8 文本：文件不是 UTF-8 编码(看起来是 GBK 编码", 0), 0u)
        << in_header;
    EXPECT_NE(in_header.find("CSV UTF-8(逗号分隔)(*.csv)"), std::string::npos);
    const std::string in_row = display(table_from_csv(row, "gbk.csv"));
    EXPECT_EQ(in_row.rfind("Excel解析失败: 读取CSV数据行失败: 第 2 行第 1 个字段不是 UTF-8 文本：文件不是 UTF-8 编码(看起来是 GBK", 0), 0u) << in_row;
    // Bytes that are no GBK either: no guess.
    const std::string other = display(table_from_csv("a,b\n\xFF\xFF,2\n", "x.csv"));
    EXPECT_EQ(other.find("GBK"), std::string::npos) << other;
}

TEST(EverydayInput, OnlyRegularFilesAreRead) {
    const std::string fifo = (scratch_dir() / "pipe.csv").string();
    ::mkfifo(fifo.c_str(), 0600);
    EXPECT_EQ(display(read_one_table_file(fifo)), "文件读取失败: 这不是普通文件(可能是管道或设备)，无法读取；请选择保存在磁盘上的表格文件");
    // Never cut at the NUL (which would read ivpt.csv).
    EXPECT_EQ(display(read_one_table_file(fixture("ivpt.csv") + std::string(1, '\0') + ".xlsx")),
              "Excel解析失败: 无法打开文件: 文件路径中含有空字符，无法读取；请重新选择文件");
    EXPECT_EQ(display(read_one_table_file(scratch_dir().string() + "/")).rfind("Excel解析失败: 无法打开文件: 这是一个文件夹", 0), 0u);
}

}  // namespace
}  // namespace orlune::import
