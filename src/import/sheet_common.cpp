/*
 * Implements the pieces the workbook readers share. A Sheet collects cells through put within a
 * cell room that the workbook shares, and finish sorts them and keeps the later of any two at one
 * position. Date styles are found from number-format ids and codes, RK numbers and UTF-16 texts
 * are decoded, and UTF-8 sizes are known before texts are written into the pool. Zip parts are
 * read under a per-part limit and a running total of inflated bytes. Package relationships are
 * resolved to part paths and matched to sheets; begin_sheet fixes a sheet's room from what earlier
 * sheets hold, so each sheet is filled before the next begins.
 */
#include "import/sheet_common.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <zip.h>

#include "import/large_pages.hpp"
#include "import/text.hpp"
#include "import/xml_scan.hpp"

namespace orlune::import::sheet {

// Empty cells return before any check, so they never use room or raise a range error; the message
// gives 1-based positions, so row index 1048576 reports row 1048577.
void Sheet::put(std::int64_t row, std::int64_t col, Cell cell) {
    if (cell.type == CellType::Empty) return;
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        range_error("单元格超出工作表范围(第 " + std::to_string(row + 1) + " 行,第 " + std::to_string(col + 1) + " 列)");
    // A sheet whose room is 0 fails on its first non-empty cell.
    if (cells.size() >= room) throw LimitError(too_many_cells_text());
    // Growth doubles with a floor of 1024 and goes through reserve, which clamps to room; for
    // example, 1024 full slots grow to 2048.
    if (cells.capacity() == cells.size()) reserve(std::max<std::size_t>(1024, cells.size() * 2));
    cells.push_back({static_cast<std::int32_t>(row), static_cast<std::int32_t>(col), cell});
}

void Sheet::reserve(std::size_t n) {
    // Clamped to the room left, so no more than the limit is ever reserved; a clamped size at or
    // below capacity does nothing.
    n = static_cast<std::size_t>(std::min<std::uint64_t>(room, n));
    if (n <= cells.capacity()) return;
    cells.reserve(n);
    // Advised after reserve, because reserving may move the storage.
    advise_large_pages(cells.data(), cells.capacity() * sizeof(Entry));
}

void Sheet::finish() {
    auto before = [](const Entry& a, const Entry& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    // A stable sort keeps cells at one position in the order they were put, which the compaction
    // below relies on; input already in order skips the sort.
    if (!std::is_sorted(cells.begin(), cells.end(), before)) std::stable_sort(cells.begin(), cells.end(), before);
    // The same position twice: the later cell wins.
    std::size_t out = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // out is the write position; for example, (1,1,a), (1,1,b), (1,2,c) become (1,1,b),
        // (1,2,c).
        if (out > 0 && cells[out - 1].row == cells[k].row && cells[out - 1].col == cells[k].col) {
            cells[out - 1] = std::move(cells[k]);
        } else {
            if (out != k) cells[out] = std::move(cells[k]);
            ++out;
        }
    }
    cells.resize(out);
}

std::uint64_t Workbook::cells_stored() const {
    std::uint64_t n = 0;
    for (const auto& s : sheets) n += s.cells.size();
    return n;
}

Sheet& Workbook::begin_sheet(std::string name) {
    // Counted before emplace_back, which may reallocate sheets; a reference returned by an earlier
    // call must not be held across the next one.
    const std::uint64_t used = cells_stored();
    sheets.emplace_back();
    sheets.back().name = std::move(name);
    sheets.back().room = used >= kMaxCells ? 0 : kMaxCells - used;
    return sheets.back();
}

bool is_date_format(int id, std::string_view code) {
    // These built-in ids are treated as dates or times whatever the code says.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) return true;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (c == '"') {
            auto e = code.find('"', i + 1);
            if (e == std::string_view::npos) break;
            i = e;
            continue;
        }
        // Each of these consumes the following character as a literal, so "\d" or "_m" do not mark
        // a date.
        if (c == '\\' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') {
            // [h], [mm], [ss] (elapsed time) show a time; [Red], [$-409], [>=100] do not.
            auto e = code.find(']', i);
            if (e == std::string_view::npos) break;
            std::string_view b = code.substr(i + 1, e - i - 1);
            if (!b.empty()) {
                const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(b[0])));
                // Only a bracket made entirely of one letter counts: "[mm]" does, while "[Red]"
                // and "[$-409]" do not.
                bool same = std::all_of(b.begin(), b.end(), [&](char x) { return std::tolower(static_cast<unsigned char>(x)) == first; });
                if (same && (first == 'h' || first == 'm' || first == 's')) return true;
            }
            i = e;
            continue;
        }
        if (c == ';') break;  // the first section decides
        // "yyyy-mm-dd" returns here, while "0.00" and "General" contain none of these letters and
        // stay numbers.
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') return true;
    }
    return false;
}

