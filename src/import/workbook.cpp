// Choosing the workbook format of a file and opening it.
#include "import/file_bytes.hpp"
#include "import/sheet.hpp"

namespace orlune::import::sheet {

Sheet read_format(Format f, std::string_view bytes) {
    switch (f) {
        case Format::Xls: return read_xls(bytes);
        case Format::Xlsx: return read_xlsx(bytes);
        case Format::Xlsb: return read_xlsb(bytes);
        case Format::Ods: return read_ods(bytes);
    }
    open_error("unknown format");
}

bool format_by_extension(std::string_view path, Format& out) {
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = file.substr(dot + 1);
    if (ext == "xls" || ext == "xla") out = Format::Xls;
    else if (ext == "xlsx" || ext == "xlsm" || ext == "xlam") out = Format::Xlsx;
    else if (ext == "xlsb") out = Format::Xlsb;
    else if (ext == "ods") out = Format::Ods;
    else return false;
    return true;
}

Sheet open_workbook(const std::string& path) {
    std::string bytes, error;
    if (!read_file(path, bytes, error, kMaxFileBytes)) open_error(error);
    Format f;
    if (format_by_extension(path, f)) return read_format(f, bytes);
    for (Format candidate : {Format::Xls, Format::Xlsx, Format::Xlsb, Format::Ods}) {
        try {
            return read_format(candidate, bytes);
        } catch (const SheetError& e) {
            if (e.stage == SheetError::Stage::Range) throw;  // it opened: its sheet is broken
        }
    }
    open_error("Cannot detect file format");
}

}  // namespace orlune::import::sheet
