// Excel 97-2003 workbooks (xls, xla): the "Workbook" stream of an OLE2 compound file, read as
// BIFF8 records. Every sector chain is bounded by the file's own size, so cyclic or duplicated
// chains cannot make the reader loop or grow without end.
#include <algorithm>
#include <cctype>

#include "import/sheet_common.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFA;  // this and above: no further sector

std::string workbook_stream(std::string_view f) {
    const auto* B = reinterpret_cast<const std::uint8_t*>(f.data());
    const std::size_t N = f.size();
    if (N < 512 || std::memcmp(B, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) open_error("不是 Excel 97-2003 (OLE2 复合文档) 格式");
    const std::uint16_t shift = u16(B + 0x1E), mini_shift = u16(B + 0x20);
    if (shift != 9 && shift != 12) open_error("复合文档的扇区大小有误");
    if (mini_shift < 6 || mini_shift > shift) open_error("复合文档的小扇区大小有误");
    const std::uint32_t ss = 1u << shift, mss = 1u << mini_shift;
    const std::uint64_t max_sectors = N / ss;
    auto sec = [&](std::uint32_t s) -> const std::uint8_t* {
        const std::uint64_t off = (std::uint64_t(s) + 1) * ss;
        if (off + ss > N) open_error("复合文档的扇区 " + std::to_string(s) + " 超出文件范围");
        return B + off;
    };

    std::vector<std::uint32_t> difat;
    for (int k = 0; k < 109; ++k) difat.push_back(u32(B + 0x4C + 4 * k));
    std::uint32_t s = u32(B + 0x44);
    for (std::uint64_t k = 0, n = u32(B + 0x48); k < n && s < kEndOfChain; ++k) {
        if (k >= max_sectors) open_error("复合文档的扇区分配表链已损坏");
        const std::uint8_t* p = sec(s);
        for (std::uint32_t j = 0; j + 1 < ss / 4; ++j) difat.push_back(u32(p + 4 * j));
        s = u32(p + ss - 4);
    }
    std::vector<std::uint32_t> fat;
    const std::uint64_t fat_sectors = std::min<std::uint64_t>({u32(B + 0x2C), difat.size(), max_sectors});
    for (std::uint64_t k = 0; k < fat_sectors; ++k) {
        if (difat[k] >= kEndOfChain) continue;
        const std::uint8_t* p = sec(difat[k]);
        for (std::uint32_t j = 0; j < ss / 4; ++j) fat.push_back(u32(p + 4 * j));
    }

    // Follows a chain; a valid chain visits each sector at most once, so it cannot be longer than
    // the table or the file.
    auto chain = [&](std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t max_len, auto&& emit) {
        std::uint64_t len = 0;
        for (std::uint32_t x = start; x < kEndOfChain; x = table[x]) {
            if (x >= table.size() || ++len > std::min<std::uint64_t>(table.size(), max_len))
                open_error("复合文档的扇区链已损坏");
            if (!emit(x)) return;
        }
    };

    std::string dir;
    chain(u32(B + 0x30), fat, max_sectors, [&](std::uint32_t x) {
        dir.append(reinterpret_cast<const char*>(sec(x)), ss);
        return true;
    });
    std::vector<std::uint32_t> minifat;
    chain(u32(B + 0x3C), fat, max_sectors, [&](std::uint32_t x) {
        const std::uint8_t* p = sec(x);
        for (std::uint32_t j = 0; j < ss / 4; ++j) minifat.push_back(u32(p + 4 * j));
        return true;
    });
    const std::uint32_t cutoff = u32(B + 0x38);
    if (dir.size() < 128) open_error("复合文档没有目录");

    auto entry_name = [&](const std::uint8_t* D) {
        std::string name;
        const std::uint16_t nlen = u16(D + 0x40);
        if (nlen < 2 || nlen > 64) return name;
        for (int k = 0; k < nlen / 2 - 1; ++k) {
            const std::uint16_t c = u16(D + 2 * k);
            name += (c < 0x80) ? static_cast<char>(std::tolower(c)) : '?';
        }
        return name;
    };

    // The root entry (the first) owns the mini stream that holds small streams.
    std::string ministream;
    bool have_ministream = false;
    auto load_ministream = [&] {
        if (have_ministream) return;
        have_ministream = true;
        const auto* R = reinterpret_cast<const std::uint8_t*>(dir.data());
        if (R[0x42] != 5) open_error("复合文档没有根目录项");
        const std::uint64_t size = u32(R + 0x78);
        if (size > N) open_error("复合文档的小数据流大于文件本身");
        chain(u32(R + 0x74), fat, max_sectors, [&](std::uint32_t x) {
            ministream.append(reinterpret_cast<const char*>(sec(x)), ss);
            return ministream.size() < size;
        });
    };

    bool old_format = false;
    for (std::size_t e = 0; e + 128 <= dir.size(); e += 128) {
        const auto* D = reinterpret_cast<const std::uint8_t*>(dir.data()) + e;
        if (D[0x42] != 2) continue;  // not a stream
        const std::string name = entry_name(D);
        if (name == "book") old_format = true;
        if (name != "workbook") continue;
        const std::uint64_t size = u32(D + 0x78);
        if (size > N) open_error("复合文档的 Workbook 数据流大于文件本身");
        std::string out;
        const std::uint32_t start = u32(D + 0x74);
        if (size < cutoff) {
            load_ministream();
            chain(start, minifat, max_sectors * (ss / mss), [&](std::uint32_t x) {
                if ((std::uint64_t(x) + 1) * mss > ministream.size()) open_error("复合文档的小扇区超出小数据流范围");
                out.append(ministream, std::size_t(x) * mss, mss);
                return out.size() < size;
            });
        } else {
            chain(start, fat, max_sectors, [&](std::uint32_t x) {
                out.append(reinterpret_cast<const char*>(sec(x)), ss);
                return out.size() < size;
            });
        }
        if (out.size() < size) open_error("复合文档的 Workbook 数据流不完整");
        out.resize(size);
        return out;
    }
    if (old_format) open_error("不支持 Excel 5.0/95 及更早版本的工作簿，请在电子表格程序中另存为 xlsx 后再导入");
    open_error("复合文档中没有 Workbook 数据流");
}

struct Biff {
    const std::uint8_t* b;
    std::size_t n;
    SheetError::Stage stage;
    std::size_t pos = 0;
    std::uint16_t id = 0, len = 0;
    const std::uint8_t* p = nullptr;
    bool next() {
        if (pos + 4 > n) return false;
        id = u16(b + pos);
        len = u16(b + pos + 2);
        if (pos + 4 + len > n) fail(stage, "xls 记录不完整");
        p = b + pos + 4;
        pos += 4 + len;
        return true;
    }
    int peek() const { return pos + 4 <= n ? u16(b + pos) : -1; }
};

// A string of the shared string table, which may continue in CONTINUE records: where the
// characters continue, the next record starts with a fresh flags byte. Like every text of the
// format it holds at most 65,535 characters, so it is never longer than a cell's text may be.
struct Segments {
    std::vector<std::pair<const std::uint8_t*, std::size_t>> segs;
    std::size_t si = 0, o = 0;
    void need(std::size_t k) {
        while (si < segs.size() && o >= segs[si].second) {
            ++si;
            o = 0;
        }
        if (si >= segs.size() || k > segs[si].second - o) open_error("xls 共享文本超出其记录");
    }
    std::uint8_t u8() { need(1); return segs[si].first[o++]; }
    std::uint16_t u16v() { need(2); auto v = u16(segs[si].first + o); o += 2; return v; }
    std::uint32_t u32v() { need(4); auto v = u32(segs[si].first + o); o += 4; return v; }
    void skip(std::uint64_t k) {
        while (k) {
            need(1);
            const std::size_t t = static_cast<std::size_t>(std::min<std::uint64_t>(k, segs[si].second - o));
            o += t;
            k -= t;
        }
    }
    std::string str() {
        const std::uint16_t cch = u16v();
        const std::uint8_t fl = u8();
        const std::uint16_t runs = (fl & 8) ? u16v() : 0;
        const std::uint32_t ext = (fl & 4) ? u32v() : 0;
        std::string out;
        bool wide = fl & 1;
        for (std::size_t left = cch; left;) {
            if (o >= segs[si].second) {
                if (si + 1 >= segs.size()) open_error("xls 共享文本超出其记录");
                ++si;
                o = 0;
                wide = u8() & 1;
            }
            const std::size_t avail = (segs[si].second - o) / (wide ? 2 : 1), k = std::min(left, avail);
            if (!k) open_error("xls 共享文本的续记录有误");
            out += utf16(segs[si].first + o, k, wide);
            o += k * (wide ? 2 : 1);
            left -= k;
        }
        skip(4ull * runs + ext);
        return out;
    }
};

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) inside one record.
std::string xlstr(const std::uint8_t* p, std::size_t n, bool len8, SheetError::Stage stage) {
    const std::size_t h = len8 ? 1 : 2;
    if (n < h + 1) fail(stage, "xls 文本过短");
    const std::size_t cch = len8 ? p[0] : u16(p);
    const std::uint8_t fl = p[h];
    const bool wide = fl & 1;
    std::size_t o = h + 1;
    if (fl & 8) o += 2;
    if (fl & 4) o += 4;
    if (o + cch * (wide ? 2 : 1) > n) fail(stage, "xls 文本超出其记录");
    return utf16(p + o, cch, wide);
}

