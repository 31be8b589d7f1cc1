// Excel binary workbooks (xlsb): a zip package like xlsx whose parts are streams of BIFF12
// records (variable-length type and size) instead of XML.
#include <algorithm>

#include "import/sheet_common.hpp"
#include "import/xml_util.hpp"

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
        if (!varint(t, 2) || !varint(n, 4) || n > static_cast<std::uint32_t>(e_ - p_)) fail(stage_, part_ + ": truncated record");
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
        if (k > n - o) fail(stage, std::string("xlsb: short record ") + what);
    }
    std::uint8_t u8() { need(1); return p[o++]; }
    std::uint16_t u16v() { need(2); auto v = u16(p + o); o += 2; return v; }
    std::uint32_t u32v() { need(4); auto v = u32(p + o); o += 4; return v; }
    double f64v() { need(8); auto v = f64(p + o); o += 8; return v; }
    std::string wstr() {
        const std::uint32_t cch = u32v();
        if (cch == 0xFFFFFFFFu) return {};
        if (cch > (n - o) / 2) fail(stage, std::string("xlsb: bad string in ") + what);
        auto s = utf16(p + o, cch);
        o += 2 * cch;
        return s;
    }
};

std::string rel_target(const Zip& z, const std::string& part, std::string_view id, std::string_view type_suffix) {
    const std::string rels = rels_of(part);
    if (!z.has(rels)) return {};
    std::string b = z.read(rels, kOpen);
    pugi::xml_document d;
    parse_xml(d, b, rels, kOpen);
    for (auto r : child(d, "Relationships").children()) {
        if ((!id.empty() && attr(r, "Id") == id) || (id.empty() && attr(r, "Type").ends_with(type_suffix)))
            return opc_resolve(dir_of(part), std::string(attr(r, "Target")));
    }
    return {};
}

}  // namespace

Sheet read_xlsb(std::string_view bytes) {
    Zip z(bytes);
    std::string wb;
    if (z.has("_rels/.rels")) {
        std::string b = z.read("_rels/.rels", kOpen);
        pugi::xml_document d;
        parse_xml(d, b, "_rels/.rels", kOpen);
        for (auto r : child(d, "Relationships").children())
            if (attr(r, "Type").ends_with("/officeDocument")) wb = opc_resolve("", std::string(attr(r, "Target")));
    }
    if (wb.empty() && z.has("xl/workbook.bin")) wb = "xl/workbook.bin";
    if (!wb.ends_with(".bin") || !z.has(wb)) open_error("not an Excel binary workbook");

    std::string wbuf = z.read(wb, kOpen);
    Records rs(wbuf, wb, kOpen);
    Rec r;
    Sheet sh;
    std::string rid;
    while (rs.next(r)) {
        if (r.type == 0x99) {  // BrtWbProp
            Rd d{r.p, r.n, "BrtWbProp", kOpen};
            if (d.u32v() & 1) sh.date1904 = true;
        } else if (r.type == 0x9C) {  // BrtBundleSh
            Rd d{r.p, r.n, "BrtBundleSh", kOpen};
            d.u32v();
            d.u32v();
            std::string id = d.wstr();
            std::string name = d.wstr();
            if (sh.sheet_count++ == 0) {
                rid = std::move(id);
                sh.name = std::move(name);
            }
        }
    }
    if (sh.sheet_count == 0) return sh;

    std::vector<std::string> sst;
    Formats fm;
    if (auto p = rel_target(z, wb, "", "/sharedStrings"); !p.empty()) {
        std::string b = z.read(p, kOpen);
        Records s(b, p, kOpen);
        while (s.next(r)) {
            if (r.type == 0x13) {  // BrtSSTItem
                Rd d{r.p, r.n, "BrtSSTItem", kOpen};
                d.u8();
                sst.push_back(d.wstr());
            }
        }
    }
    if (auto p = rel_target(z, wb, "", "/styles"); !p.empty()) {
        std::string b = z.read(p, kOpen);
        Records s(b, p, kOpen);
        bool in_cell_xfs = false;
        while (s.next(r)) {
            if (r.type == 0x2C) {  // BrtFmt
                Rd d{r.p, r.n, "BrtFmt", kOpen};
                const int id = d.u16v();
                fm.codes[id] = d.wstr();
            } else if (r.type == 0x269) {
                in_cell_xfs = true;
            } else if (r.type == 0x26A) {
                in_cell_xfs = false;
            } else if (r.type == 0x2F && in_cell_xfs) {  // BrtXF
                Rd d{r.p, r.n, "BrtXF", kOpen};
                d.u16v();
                fm.xf_fmt.push_back(d.u16v());
            }
        }
    }

    const std::string sp = rel_target(z, wb, rid, "");
    if (sp.empty()) range_error("xlsb: the first sheet's part is not in the workbook's relationships");
    std::string sbuf = z.read(sp, kRange);
    // Room for every cell the part could hold (a cell record takes at least 12 bytes); pages that
    // are never written cost nothing.
    sh.cells.reserve(std::min<std::size_t>(sbuf.size() / 12 + 16, kMaxCells));
    Records s(sbuf, sp, kRange);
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
                c = text_cell(CellType::Error, error_name(d.u8()));
                break;
            case 0x04:
            case 0x0F:
            case 0x0A:
                c = bool_cell(d.u8() != 0);
                break;
            case 0x06:
            case 0x11:
            case 0x08:
                c = text_cell(CellType::Text, d.wstr());
                break;
            case 0x07:
            case 0x12: {
                const std::uint32_t k = d.u32v();
                if (k >= sst.size()) range_error("xlsb: shared string index out of range");
                c = text_cell(CellType::Text, sst[k]);
                break;
            }
            case 0x3E:  // rich string
                d.u8();
                c = text_cell(CellType::Text, d.wstr());
                break;
            default:
                break;  // blank
        }
        if (c.type == CellType::Empty) continue;
        if (row < 0) range_error("xlsb: cell before the first row header");
        sh.put(row, col, std::move(c));
    }
    sh.finish();
    return sh;
}

}  // namespace orlune::import::sheet
