#pragma once
// The typed cells of the first sheet of a workbook, stored sparsely, and the readers of the four
// workbook formats. Every reader works on the file's bytes in memory and reports any fault as a
// SheetError with a readable text; limits keep hostile files from exhausting memory.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import::sheet {

enum class CellType : std::uint8_t { Empty, Integer, Float, Text, Boolean, DateTime, IsoDateTime, IsoDuration, Error };

struct Cell {
    CellType type = CellType::Empty;
    bool b = false;      // Boolean
    union {
        std::int64_t i = 0;  // Integer
        double f;            // Float; DateTime: the serial day number as stored
    };
    std::string s;       // Text, IsoDateTime, IsoDuration, Error ("#DIV/0!")
};

struct Entry {
    std::int32_t row = 0;
    std::int32_t col = 0;
    Cell cell;
};

// The first sheet: its stored cells in row-major order after finish().
struct Sheet {
    std::size_t sheet_count = 0;  // sheets in the workbook; 0 leaves the rest empty
    std::string name;
    bool date1904 = false;
    std::vector<Entry> cells;

    // Adds a stored cell (empty cells are no stored cells). Throws SheetError past the cell limit.
    void put(std::int64_t row, std::int64_t col, Cell cell);
    // Sorts the cells row-major; a later cell at the same position replaces an earlier one.
    void finish();
};

// Open: the file is not a workbook of the format or its workbook-level parts are damaged.
// Range: the workbook opened but the first sheet's cells cannot be read.
struct SheetError : std::runtime_error {
    enum class Stage { Open, Range };
    Stage stage;
    SheetError(Stage st, const std::string& what) : std::runtime_error(what), stage(st) {}
};
[[noreturn]] inline void open_error(const std::string& what) { throw SheetError(SheetError::Stage::Open, what); }
[[noreturn]] inline void range_error(const std::string& what) { throw SheetError(SheetError::Stage::Range, what); }

// Limits against hostile workbooks.
inline constexpr std::uint64_t kMaxFileBytes = 1ull << 30;        // whole file read into memory
inline constexpr std::uint64_t kMaxPartBytes = 256ull << 20;      // one decompressed part
inline constexpr std::uint64_t kMaxCells = 4'000'000;             // stored cells of the sheet
inline constexpr std::int64_t kMaxRows = 1'048'576;               // sheet rows (0-based index below)
inline constexpr std::int64_t kMaxCols = 16'384;                  // sheet columns

enum class Format { Xls, Xlsx, Xlsb, Ods };

// Each reader: the first sheet of a workbook given as bytes.
Sheet read_xls(std::string_view bytes);
Sheet read_xlsx(std::string_view bytes);
Sheet read_xlsb(std::string_view bytes);
Sheet read_ods(std::string_view bytes);
Sheet read_format(Format f, std::string_view bytes);

// The format fixed by the extension exactly as written ("xls", "xla", "xlsx", "xlsm", "xlam",
// "xlsb", "ods"), or none.
bool format_by_extension(std::string_view path, Format& out);

// Opens a workbook file: by its extension, else trying xls, xlsx, xlsb, ods in that order (none
// opens: "Cannot detect file format"). Throws SheetError.
Sheet open_workbook(const std::string& path);

// True when an Excel number format (built-in id or format code) shows a date or time.
bool is_date_format(int id, std::string_view code);

}  // namespace orlune::import::sheet
