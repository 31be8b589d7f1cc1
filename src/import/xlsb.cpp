// Excel binary workbooks (xlsb): a zip package like xlsx whose parts are streams of BIFF12
// records (variable-length type and size) instead of XML.
#include <algorithm>

#include "import/sheet_common.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr auto kOpen = SheetError::Stage::Open;
constexpr auto kRange = SheetError::Stage::Range;

struct Rec {
    std::uint32_t type;
    const std::uint8_t* p;
    std::uint32_t n;
};

class Records {
public:
    Records(const std::string& s, std::string part, SheetError::Stage stage)
        : p_(reinterpret_cast<const std::uint8_t*>(s.data())), e_(p_ + s.size()), part_(std::move(part)), stage_(stage) {}
    bool next(Rec& r) {
        if (p_ == e_) return false;
        std::uint32_t t = 0, n = 0;
        if (!varint(t, 2) || !varint(n, 4) || n > static_cast<std::uint32_t>(e_ - p_)) fail(stage_, "部件 " + part_ + " 中的记录不完整");
        r = {t, p_, n};
        p_ += n;
        return true;
    }

private:
    bool varint(std::uint32_t& v, int max) {
        v = 0;
        for (int k = 0; k < max; ++k) {
            if (p_ >= e_) return false;
            const std::uint8_t b = *p_++;
            v |= std::uint32_t(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    const std::uint8_t* p_;
    const std::uint8_t* e_;
    std::string part_;
    SheetError::Stage stage_;
};

// Bounds-checked reading of one record's fields.
struct Rd {
    const std::uint8_t* p;
    std::uint32_t n;
    const char* what;
    SheetError::Stage stage;
    std::uint32_t o = 0;
    void need(std::uint32_t k) const {
        if (k > n - o) fail(stage, std::string("xlsb 记录过短: ") + what);
    }
    std::uint8_t u8() { need(1); return p[o++]; }
    std::uint16_t u16v() { need(2); auto v = u16(p + o); o += 2; return v; }
    std::uint32_t u32v() { need(4); auto v = u32(p + o); o += 4; return v; }
    double f64v() { need(8); auto v = f64(p + o); o += 8; return v; }
    // The characters of a text (XLWideString: count, then UTF-16LE).
    std::uint32_t chars() {
        const std::uint32_t cch = u32v();
        if (cch == 0xFFFFFFFFu) return 0;
        if (cch > (n - o) / 2) fail(stage, std::string("xlsb 记录中的文本有误: ") + what);
        return cch;
    }
    // A text the workbook keeps (sheet names, relationship ids, number formats): its UTF-8 form
    // can be half as long again as its bytes, so it is counted before it is made.
    std::string wstr(TextPool& pool) {
        const std::uint32_t cch = chars();
        pool.hold(utf16_size(p + o, cch));
        auto s = utf16(p + o, cch);
        o += 2 * cch;
        return s;
    }
    // The cell of a text, made in the pool; an empty cell for a text of no characters.
    Cell text(TextPool& pool) {
        const std::uint32_t cch = chars();
        if (cch == 0) return {};
        const std::uint32_t k = pool_utf16(pool, p + o, cch);
        o += 2 * cch;
        return text_cell(CellType::Text, k);
    }
    // A shared string, made in the pool; kTooLongText (nothing made) when it is longer than a
    // cell's text may be, kNoText when it has no characters.
    std::uint32_t shared_text(TextPool& pool) {
        const std::uint32_t cch = chars();
        if (cch == 0) return kNoText;
        const std::size_t size = utf16_size(p + o, cch);
        const std::uint32_t k = size > kMaxCellText ? kTooLongText : pool.make(size, [&](char* out) { utf16_to(out, p + o, cch); });
        o += 2 * cch;
        return k;
    }
};

// Reads the cell records of one worksheet part.
void read_sheet(const std::string& sbuf, const std::string& part, const std::vector<std::uint32_t>& sst, const Formats& fm, TextPool& texts,
                Sheet& sh) {
    Rec r;
    Records s(sbuf, part, kRange);
    std::int64_t row = -1, col = -1;
    while (s.next(r)) {
        if (r.type == 0x00) {  // BrtRowHdr
            Rd d{r.p, r.n, "BrtRowHdr", kRange};
            row = d.u32v();
            col = -1;
            continue;
        }
        if ((r.type < 0x01 || r.type > 0x12) && r.type != 0x3E) continue;  // not a cell record
        Rd d{r.p, r.n, "cell", kRange};
        const bool short_cell = r.type >= 0x0C && r.type <= 0x12;  // column implied: the next one
        col = short_cell ? col + 1 : static_cast<std::int64_t>(d.u32v());
        const std::uint32_t style = d.u32v() & 0xFFFFFF;
        Cell c;
        switch (r.type) {
            case 0x02:
            case 0x0D: {  // RK
                const Rk v = decode_rk(d.u32v());
                const bool date = fm.is_date_xf(style);
                c = v.integer ? integer_cell(v.i, date) : number_cell(v.f, date);
                break;
            }
            case 0x05:
            case 0x10:
            case 0x09:  // real, formula number
                c = number_cell(d.f64v(), fm.is_date_xf(style));
                break;
            case 0x03:
            case 0x0E:
            case 0x0B:
                c = text_cell(CellType::Error, texts.add_view(error_name(d.u8())));
                break;
            case 0x04:
            case 0x0F:
            case 0x0A:
                c = bool_cell(d.u8() != 0);
                break;
            case 0x06:
            case 0x11:
            case 0x08:  // text, formula text (empty for =IF(…,"",…))
                c = d.text(texts);
                break;
            case 0x07:
            case 0x12: {
                const std::uint32_t k = d.u32v();
                if (k >= sst.size()) range_error("xlsb 引用了不存在的共享文本");
                c = shared_text_cell(sst[k]);
                break;
            }
            case 0x3E:  // rich string
                d.u8();
                c = d.text(texts);
                break;
            default:
                break;  // blank
        }
        if (c.type == CellType::Empty) continue;
        if (row < 0) range_error("xlsb 单元格出现在第一个行记录之前");
        sh.put(row, col, std::move(c));
    }
}

}  // namespace

Workbook read_xlsb(std::string_view bytes, Scope scope) {
    Zip z(bytes);
    std::string wb_part;
    const std::vector<Relationship> root = relationships(z, "");
    if (const Relationship* r = find_type(root, "/officeDocument")) wb_part = r->target;
    if (wb_part.empty() && z.has("xl/workbook.bin")) wb_part = "xl/workbook.bin";
    if (!wb_part.ends_with(".bin") || !z.has(wb_part)) open_error("不是 Excel 二进制工作簿 (xlsb)");

    Workbook wb;
    std::vector<std::string> rids;
    {
        const std::string wbuf = z.read(wb_part, kOpen);
        Records rs(wbuf, wb_part, kOpen);
        Rec r;
        while (rs.next(r)) {
            if (r.type == 0x99) {  // BrtWbProp
                Rd d{r.p, r.n, "BrtWbProp", kOpen};
                if (d.u32v() & 1) wb.date1904 = true;
            } else if (r.type == 0x9C) {  // BrtBundleSh
                Rd d{r.p, r.n, "BrtBundleSh", kOpen};
                d.u32v();
                d.u32v();
                if (rids.size() >= 10'000) open_error("工作簿中的工作表超过 10000 个");
                rids.push_back(d.wstr(wb.texts));
                wb.sheet_names.push_back(d.wstr(wb.texts));
            }
        }
    }
    if (rids.empty()) return wb;

    const std::vector<Relationship> rels = relationships(z, wb_part);
    std::vector<std::uint32_t> sst;
    Formats fm;
    Rec r;
    if (const Relationship* rel = find_type(rels, "/sharedStrings"); rel && z.has(rel->target)) {
        const std::string b = z.read(rel->target, kOpen);
        Records s(b, rel->target, kOpen);
        while (s.next(r)) {
            if (r.type == 0x13) {  // BrtSSTItem
                Rd d{r.p, r.n, "BrtSSTItem", kOpen};
                d.u8();
                if (sst.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
                sst.push_back(d.shared_text(wb.texts));
            }
        }
    }
    if (const Relationship* rel = find_type(rels, "/styles"); rel && z.has(rel->target)) {
        const std::string b = z.read(rel->target, kOpen);
        Records s(b, rel->target, kOpen);
        bool in_cell_xfs = false;
        while (s.next(r)) {
            if (r.type == 0x2C) {  // BrtFmt
                Rd d{r.p, r.n, "BrtFmt", kOpen};
                const int id = d.u16v();
                fm.codes[id] = d.wstr(wb.texts);
            } else if (r.type == 0x269) {
                in_cell_xfs = true;
            } else if (r.type == 0x26A) {
                in_cell_xfs = false;
            } else if (r.type == 0x2F && in_cell_xfs) {  // BrtXF
                if (fm.xf_fmt.size() >= 1'000'000) open_error("部件 " + rel->target + " 中的单元格样式过多");
                Rd d{r.p, r.n, "BrtXF", kOpen};
                d.u16v();
                fm.xf_fmt.push_back(d.u16v());
            }
        }
    }

    const std::size_t count = scope == Scope::First ? 1 : rids.size();
    const std::vector<const Relationship*> parts = sheet_parts(z, rels, rids, wb.sheet_names, count);
    for (std::size_t k = 0; k < count; ++k) {
        const Relationship* rel = parts[k];
        Sheet& sh = wb.begin_sheet(wb.sheet_names[k]);
        if (!rel) continue;  // a chart or dialog sheet
        reading_sheet(scope, wb.sheet_names[k], [&] {
            const std::string sbuf = z.read(rel->target, kRange);
            // Room for every cell the part could hold (a cell record takes at least 12 bytes);
            // pages that are never written cost nothing.
            sh.reserve(sbuf.size() / 12 + 16);
            read_sheet(sbuf, rel->target, sst, fm, wb.texts, sh);
            sh.finish();
        });
    }
    return wb;
}

}  // namespace orlune::import::sheet