namespace detail {

void fail(SheetError::Stage stage, const std::string& what) { throw SheetError(stage, what); }

// Bit 0 divides by 100 and bit 1 marks an integer. For example, 0x0A gives integer 2, and 0x0B
// gives float 0.02.
Rk decode_rk(std::uint32_t v) {
    const bool div100 = v & 1;
    if (v & 2) {
        // The cast to int32 before shifting keeps the sign of the 30-bit integer.
        const std::int64_t i = static_cast<std::int32_t>(v) >> 2;
        if (!div100) return {true, i, static_cast<double>(i)};
        return {false, 0, static_cast<double>(i) / 100};
    }
    // The two flag bits are cleared, and the rest become the high 32 bits of a double whose low
    // half is zero.
    std::uint64_t bits = std::uint64_t(v & 0xFFFFFFFCu) << 32;
    double d;
    std::memcpy(&d, &bits, 8);
    return {false, 0, div100 ? d / 100 : d};
}

// Uses 1 to 4 bytes by range; for example, U+00E9 becomes C3 A9.
std::size_t utf8_encode(char* o, std::uint32_t cp) {
    if (cp < 0x80) {
        o[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<char>(0xC0 | cp >> 6);
        o[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<char>(0xE0 | cp >> 12);
        o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<char>(0xF0 | cp >> 18);
    o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void utf8_append(std::string& o, std::uint32_t cp) {
    char buf[4];
    o.append(buf, utf8_encode(buf, cp));
}

namespace {

// The code points of a UTF-16LE text (or of one byte per character when !wide).
template <class Code>
void utf16_code_points(const std::uint8_t* p, std::size_t n, bool wide, Code&& code) {
    // k counts UTF-16 units (2n bytes when wide), and a surrogate pair consumes two of them: D83D
    // DE00 gives 0x1F600.
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t u = wide ? std::uint32_t(p[2 * k] | p[2 * k + 1] << 8) : p[k];
        // k + 1 < n keeps the low-half read within the n units.
        if (wide && u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            const std::uint32_t l = p[2 * k + 2] | p[2 * k + 3] << 8;
            if (l >= 0xDC00 && l <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
                ++k;
            }
        }
        // An unpaired surrogate becomes U+FFFD; narrow bytes are at most 0xFF and never land here.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        code(u);
    }
}

}  // namespace

std::size_t utf16_size(const std::uint8_t* p, std::size_t n, bool wide) {
    std::size_t size = 0;
    // Uses the same walk and the same length per code point as utf8_encode, so the size matches
    // what utf16_to writes.
    utf16_code_points(p, n, wide, [&](std::uint32_t u) { size += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; });
    return size;
}

char* utf16_to(char* out, const std::uint8_t* p, std::size_t n, bool wide) {
    utf16_code_points(p, n, wide, [&](std::uint32_t u) { out += utf8_encode(out, u); });
    return out;
}

std::string utf16(const std::uint8_t* p, std::size_t n, bool wide) {
    // The string is made at its exact size, so utf16_to fills it with no bytes left over.
    std::string o(utf16_size(p, n, wide), '\0');
    utf16_to(o.data(), p, n, wide);
    return o;
}

std::uint32_t pool_utf16(TextPool& pool, const std::uint8_t* p, std::size_t n) {
    // The size goes first, so the pool can count the text against its limit before the writer
    // fills exactly that many bytes.
    return pool.make(utf16_size(p, n, true), [&](char* out) { utf16_to(out, p, n, true); });
}

std::string kept_text(TextPool& pool, std::string_view s) {
    // The sanitized text lives outside the pool, but its size is still held against the pool's
    // limit.
    pool.hold(sanitized_size(s));
    return sanitize_utf8(s);
}

Cell number_cell(double v, bool date) {
    Cell c;
    c.type = date ? CellType::DateTime : CellType::Float;
    c.f = v;
    return c;
}

Cell integer_cell(std::int64_t v, bool date) {
    Cell c;
    if (date) {
        c.type = CellType::DateTime;
        // DateTime cells carry their serial number in f, so an integer date becomes a double.
        c.f = static_cast<double>(v);
    } else {
        c.type = CellType::Integer;
        c.i = v;
    }
    return c;
}

Cell text_cell(CellType t, std::uint32_t text) {
    Cell c;
    c.type = t;
    c.text = text;
    return c;
}

Cell bool_cell(bool b) {
    Cell c;
    c.type = CellType::Boolean;
    c.b = b;
    return c;
}

// Maps binary error codes to their display texts; any code not listed becomes "#ERR!".
const char* error_name(std::uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        case 0x2B: return "#GETTING_DATA";
        default: return "#ERR!";
    }
}

bool Formats::is_date_xf(std::size_t xf) const {
    // A style index past the table is never a date.
    if (xf >= xf_fmt.size()) return false;
    // The cache is refilled whenever its size differs from xf_fmt, so each style is judged once
    // per table; an id with no code is judged by its id alone.
    if (cache.size() != xf_fmt.size()) cache.assign(xf_fmt.size(), -1);
    if (cache[xf] < 0) {
        const int id = xf_fmt[xf];
        auto it = codes.find(id);
        cache[xf] = is_date_format(id, it == codes.end() ? std::string_view() : std::string_view(it->second)) ? 1 : 0;
    }
    return cache[xf] == 1;
}

Zip::Zip(std::string_view bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // With freep 0, libzip does not take ownership of the buffer, so bytes must outlive this Zip.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src) {
        z_ = zip_open_from_source(src, ZIP_RDONLY, &err);
        // The archive did not take the source, so it is freed here; on success the archive owns
        // it.
        if (!z_) zip_source_free(src);
    }
    if (!z_) {
        zip_error_fini(&err);
        open_error("不是有效的 zip 压缩包");
    }
    zip_error_fini(&err);
}

Zip::~Zip() {
    // The archive is read-only, so discarding it closes it without writing anything.
    if (z_) zip_discard(z_);
}

bool Zip::has(const std::string& n) const { return index(n) >= 0; }

namespace {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::int64_t Zip::index(const std::string& n) const {
    // An exact match is tried first; the folded map is built only on the first miss and is kept
    // for all later lookups.
    const zip_int64_t exact = zip_name_locate(z_, n.c_str(), 0);  // hashed
    if (exact >= 0) return exact;
    if (!have_folded_) {
        have_folded_ = true;
        const zip_int64_t entries = zip_get_num_entries(z_, 0);
        for (zip_int64_t i = 0; i < entries; ++i)
            if (const char* name = zip_get_name(z_, static_cast<zip_uint64_t>(i), 0)) folded_.emplace(ascii_lower(name), i);  // the first wins
    }
    const auto it = folded_.find(ascii_lower(n));
    return it == folded_.end() ? -1 : it->second;
}

std::string Zip::read(const std::string& n, SheetError::Stage stage, std::uint64_t limit) const {
    zip_stat_t st;
    zip_stat_init(&st);
    const std::int64_t at = index(n);
    // The checks run in this order: locate, stat, recorded size, per-part limit, running total,
    // and only then inflate.
    if (at < 0 || zip_stat_index(z_, static_cast<zip_uint64_t>(at), 0, &st) != 0) fail(stage, "缺少部件 '" + n + "'");
    if (!(st.valid & ZIP_STAT_SIZE)) fail(stage, "部件 '" + n + "' 没有记录大小");
    if (st.size > limit) {
        // Only the default limit raises LimitError; a smaller limit given by the caller raises the
        // stage's own error.
        if (limit == kMaxPartBytes) throw LimitError(part_too_large_text(n));
        fail(stage, "部件 '" + n + "' 过大");
    }
    // Counted before anything is inflated: never more than the recorded size is read.
    if (st.size > kMaxInflatedBytes - inflated_) throw LimitError(inflated_too_large_text());
    // The total grows even when the read below later fails.
    inflated_ += st.size;
    zip_file_t* f = zip_fopen_index(z_, st.index, 0);
    if (!f) fail(stage, "无法打开部件 '" + n + "'");
    std::string s;
    s.reserve(st.size);
    advise_large_pages(s.data(), s.capacity());
    s.resize(st.size);
    std::uint64_t got = 0;
    // zip_fread may return fewer bytes than asked, so it loops; zero or a negative result stops,
    // and the short count is then reported as damage.
    while (got < st.size) {
        const zip_int64_t k = zip_fread(f, s.data() + got, st.size - got);
        if (k <= 0) break;
        got += static_cast<std::uint64_t>(k);
    }
    zip_fclose(f);
    if (got != st.size) fail(stage, "部件 '" + n + "' 解压失败(数据损坏)");
    return s;
}

std::string opc_resolve(const std::string& base_dir, std::string target) {
    // A leading '/' is relative to the package root, and each "../" drops one folder of base_dir.
    // For example, base "xl/worksheets/" with "../media/a.png" gives "xl/media/a.png".
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string p = base_dir;
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        if (!p.empty()) p.pop_back();
        auto k = p.rfind('/');
        p = k == std::string::npos ? std::string() : p.substr(0, k + 1);
    }
    while (target.rfind("./", 0) == 0) target.erase(0, 2);
    return p + target;
}

std::vector<Relationship> relationships(const Zip& z, const std::string& part) {
    std::vector<Relationship> out;
    const std::string rels = rels_of(part);
    if (!z.has(rels)) return out;
    const std::string buf = z.read(rels, SheetError::Stage::Open);
    XmlScanner x(buf, rels, SheetError::Stage::Open);
    for (auto t = x.next(); t != XmlScanner::Token::Eof; t = x.next()) {
        if (t != XmlScanner::Token::Start || x.name() != "Relationship") continue;
        Relationship r;
        append_decoded(r.id, x.attr("Id"));
        append_decoded(r.type, x.attr("Type"));
        std::string target;
        append_decoded(target, x.attr("Target"));
        // The root part "" resolves against the root; every other part resolves against its own
        // folder.
        r.target = opc_resolve(part == "" ? std::string() : dir_of(part), sanitize_utf8(target));
        out.push_back(std::move(r));
        if (out.size() > 100'000) fail(SheetError::Stage::Open, "部件 " + rels + " 中的关系过多");
    }
    return out;
}

const Relationship* find_type(const std::vector<Relationship>& rels, std::string_view suffix) {
    for (const auto& r : rels)
        if (std::string_view(r.type).ends_with(suffix)) return &r;
    return nullptr;
}

std::vector<const Relationship*> sheet_parts(const Zip& z, const std::vector<Relationship>& rels, const std::vector<std::string>& ids,
                                             const std::vector<std::string>& names, std::size_t count) {
    std::unordered_map<std::string_view, const Relationship*> by_id;
    // The keys view ids inside rels, so rels must stay unchanged while the map is used.
    for (const auto& r : rels) by_id.emplace(r.id, &r);  // the first of a repeated id counts
    std::unordered_map<std::int64_t, std::size_t> sheet_of_entry;
    std::vector<const Relationship*> out(count, nullptr);
    for (std::size_t k = 0; k < count; ++k) {
        const auto it = by_id.find(ids[k]);
        if (it == by_id.end()) fail(SheetError::Stage::Range, "工作表 '" + names[k] + "' 的部件不在工作簿的关系中");
        const Relationship* rel = it->second;
        // Chart and dialog sheets keep null in out.
        if (std::string_view(rel->type).ends_with("/chartsheet") || std::string_view(rel->type).ends_with("/dialogsheet")) continue;
        out[k] = rel;
        const std::int64_t entry = z.index(rel->target);
        if (entry < 0) continue;  // reported as missing when it is read
        // Keyed by archive entry, so two targets differing only in letter case count as one part.
        const auto [first, fresh] = sheet_of_entry.emplace(entry, k);
        if (!fresh)
            fail(SheetError::Stage::Range,
                 "工作表 '" + names[k] + "' 与工作表 '" + names[first->second] + "' 指向同一个部件 '" + rel->target + "'");
    }
    return out;
}

std::string dir_of(const std::string& part) {
    auto k = part.rfind('/');
    // The folder keeps its trailing slash: "xl/workbook.xml" gives "xl/".
    return k == std::string::npos ? std::string() : part.substr(0, k + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "" gives "_rels/.rels", the package
// root's relationships.
std::string rels_of(const std::string& part) { return dir_of(part) + "_rels/" + part.substr(dir_of(part).size()) + ".rels"; }

}  // namespace detail
}  // namespace orlune::import::sheet