// The cell of a text: an empty cell for a text of no characters.
Cell text_of(TextPool& texts, const std::string& s) { return s.empty() ? Cell{} : text_cell(CellType::Text, texts.add(s)); }

// Reads the cells of the worksheet whose BOF record `r` stands before, up to its EOF record or
// the end of `r`; true when it found its EOF record.
bool read_sheet(Biff& r, const Formats& fm, const std::vector<std::uint32_t>& sst, TextPool& texts, Sheet& sh) {
    if (!r.next() || r.id != 0x0809) range_error("xls 工作表没有以 BOF 记录开头");
    auto number = [&](std::uint16_t xf, double v) { return number_cell(v, fm.is_date_xf(xf)); };
    auto rk_cell = [&](std::uint16_t xf, std::uint32_t raw) {
        const Rk v = decode_rk(raw);
        const bool date = fm.is_date_xf(xf);
        return v.integer ? integer_cell(v.i, date) : number_cell(v.f, date);
    };
    std::int64_t frow = -1, fcol = -1;  // a FORMULA whose text result follows in a STRING record
    for (;;) {
        if (!r.next()) return false;
        if (r.id == 0x000A) return true;
        const std::uint8_t* p = r.p;
        const std::size_t n = r.len;
        if (r.id == 0x0207) {
            if (frow >= 0) sh.put(frow, fcol, text_of(texts, xlstr(p, n, false, r.stage)));
            frow = -1;
            continue;
        }
        if (n < 6) continue;
        const std::int64_t row = u16(p);
        std::int64_t col = u16(p + 2);
        const std::uint16_t xf = u16(p + 4);
        switch (r.id) {
            case 0x0203:  // NUMBER
                if (n >= 14) sh.put(row, col, number(xf, f64(p + 6)));
                break;
            case 0x027E:  // RK
                if (n >= 10) sh.put(row, col, rk_cell(xf, u32(p + 6)));
                break;
            case 0x00BD:  // MULRK: runs of (xf, rk), then the last column
                for (std::size_t o = 4; o + 6 <= n - 2; o += 6, ++col) sh.put(row, col, rk_cell(u16(p + o), u32(p + o + 2)));
                break;
            case 0x00FD:  // LABELSST
                if (n >= 10) {
                    const std::uint32_t k = u32(p + 6);
                    if (k >= sst.size()) range_error("xls 引用了不存在的共享文本");
                    sh.put(row, col, shared_text_cell(sst[k]));
                }
                break;
            case 0x0204:  // LABEL
            case 0x00D6:  // RSTRING
                sh.put(row, col, text_of(texts, xlstr(p + 6, n - 6, false, r.stage)));
                break;
            case 0x0205:  // BOOLERR
                if (n >= 8) sh.put(row, col, p[7] ? text_cell(CellType::Error, texts.add_view(error_name(p[6]))) : bool_cell(p[6] != 0));
                break;
            case 0x0006:  // FORMULA with its cached result
                if (n >= 14) {
                    if (u16(p + 12) != 0xFFFF) sh.put(row, col, number(xf, f64(p + 6)));
                    else if (p[6] == 0) frow = row, fcol = col;
                    else if (p[6] == 1) sh.put(row, col, bool_cell(p[8] != 0));
                    else if (p[6] == 2) sh.put(row, col, text_cell(CellType::Error, texts.add_view(error_name(p[8]))));
                    // p[6] == 3: an empty text (=IF(…,"",…)), which shows nothing.
                }
                break;
        }
    }
}

}  // namespace

