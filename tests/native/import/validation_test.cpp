/*
 * Checks the header and row rules of the import validation, and the texts that values get in its
 * messages. validate_headers compares the first five headers with donor, replicate, treat, AMT and
 * Jmax, ignoring case and surrounding spaces, including ideographic and no-break spaces. Extra
 * columns only add a hint and leave the header valid. validate_row applies one rule for each of
 * the first five headers and reports at most one finding per column. value_text writes numbers in
 * the form the messages show.
 */
#include <gtest/gtest.h>

#include "import/validation.hpp"

namespace orlune::import {
namespace {

TEST(HeaderCheck, MessagesInOrder) {
    struct Case {
        std::vector<std::string> headers;
        std::vector<std::uint64_t> columns;  // each header's place in the file; none: 1, 2, …
        bool valid;
        std::vector<std::string> messages;
    };
    // When positions are given, messages use them, and missing columns are counted on from the
    // last header's position: with headers at 3, 4, 5, the missing AMT is column 6 and Jmax column
    // 7. With headers at 1 and 3, treat is column 4.
    const Case cases[] = {
        {{"DONOR", " Replicate", "treat\u3000", "\u00a0amt", "JMAX"}, {}, true, {}},
        {{"donor", "replicate", "treat", "AMT", "Jmax", "X", "Y"}, {}, true, {"提示: 检测到 2 个额外列将被忽略: 第 6 列 'X', 第 7 列 'Y'"}},
        {{"donor", "replicate", "treat"},
         {},
         false,
         {"表头数量不足: 期望至少 5 列,实际 3 列", "缺少第 4 列: AMT", "缺少第 5 列: Jmax"}},
        {{"Donor ID", "replicate", "treatment", "AMT", "Jmax"},
         {},
         false,
         {"第 1 列表头错误: 期望 'donor',实际 'Donor ID'", "第 3 列表头错误: 期望 'treat',实际 'treatment'"}},
        {{}, {}, false, {"表头数量不足: 期望至少 5 列,实际 0 列", "缺少第 1 列: donor", "缺少第 2 列: replicate", "缺少第 3 列: treat",
                         "缺少第 4 列: AMT", "缺少第 5 列: Jmax"}},
        // Columns named as the file has them: a sheet table in C1:G1, a CSV header with an empty
        // second field, missing columns counted on from the last header's column.
        {{"donor", "replicate", "donor", "AMT", "Jmax"}, {3, 4, 5, 6, 7}, false, {"第 5 列表头错误: 期望 'treat',实际 'donor'"}},
        {{"donor", "replicate", "donor", "AMT", "Jmax"}, {1, 3, 4, 5, 6}, false, {"第 4 列表头错误: 期望 'treat',实际 'donor'"}},
        {{"donor", "replicate", "treat", "AMT", "Jmax", "Jmax", "x"}, {2, 3, 4, 5, 6, 8, 9}, true,
         {"提示: 检测到 2 个额外列将被忽略: 第 8 列 'Jmax', 第 9 列 'x'"}},
        {{"donor", "replicate", "treat"}, {3, 4, 5}, false, {"表头数量不足: 期望至少 5 列,实际 3 列", "缺少第 6 列: AMT", "缺少第 7 列: Jmax"}},
        {{"donor", "replicate"}, {1, 3}, false,
         {"表头数量不足: 期望至少 5 列,实际 2 列", "缺少第 4 列: treat", "缺少第 5 列: AMT", "缺少第 6 列: Jmax"}},
    };
    for (const auto& c : cases) {
        // An empty columns list selects the overload without positions, which numbers headers 1,
        // 2, and so on.
        const HeaderCheck got = c.columns.empty() ? validate_headers(c.headers) : validate_headers(c.headers, c.columns);
        EXPECT_EQ(got.header_valid, c.valid) << ::testing::PrintToString(c.headers);
        EXPECT_EQ(got.header_errors, c.messages);
    }
}

// A row with its own keys (a repeated key keeps its later value).
struct Row {
    std::vector<std::string> keys;
    std::vector<CellValue> values;
    void set(const std::string& key, CellValue v) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) {
                values[i] = v;
                return;
            }
        keys.push_back(key);
        values.push_back(v);
    }
    // The view points into both vectors, so it is valid only while the Row is alive and no key is
    // added.
    ImportRow view() const { return {keys.data(), values.data(), keys.size()}; }
};

Row row_of(const std::vector<std::pair<std::string, CellValue>>& entries) {
    Row row;
    for (const auto& [k, v] : entries) row.set(k, v);
    return row;
}

