#pragma once
// A small pull scanner for large XML parts (worksheets), so that they need no document tree:
// start tags with their attributes, end tags and text, with entities and CDATA decoded. It
// checks only what the readers rely on (tags and attributes close, the text ends inside the part).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/sheet.hpp"

namespace orlune::import::sheet::detail {

struct XmlAttr {
    std::string_view name;   // local name, without prefix
    std::string_view qname;  // name as written, with prefix
    std::string_view raw;    // value as written (entities not decoded)
};

class XmlScanner {
public:
    enum class Token { Start, End, Text, Eof };

    // `stage` tells how a fault of this part is reported (workbook-level parts: Open).
    XmlScanner(std::string_view xml, std::string part, SheetError::Stage stage = SheetError::Stage::Range);

    // The next token. Start: name() and attrs(), self_closing(); End: name(); Text: decode_text_to().
    Token next();
    std::string_view name() const { return name_; }
    const std::vector<XmlAttr>& attrs() const { return attrs_; }
    bool self_closing() const { return self_closing_; }
    std::string_view attr(std::string_view local) const;
    // By the name as written ("office:value-type"), where prefixes tell attributes apart.
    std::string_view qattr(std::string_view qname) const;
    // Writes the current text token, decoded (entities, CDATA, line ends), to `out`, which may lie
    // inside the scanned buffer anywhere before the token's end (decoding never makes a text
    // longer). Returns the end.
    char* decode_text_to(char* out) const;
    // Where the current token starts in the buffer.
    std::size_t token_begin() const { return begin_; }

    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t begin_ = 0;
    std::string part_;
    SheetError::Stage stage_;
    std::string_view name_;
    std::vector<XmlAttr> attrs_;
    bool self_closing_ = false;
    std::string_view text_;
    bool cdata_ = false;
};

// Decodes XML entities and line ends of raw text or attribute values into `out`.
void append_decoded(std::string& out, std::string_view raw);
// The same into memory at `out`, which may overlap `raw` when it does not start after it (the
// decoded text is never longer than the raw one). Returns the end of what was written.
char* decode_to(char* out, std::string_view raw);

}  // namespace orlune::import::sheet::detail
