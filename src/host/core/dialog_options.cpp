/*
 * Decodes the page's dialog arguments into FileDialogOptions and MessageOptions, and turns decoded
 * filters and default paths into the forms the native file dialogs take. Field values go through
 * decode<T>, so a wrongly typed field raises the decoder's error. Absent or null fields keep the
 * struct defaults. wildcard and start_location work only on values that are already decoded.
 */
#include "host/core/dialog_options.hpp"

#include <filesystem>
#include <system_error>

namespace orlune::host {
namespace {

// A missing key and a JSON null are treated alike, and out keeps the value it already had.
template <class T>
void field(const Json& object, const char* key, T& out) {
    const Json* v = json::member(object, key);
    if (!v || v->is_null()) return;
    out = decode<T>(*v);
}

DialogFilter decode_filter(const Json& v) {
    DialogFilter f;
    // Each listed member name is sent to its handler, which writes straight into f.
    decode_record(v, "DialogFilter",
                  {{"name", false, [&](const Json& j) { f.name = decode<std::string>(j); }},
                   {"extensions", false, [&](const Json& j) { f.extensions = decode<std::vector<std::string>>(j); }}});
    return f;
}

}  // namespace

FileDialogOptions file_dialog_options(const CommandArgs& args) {
    return args.get_with("options", [](const Json& v) {
        FileDialogOptions o;
        // A null options argument gives all defaults. Any other value that is not an object is
        // rejected with a type error naming DialogOptions.
        if (v.is_null()) return o;
        if (!v.is_object()) json::invalid_type(v, "struct DialogOptions");
        field(v, "title", o.title);
        field(v, "multiple", o.multiple);
        field(v, "directory", o.directory);
        field(v, "defaultPath", o.default_path);
        // Filters are decoded one element at a time by decode_filter, and null filters leave the
        // list empty.
        if (const Json* f = json::member(v, "filters"); f && !f->is_null()) o.filters = decode_list(*f, decode_filter);
        return o;
    });
}

MessageOptions message_options(const CommandArgs& args) {
    MessageOptions o;
    o.message = args.get<std::string>("message");
    // An absent key gives nullopt, and so does JSON null, because the value is decoded as an
    // optional string. A decode error is reported against that key through args.fail.
    auto optional_text = [&](const char* key) -> std::optional<std::string> {
        const Json* v = args.find(key);  // the payload is an object: `message` was read
        if (!v) return std::nullopt;
        try {
            return decode<std::optional<std::string>>(*v);
        } catch (const DecodeError& e) {
            args.fail(key, e.what());
        }
    };
    o.title = optional_text("title");
    o.ok_label = optional_text("okLabel");
    o.cancel_label = optional_text("cancelLabel");
    // The kind is matched case-sensitively against three names, and an absent or null kind keeps
    // Info. An unknown value is echoed back, shortened by cut_echo.
    if (auto kind = optional_text("kind")) {
        if (*kind == "warning")
            o.kind = MessageKind::Warning;
        else if (*kind == "error")
            o.kind = MessageKind::Error;
        else if (*kind == "info")
            o.kind = MessageKind::Info;
        else
            args.fail("kind", "unknown variant `" + json::cut_echo(*kind) + "`, expected one of `info`, `warning`, `error`");
    }
    return o;
}

// Example: {"Images",{"png","","*"}} then {"Empty",{""}} gives "Images (*.png;*)|*.png;*". Empty
// extensions are dropped, and a filter left with no patterns is omitted together with its "|".
std::string wildcard(const std::vector<DialogFilter>& filters) {
    std::string out;
    for (const DialogFilter& f : filters) {
        std::string patterns;
        for (const std::string& e : f.extensions) {
            if (e.empty()) continue;
            if (!patterns.empty()) patterns += ";";
            patterns += e == "*" ? "*" : "*." + e;
        }
        if (patterns.empty()) continue;
        if (!out.empty()) out += "|";
        out += f.name + " (" + patterns + ")|" + patterns;
    }
    return out;
}

StartLocation start_location(const std::optional<std::string>& default_path) {
    // Both nullopt and an empty path give an empty folder and an empty file.
    if (!default_path || default_path->empty()) return {};
    const std::string& p = *default_path;
    std::error_code ec;
    // is_directory reports its errors through ec, so a path that cannot be checked counts as not
    // being a folder.
    if (p.back() == '/' || std::filesystem::is_directory(p, ec)) return {p, ""};
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return {"", p};
    // Examples: "/a/b.txt" gives {"/a","b.txt"}; "/b.txt" gives {"/","b.txt"}, because a slash at
    // 0 keeps the root; "b.txt" gives {"","b.txt"}.
    return {p.substr(0, slash == 0 ? 1 : slash), p.substr(slash + 1)};
}

}  // namespace orlune::host
