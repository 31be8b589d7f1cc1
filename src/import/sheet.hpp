#pragma once
// The typed cells of a workbook's sheets, stored sparsely, and the readers of the four workbook
// formats. Every reader works on the file's bytes in memory and reports any fault as a SheetError
// with a readable Chinese text; limits keep hostile files from exhausting memory.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/limits.hpp"
#include "import/text_pool.hpp"

namespace orlune::import::sheet {

enum class CellType : std::uint8_t { Empty, Integer, Float, Text, Boolean, DateTime, IsoDateTime, IsoDuration, Error };

// One stored cell. Texts live in the workbook's pool; a cell holds the text's number.
struct Cell {
    CellType type = CellType::Empty;
    bool b = false;          // Boolean
    std::uint32_t text = 0;  // Text, IsoDateTime, IsoDuration, Error ("#DIV/0!"): number in the pool
    union {
        std::int64_t i = 0;  // Integer
        double f;            // Float; DateTime: the serial day number as stored
    };
};

struct Entry {
    std::int32_t row = 0;
    std::int32_t col = 0;
    Cell cell;
};

// One sheet: its stored cells in row-major order after finish().
struct Sheet {
    std::string name;
    std::vector<Entry> cells;
    std::uint64_t room = kMaxCells;  // cells this sheet may still store (shared limit of the workbook)

    // Adds a stored cell (empty cells are no stored cells). Throws SheetError past the cell limit.
    void put(std::int64_t row, std::int64_t col, Cell cell);
    // Room for `n` cells (within the room left), so that they are not copied as they grow.
    void reserve(std::size_t n);
    // Sorts the cells row-major; a later cell at the same position replaces an earlier one.
    void finish();
};

// Which sheets a reader reads: every reader lists all sheet names either way.
enum class Scope { First, All };

struct Workbook {
    std::vector<std::string> sheet_names;  // every sheet, in workbook order
    std::vector<Sheet> sheets;             // the sheets read: the first, or all, in the same order
    TextPool texts;
    bool date1904 = false;

    std::uint64_t cells_stored() const;
    // A new sheet to fill, with the room the workbook has left.
    Sheet& begin_sheet(std::string name);
    std::string_view text(const Cell& c) const { return texts[c.text]; }
};

// Open: the file is not a workbook of the format or its workbook-level parts are damaged.
// Range: the workbook opened but a sheet's cells cannot be read.
struct SheetError : std::runtime_error {
    enum class Stage { Open, Range };
    Stage stage;
    SheetError(Stage st, const std::string& what) : std::runtime_error(what), stage(st) {}
};
[[noreturn]] inline void open_error(const std::string& what) { throw SheetError(SheetError::Stage::Open, what); }
[[noreturn]] inline void range_error(const std::string& what) { throw SheetError(SheetError::Stage::Range, what); }

inline constexpr std::int64_t kMaxRows = 1'048'576;  // sheet rows (0-based index below)
inline constexpr std::int64_t kMaxCols = 16'384;     // sheet columns

enum class Format { Xls, Xlsx, Xlsb, Ods };

// Each reader: the sheets of a workbook given as bytes (the buffer is the reader's to use).
Workbook read_xls(std::string_view bytes, Scope scope);
Workbook read_xlsx(std::string_view bytes, Scope scope);
Workbook read_xlsb(std::string_view bytes, Scope scope);
Workbook read_ods(std::string_view bytes, Scope scope);
Workbook read_format(Format f, std::string_view bytes, Scope scope = Scope::First);

// The format fixed by the extension exactly as written ("xls", "xla", "xlsx", "xlsm", "xlam",
// "xlsb", "ods"), or none.
bool format_by_extension(std::string_view path, Format& out);

// Opens a workbook from its bytes: by the path's extension, else trying xls, xlsx, xlsb, ods in
// that order (none opens: the "cannot detect the format" text). Throws SheetError.
Workbook open_workbook(const std::string& path, std::string_view bytes, Scope scope);

// The text when no format fits the file.
std::string unknown_format_text();

// A reader's fault text with what to do about a damaged file (unless it already says what to do).
std::string with_remedy(const std::string& detail);

// True when an Excel number format (built-in id or format code) shows a date or time.
bool is_date_format(int id, std::string_view code);

}  // namespace orlune::import::sheet