Workbook read_xls(std::string_view bytes, Scope scope) {
    const std::string stream = workbook_stream(bytes);
    Biff r{reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), SheetError::Stage::Open};
    if (!r.next() || r.id != 0x0809 || r.len < 4 || u16(r.p) != 0x0600) open_error("不是 BIFF8 (Excel 97-2003) 工作簿");
    Workbook wb;
    Formats fm;
    std::vector<std::uint32_t> sst;
    std::vector<std::uint32_t> positions;  // of each worksheet's BOF record
    while (r.next() && r.id != 0x000A) {
        switch (r.id) {
            case 0x0022:  // DATEMODE
                if (r.len >= 2 && u16(r.p) == 1) wb.date1904 = true;
                break;
            case 0x041E:  // FORMAT
                if (r.len >= 2) fm.codes[u16(r.p)] = xlstr(r.p + 2, r.len - 2, false, SheetError::Stage::Open);
                break;
            case 0x00E0:  // XF
                if (r.len >= 4) fm.xf_fmt.push_back(u16(r.p + 2));
                break;
            case 0x00FC: {  // SST, continued by CONTINUE records
                Segments sc;
                sc.segs.push_back({r.p, r.len});
                while (r.peek() == 0x003C && r.next()) sc.segs.push_back({r.p, r.len});
                sc.u32v();
                const std::uint32_t count = sc.u32v();
                for (std::uint32_t k = 0; k < count; ++k) {
                    if (sst.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
                    const std::string s = sc.str();
                    sst.push_back(s.empty() ? kNoText : wb.texts.add(s));
                }
                break;
            }
            case 0x0085:  // BOUNDSHEET; dt 0 is a worksheet
                if (r.len >= 8 && r.p[5] == 0) {
                    if (positions.size() >= 10'000) open_error("工作簿中的工作表超过 10000 个");
                    positions.push_back(u32(r.p));
                    wb.sheet_names.push_back(xlstr(r.p + 6, r.len - 6, true, SheetError::Stage::Open));
                }
                break;
        }
    }
    const std::size_t count = scope == Scope::First ? std::min<std::size_t>(1, positions.size()) : positions.size();
    r.stage = SheetError::Stage::Range;
    // Each worksheet's records run from its position up to its EOF record, before the next
    // worksheet starts: a worksheet that starts where another does, or inside it, is damage (its
    // records would be read, and counted, once per worksheet).
    std::vector<std::uint32_t> starts(positions);
    std::sort(starts.begin(), starts.end());
    auto name_at = [&](std::uint32_t at, std::size_t other_than) {
        for (std::size_t j = 0; j < positions.size(); ++j)
            if (positions[j] == at && j != other_than) return wb.sheet_names[j];
        return std::string();
    };
    for (std::size_t k = 0; k < count; ++k) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), positions[k]);
        if (scope == Scope::All && next - starts.begin() >= 2 && *(next - 2) == positions[k])
            range_error("工作表 '" + wb.sheet_names[k] + "' 与工作表 '" + name_at(positions[k], k) + "' 指向同一段数据");
        const std::size_t end = next == starts.end() ? stream.size() : std::min<std::size_t>(*next, stream.size());
        Sheet& sh = wb.begin_sheet(wb.sheet_names[k]);
        Biff sheet_records = r;
        sheet_records.n = end;
        sheet_records.pos = positions[k];
        bool ended = true;
        reading_sheet(scope, wb.sheet_names[k], [&] {
            ended = read_sheet(sheet_records, fm, sst, wb.texts, sh);
            sh.finish();
        });
        if (!ended && next != starts.end())
            range_error("工作表 '" + wb.sheet_names[k] + "' 的数据没有在工作表 '" + name_at(*next, k) + "' 开始之前结束");
    }
    return wb;
}

}  // namespace orlune::import::sheet
