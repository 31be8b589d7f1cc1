// libFuzzer target for one reader, chosen at compile time by ORLUNE_FUZZ_FORMAT:
// 0 csv, 1 xlsx, 2 xlsb, 3 ods, 4 xls (the input is the whole file), 5 ods content.xml and
// 6 xlsx worksheet XML (the input is that part, packed into a workbook here, so that the XML
// scanners see the mutations directly instead of through compressed data).
// Every input must end as a result or a readable failure, and a result's rows must agree with its
// list of columns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>

#include "import/json_writer.hpp"
#include "import/sheet.hpp"
#include "import/table_reader.hpp"
#include "import/workbook_sheets.hpp"

namespace {

using orlune::import::sheet::Format;

// A zip archive holding `parts` uncompressed.
std::string pack(std::initializer_list<std::pair<const char*, std::string_view>> parts) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    zip_source_keep(out);
    for (const auto& [name, content] : parts) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t i = zip_file_add(z, name, s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    zip_stat_t st;
    zip_source_stat(out, &st);
    std::string bytes(st.size, '\0');
    zip_source_open(out);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

// The rows and the columns list agree: every column is either read (under a key of the rows) or
// unread (its own slot after the keyed ones), each slot once; no list when every column is read
// under its own header in order.
void check_columns(const orlune::import::FileImportResult& f) {
    const auto& d = f.data;
    if (d.values.size() != d.size() * d.stride()) __builtin_trap();
    if (f.columns.empty()) {
        if (d.unread != 0 || d.keys != f.headers) __builtin_trap();
        return;
    }
    std::vector<char> seen(d.stride(), 0);
    std::size_t named = 0;
    for (const auto& c : f.columns) {
        if (c.slot >= d.stride() || seen[c.slot]++ || c.read != (c.slot < d.keys.size())) __builtin_trap();
        if (c.header >= 0 && (static_cast<std::size_t>(c.header) != named++ || (c.read && d.keys[c.slot] != f.headers[named - 1])))
            __builtin_trap();
    }
    if (named != f.headers.size()) __builtin_trap();
}

// The reply JSON of a read, when it succeeded.
void write(const orlune::import::TableRead& r) {
    if (const auto* f = std::get_if<orlune::import::FileImportResult>(&r)) {
        check_columns(*f);
        std::string out;
        orlune::import::append_json(out, *f);
    }
}

// Both commands' readings: every sheet as raw rows, and the first sheet as an import result.
void read_sheet(Format f, std::string_view bytes) {
    using namespace orlune::import;
    try {
        sheet::Workbook wb = sheet::read_format(f, bytes, sheet::Scope::All);
        (void)sheets_json(wb, "fuzz");
        write(table_from_workbook(std::move(wb), "fuzz"));
    } catch (const sheet::SheetError&) {
    } catch (const LimitError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
#if ORLUNE_FUZZ_FORMAT == 0
    write(orlune::import::table_from_csv(std::string(bytes), "fuzz.csv"));
    (void)orlune::import::csv_sheets_json(std::string(bytes), "fuzz.csv");
#elif ORLUNE_FUZZ_FORMAT == 5
    read_sheet(Format::Ods, pack({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", bytes}}));
#elif ORLUNE_FUZZ_FORMAT == 6
    static const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    static const std::string root = "<Relationships><Relationship Id=\"a\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    static const std::string book = "<workbook xmlns:r=\"" + rel + "\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>";
    static const std::string rels = "<Relationships><Relationship Id=\"s\" Type=\"" + rel +
                                    "/worksheet\" Target=\"s.xml\"/><Relationship Id=\"t\" Type=\"" + rel +
                                    "/sharedStrings\" Target=\"t.xml\"/></Relationships>";
    static const std::string strings = "<sst><si><t>donor</t></si><si><r><t>A</t></r><r><t>MT</t></r></si></sst>";
    read_sheet(Format::Xlsx, pack({{"_rels/.rels", root}, {"xl/workbook.xml", book}, {"xl/_rels/workbook.xml.rels", rels},
                                   {"xl/t.xml", strings}, {"xl/s.xml", bytes}}));
#else
    constexpr Format formats[] = {Format::Xlsx, Format::Xlsx, Format::Xlsb, Format::Ods, Format::Xls};
    read_sheet(formats[ORLUNE_FUZZ_FORMAT], bytes);
#endif
    return 0;
}
