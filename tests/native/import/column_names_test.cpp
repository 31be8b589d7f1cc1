// The naming of a table's columns, checked against the table of cases that the page's tests read
// too (data/column-names.json), so that the import's keys for columns without a header and the
// names every page shows agree.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/column_names.hpp"
#include "import/table_reader.hpp"
#include "import/text.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;
using nlohmann::json;

const json& table() {
    static const json t = json::parse(read_bytes(fixture("column-names.json")));
    return t;
}

std::vector<ColumnHead> heads_of(const json& columns, std::vector<std::string>& texts) {
    texts.clear();
    for (const auto& c : columns) texts.push_back(c[1].is_null() ? std::string() : c[1].get<std::string>());
    std::vector<ColumnHead> heads;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnHead h{columns[i][0].get<std::uint64_t>(), std::nullopt};
        if (!columns[i][1].is_null()) h.header = texts[i];
        heads.push_back(h);
    }
    return heads;
}

TEST(ColumnNames, SharedTableOfCases) {
    for (const auto& c : table()["cases"]) {
        SCOPED_TRACE(c["what"].get<std::string>());
        std::vector<std::string> texts;
        EXPECT_EQ(column_names(heads_of(c["columns"], texts)), c["names"].get<std::vector<std::string>>());
    }
}

std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The blank code points of the table are exactly those the import trims.
TEST(ColumnNames, BlankIsUnicodeWhiteSpace) {
    std::vector<bool> white(0x110000, false);
    for (const auto& r : table()["white_space"]["ranges"])
        for (std::uint32_t cp = r[0].get<std::uint32_t>(); cp <= r[1].get<std::uint32_t>(); ++cp) white[cp] = true;
    std::size_t differ = 0;
    for (std::uint32_t cp = 0; cp < 0x110000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string one = utf8(cp);
        if (is_blank(one) != white[cp]) {
            if (++differ <= 5) ADD_FAILURE() << "U+" << std::hex << cp;
        }
        if (white[cp]) {
            EXPECT_FALSE(is_blank(one + "x" + one));
        }
    }
    EXPECT_EQ(differ, 0u);
}

std::string sheet_column(std::uint64_t c) {
    std::string s;
    for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// A sheet whose header row holds the case's header texts: the import's key of each column without
// a header is its name, and the first column under a header is keyed by the header.
TEST(ColumnNames, SheetKeysOfUnheadedColumnsAreTheirNames) {
    for (const auto& c : table()["cases"]) {
        const auto& columns = c["columns"];
        bool consecutive = true;
        for (std::size_t i = 1; i < columns.size(); ++i) consecutive = consecutive && columns[i][0] == columns[i - 1][0].get<int>() + 1;
        bool any = false;
        for (const auto& col : columns) any = any || (!col[1].is_null() && !is_blank(col[1].get<std::string>()));
        if (!consecutive || !any) continue;  // a sheet's header row has no gaps, and gives a header
        SCOPED_TRACE(c["what"].get<std::string>());
        std::string header, data;
        for (const auto& col : columns) {
            const std::string ref = sheet_column(col[0].get<std::uint64_t>());
            if (!col[1].is_null() && !col[1].get<std::string>().empty()) header += is(ref + "1", col[1].get<std::string>());
            data += num(ref + "2", "1");
        }
        const TableRead r = read_one_table_file(write_file("names.xlsx", make_xlsx("<row r=\"1\">" + header + "</row><row r=\"2\">" + data + "</row>")));
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
        const json got = json::parse(json_of(std::get<FileImportResult>(r)));
        const auto names = c["names"].get<std::vector<std::string>>();
        std::vector<std::string> texts;
        const auto heads = heads_of(columns, texts);
        ASSERT_EQ(got.contains("columns") ? got["columns"].size() : got["headers"].size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const json key = got.contains("columns") ? got["columns"][i]["key"] : got["headers"][i];
            const bool given = heads[i].header && !is_blank(*heads[i].header);
            if (!given) {
                EXPECT_EQ(key, names[i]) << i;
            } else if (names[i] == texts[i]) {
                EXPECT_EQ(key, texts[i]) << i;
            } else {
                EXPECT_TRUE(key.is_null()) << i;  // a later column under a header: listed apart
            }
        }
    }
}

}  // namespace
}  // namespace orlune::import
