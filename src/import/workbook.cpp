// Choosing the workbook format of a file and opening it.
#include "import/sheet.hpp"

namespace orlune::import::sheet {

// Each Format has its own reader. Leaving the switch reports the unknown-format text through
// open_error.
Workbook read_format(Format f, std::string_view bytes, Scope scope) {
    switch (f) {
        case Format::Xls: return read_xls(bytes, scope);
        case Format::Xlsx: return read_xlsx(bytes, scope);
        case Format::Xlsb: return read_xlsb(bytes, scope);
        case Format::Ods: return read_ods(bytes, scope);
    }
    open_error(unknown_format_text());
}

// The extension is the text after the last dot in the part after the last '/'. Matching is
// case-sensitive, so "Book.XLSX" and a leading-dot name like ".xls" give false.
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

std::string unknown_format_text() {
    return "无法识别文件格式: 文件不是 CSV、xlsx、xlsm、xlam、xlsb、xls、xla 或 ods 格式，或已损坏；请在电子表格程序中另存为 xlsx 或 CSV (UTF-8) 后再导入";
}

// A detail that already contains "请" carries its own advice and is returned unchanged.
std::string with_remedy(const std::string& detail) {
    if (detail.find("请") != std::string::npos) return detail;
    return detail + "；文件可能已损坏或扩展名与内容不符，请在电子表格程序中打开并另存为 xlsx 后再导入";
}

// A known extension chooses exactly one reader, and that reader's errors propagate. Otherwise the
// readers are tried in order, and only errors before the Range stage move on to the next one.
Workbook open_workbook(const std::string& path, std::string_view bytes, Scope scope) {
    Format f;
    if (format_by_extension(path, f)) return read_format(f, bytes, scope);
    for (Format candidate : {Format::Xls, Format::Xlsx, Format::Xlsb, Format::Ods}) {
        try {
            return read_format(candidate, bytes, scope);
        } catch (const SheetError& e) {
            if (e.stage == SheetError::Stage::Range) throw;  // it opened: its sheet is broken
        }
    }
    open_error(unknown_format_text());
}

}  // namespace orlune::import::sheet
