/*
 * Tokenizes an XML buffer in one forward pass without building a tree. next() moves a byte
 * position through the buffer and skips processing instructions, comments and declarations. It
 * returns start tags, end tags or text, and keeps the current name, attributes and text as views
 * into the buffer. Names are cut to the part after the first colon, and each attribute also keeps
 * its written form. Text and attribute values stay raw until a caller decodes them through
 * decode_text_to, decode_to or append_decoded, which share one decoder for entities, character
 * references and line ends. Malformed markup ends the scan with a SheetError that names the part
 * and a byte offset.
 */
#include "import/xml_scan.hpp"

#include <charconv>
#include <cstring>

#include "import/sheet_common.hpp"

namespace orlune::import::sheet::detail {
namespace {

// Anything but white space and the markup delimiters counts as a name character, so a name is only
// checked for where it ends, not for what it holds.
bool name_char(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/' && c != '=' && c != '<'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Strips everything up to and including the first colon: "x:row" gives "row", and a name without a
// colon is returned whole.
std::string_view local(std::string_view n) {
    auto k = n.find(':');
    return k == std::string_view::npos ? n : n.substr(k + 1);
}

}  // namespace

XmlScanner::XmlScanner(std::string_view xml, std::string part, SheetError::Stage stage)
    : s_(xml), part_(std::move(part)), stage_(stage) {
    // A UTF-8 byte order mark at the very start is skipped, so the first token begins after it.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

void XmlScanner::fail(const std::string& what) const {
    // Inside next(), pos_ is only advanced once a token is complete, so a failure there reports
    // the token's start; a start tag opening at byte 120 that never closes reports 120.
    throw SheetError(stage_, "部件 " + part_ + " 第 " + std::to_string(pos_) + " 字节处 XML 格式错误: " + what);
}

std::string_view XmlScanner::attr(std::string_view name) const {
    // Linear search over the last start tag's attributes, where the first local-name match wins:
    // "a:val" and "b:val" both answer "val". An empty view comes back when nothing matches.
    for (const auto& a : attrs_)
        if (a.name == name) return a.raw;
    return {};
}

std::string_view XmlScanner::qattr(std::string_view qname) const {
    for (const auto& a : attrs_)
        if (a.qname == qname) return a.raw;
    return {};
}

XmlScanner::Token XmlScanner::next() {
    const std::size_t n = s_.size();
    for (;;) {
        if (pos_ >= n) return Token::Eof;
        // Reset on every pass, so after skipped comments or instructions token_begin() points at
        // the token actually returned.
        begin_ = pos_;
        if (s_[pos_] != '<') {
            // Text runs to the next '<' or the buffer's end and is kept raw; cdata_ false makes
            // decode_text_to decode entities and line ends later.
            const std::size_t lt = s_.find('<', pos_);
            const std::size_t end = lt == std::string_view::npos ? n : lt;
            text_ = s_.substr(pos_, end - pos_);
            cdata_ = false;
            pos_ = end;
            return Token::Text;
        }
        const std::string_view rest = s_.substr(pos_);
        // These prefix checks must stay in this order: "<!--" and "<![CDATA[" also begin with "<!"
        // and would otherwise be skipped as declarations.
        if (rest.starts_with("<?")) {
            const std::size_t e = s_.find("?>", pos_ + 2);
            if (e == std::string_view::npos) fail("处理指令没有结束");
            pos_ = e + 2;
            continue;
        }
        if (rest.starts_with("<!--")) {
            const std::size_t e = s_.find("-->", pos_ + 4);
            if (e == std::string_view::npos) fail("注释没有结束");
            pos_ = e + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t e = s_.find("]]>", pos_ + 9);
            if (e == std::string_view::npos) fail("CDATA 段没有结束");
            text_ = s_.substr(pos_ + 9, e - pos_ - 9);
            cdata_ = true;
            pos_ = e + 3;
            return Token::Text;
        }
        if (rest.starts_with("<!")) {
            const std::size_t e = s_.find('>', pos_ + 2);
            if (e == std::string_view::npos) fail("声明没有结束");
            pos_ = e + 1;
            continue;
        }
        if (rest.starts_with("</")) {
            std::size_t i = pos_ + 2;
            const std::size_t b = i;
            while (i < n && name_char(s_[i])) ++i;
            // Only the local name is kept; spaces may follow it, but no attributes, before the
            // '>'.
            name_ = local(s_.substr(b, i - b));
            while (i < n && space(s_[i])) ++i;
            if (i >= n || s_[i] != '>' || name_.empty()) fail("结束标签有误");
            pos_ = i + 1;
            return Token::End;
        }
        std::size_t i = pos_ + 1;
        const std::size_t b = i;
        while (i < n && name_char(s_[i])) ++i;
        if (i == b) fail("开始标签有误");
        name_ = local(s_.substr(b, i - b));
        // Cleared only when a new start tag is read, so attrs() still describes the last start tag
        // while End and Text tokens follow.
        attrs_.clear();
        self_closing_ = false;
        for (;;) {
            while (i < n && space(s_[i])) ++i;
            if (i >= n) fail("开始标签没有结束");
            if (s_[i] == '>') {
                ++i;
                break;
            }
            if (s_[i] == '/') {
                if (i + 1 >= n || s_[i + 1] != '>') fail("开始标签有误");
                self_closing_ = true;
                i += 2;
                break;
            }
            const std::size_t ab = i;
            while (i < n && name_char(s_[i])) ++i;
            const std::string_view aname = s_.substr(ab, i - ab);
            while (i < n && space(s_[i])) ++i;
            if (aname.empty() || i >= n || s_[i] != '=') fail("属性有误");
            ++i;
            while (i < n && space(s_[i])) ++i;
            if (i >= n || (s_[i] != '"' && s_[i] != '\'')) fail("属性值有误");
            const char q = s_[i++];
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside it; it is stored undecoded.
            const std::size_t e = s_.find(q, i);
            if (e == std::string_view::npos) fail("属性值没有结束");
            attrs_.push_back({local(aname), aname, s_.substr(i, e - i)});
            i = e + 1;
        }
        pos_ = i;
        return Token::Start;
    }
}

namespace {

// The characters of the entities decoded below ("amp", "#x4E2D", "#25991").
bool entity_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#'; }

// Decodes `raw` piece by piece: `plain` receives runs of text as written, `code` one code point.
template <class Plain, class Code>
void decode(std::string_view raw, Plain&& plain, Code&& code) {
    // The next '&' or CR from `from` (one plain loop: most values are a few bytes without either).
    const auto special = [&](std::size_t from) {
        for (std::size_t j = from; j < raw.size(); ++j)
            if (raw[j] == '&' || raw[j] == '\r') return j;
        return std::string_view::npos;
    };
    std::size_t i = 0;
    // Each round passes on the plain run before the next special byte, then handles exactly one CR
    // or one '&'.
    while (i < raw.size()) {
        const std::size_t k = special(i);
        if (k == std::string_view::npos) {
            plain(raw.substr(i));
            return;
        }
        plain(raw.substr(i, k - i));
        // CRLF and a lone CR both become a single LF, the XML line-end normalization.
        if (raw[k] == '\r') {
            code('\n');
            i = k + 1 < raw.size() && raw[k + 1] == '\n' ? k + 2 : k + 1;
            continue;
        }
        // The entity's name runs to the first character that no entity holds, and only a ';'
        // there ends it. The run stops at the next '&', so each byte is looked at a bounded number
        // of times however many '&' are never closed.
        std::size_t semi = k + 1;
        while (semi < raw.size() && entity_char(raw[semi])) ++semi;
        // Without a ';' right after the name, as in "a & b", the entity stays empty and takes the
        // not-an-entity path.
        if (semi == raw.size() || raw[semi] != ';') semi = std::string_view::npos;
        const std::string_view ent = semi == std::string_view::npos ? std::string_view() : raw.substr(k + 1, semi - k - 1);
        std::uint32_t cp = 0;
        bool ok = true;
        if (ent == "lt") code('<');
        else if (ent == "gt") code('>');
        else if (ent == "amp") code('&');
        else if (ent == "quot") code('"');
        else if (ent == "apos") code('\'');
        else if (ent.size() > 1 && ent[0] == '#') {
            // Only a lowercase 'x' selects base 16: "&#x4E2D;" parses 4E2D as 0x4E2D, and
            // "&#25991;" parses in base 10.
            const bool hex = ent[1] == 'x';
            const char* first = ent.data() + (hex ? 2 : 1);
            const char* last = ent.data() + ent.size();
            auto res = std::from_chars(first, last, cp, hex ? 16 : 10);
            // The digits must be present, fully consumed, fit in 32 bits and stay within the
            // Unicode range; surrogate values are replaced by U+FFFD.
            ok = first != last && res.ec == std::errc() && res.ptr == last && cp <= 0x10FFFF;
            if (ok) code((cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
        } else {
            ok = false;
        }
        if (!ok) {  // not an entity: kept as written
            // Only the '&' is emitted here, and scanning resumes right after it, so the rest of an
            // unknown entity such as "&nbsp;" goes out as a plain run.
            plain(raw.substr(k, 1));
            i = k + 1;
            continue;
        }
        i = semi + 1;
    }
}

}  // namespace

void append_decoded(std::string& out, std::string_view raw) {
    decode(raw, [&](std::string_view s) { out.append(s); }, [&](std::uint32_t cp) { utf8_append(out, cp); });
}

char* decode_to(char* out, std::string_view raw) {
    decode(
        raw,
        [&](std::string_view s) {
            // Each entity and CRLF shrinks, so the write position never passes the read position;
            // memmove copes with the overlap of in-place decoding, and a run already at its place
            // is not copied.
            if (out != s.data()) std::memmove(out, s.data(), s.size());
            out += s.size();
        },
        [&](std::uint32_t cp) {
            // Encoded into a four-byte scratch buffer, and only the n bytes produced are copied
            // out.
            char buf[4];
            const std::size_t n = utf8_encode(buf, cp);
            std::memcpy(out, buf, n);
            out += n;
        });
    return out;
}

char* XmlScanner::decode_text_to(char* out) const {
    // CDATA content is copied verbatim, with no entity or line-end decoding.
    if (!cdata_) return decode_to(out, text_);
    if (out != text_.data()) std::memmove(out, text_.data(), text_.size());
    return out + text_.size();
}

}  // namespace orlune::import::sheet::detail