// The rule comes from the header text, here "treatment" and not "treat". A float with no fraction
// passes as donor, but 0 and 1.5 do not; replicate allows 0. A numeric string such as "1.5" is
// never parsed and is a type error.
TEST(RowCheck, FindingsPerColumnRule) {
    const std::vector<std::string> headers = {"donor", "replicate", "treatment", "AMT", "Jmax"};
    struct Case {
        const char* column;
        CellValue value;
        const char* type;  // nullptr: accepted
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {"AMT", CellValue::null(), "missing", "缺失值", ""},
        {"AMT", CellValue::of_float(-0.5), "invalid_value", "AMT必须是非负数", "-0.5"},
        {"AMT", CellValue::of_text("1.5"), "invalid_type", "AMT必须是数字", "1.5"},
        {"AMT", CellValue::of_float(0), nullptr, "", ""},
        {"Jmax", CellValue::of_bool(true), "invalid_type", "Jmax必须是数字", "true"},
        {"Jmax", CellValue::of_integer(-2), "invalid_value", "Jmax必须是非负数", "-2"},
        {"donor", CellValue::of_float(0), "invalid_value", "donor必须是正整数", "0.0"},
        {"donor", CellValue::of_float(1.5), "invalid_value", "donor必须是正整数", "1.5"},
        {"donor", CellValue::of_float(3), nullptr, "", ""},
        {"donor", CellValue::of_text("3"), "invalid_type", "donor必须是数字", "3"},
        {"replicate", CellValue::of_integer(0), nullptr, "", ""},
        {"replicate", CellValue::of_integer(-1), "invalid_value", "replicate必须是非负整数", "-1"},
        {"replicate", CellValue::of_float(-1.5), "invalid_value", "replicate必须是非负整数", "-1.5"},
        {"treatment", CellValue::of_text(" \u3000"), "invalid_value", "treatment不能为空", " \u3000"},
        {"treatment", CellValue::of_integer(1), "invalid_type", "treatment必须是文本", "1"},
        {"treatment", CellValue::of_text("T"), nullptr, "", ""},
    };
    for (const auto& c : cases) {
        // Every other column holds an accepted value.
        Row row = row_of({{"donor", CellValue::of_integer(1)},
                                {"replicate", CellValue::of_integer(1)},
                                {"treatment", CellValue::of_text("R")},
                                {"AMT", CellValue::of_float(1)},
                                {"Jmax", CellValue::of_float(1)}});
        row.set(c.column, c.value);
        // The row number 7 is passed in and only copied into each finding.
        const auto errors = validate_row(row.view(), 7, headers);
        SCOPED_TRACE(std::string(c.column) + " = " + value_text(c.value));
        if (!c.type) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].row, 7u);
        EXPECT_EQ(errors[0].column, c.column);
        EXPECT_EQ(to_text(errors[0].error_type), c.type);
        EXPECT_EQ(errors[0].message, c.message);
        EXPECT_EQ(errors[0].value, c.text);
    }
}

// "JMAX" still gets the Jmax rule, so its absent value is a Missing finding. " donor" with text
// and "treat" with a number give no finding, because with their untrimmed names neither gets a
// typed rule.
TEST(RowCheck, RuleFollowsUntrimmedHeaderAndOnlyFirstFiveColumns) {
    // "treat" and " donor" get only the missing-value check; the sixth column is not examined.
    const std::vector<std::string> headers = {" donor", "replicate", "treat", "amt", "JMAX", "extra"};
    const Row row = row_of({{" donor", CellValue::of_text("x")},
                                  {"replicate", CellValue::of_integer(1)},
                                  {"treat", CellValue::of_integer(5)},
                                  {"amt", CellValue::of_text("y")}});
    const auto errors = validate_row(row.view(), 2, headers);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "amt必须是数字");
    EXPECT_EQ(errors[1].column, "JMAX");
    EXPECT_EQ(errors[1].error_type, CellErrorType::Missing);

    const std::vector<std::string> four = {"donor", "replicate", "treat", "AMT"};
    // With only four headers there is no Jmax column to check, so the row gives no finding at all.
    EXPECT_TRUE(validate_row(row_of({{"donor", CellValue::of_integer(1)},
                                     {"replicate", CellValue::of_integer(1)},
                                     {"treat", CellValue::of_text("T")},
                                     {"AMT", CellValue::of_integer(1)}})
                                 .view(),
                             2, four)
                    .empty());
}

// Integral floats keep ".0" up to 1e15 and switch to an exponent from 1e16; 0.00001 stays decimal
// while 1e-7 uses an exponent. The sign of -0.0 is kept, null gives an empty text, and text is
// returned unchanged.
TEST(RowCheck, ValueTextsOfNumbers) {
    struct Case {
        CellValue value;
        const char* text;
    };
    const Case cases[] = {
        {CellValue::of_float(0), "0.0"},         {CellValue::of_float(-1.5), "-1.5"}, {CellValue::of_float(355.841819673402), "355.841819673402"},
        {CellValue::of_integer(-12), "-12"},     {CellValue::of_bool(false), "false"}, {CellValue::of_text(" x "), " x "},
        {CellValue::null(), ""},                 {CellValue::of_float(1e-7), "1e-7"},  {CellValue::of_float(-1e20), "-1e20"},
        {CellValue::of_float(1e16), "1e16"},     {CellValue::of_float(1e15), "1000000000000000.0"},
        {CellValue::of_float(0.00001), "0.00001"}, {CellValue::of_float(-0.0), "-0.0"}, {CellValue::of_float(1.5e-7), "1.5e-7"},
        {CellValue::of_float(1.7976931348623157e308), "1.7976931348623157e308"}, {CellValue::of_float(123456.789e3), "123456789.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_text(c.value), c.text);
}

}  // namespace
}  // namespace orlune::import
