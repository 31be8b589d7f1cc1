#pragma once
// What the records' JSON forms have in common: a record read field by field straight into its
// members, a list of records written under a key, and a record writer's text made into a reply or
// a plain text.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command.hpp"
#include "app/json.hpp"
#include "app/json_writer.hpp"

namespace orlune {

// read_record (object or array form) with field i read as the type of the i-th member into it;
// `fields` and `members` name the same fields in the same order.
template <class R, class... T>
void read_members(json::Source& source, const json::Token& first, std::string_view struct_name,
                  const std::array<FieldSpec, sizeof...(T)>& fields, R& record, T R::*... members) {
    read_record(source, first, struct_name, fields, [&](std::size_t i, json::Source& s, const json::Token& t) {
        std::size_t k = 0;
        // The fold stops at the member whose place is i.
        (void)((k++ == i && (record.*members = read_value<T>(s, t), true)) || ...);
    });
}

// `key`, then the list as an array with each element written by `write(out, element)`.
template <class T, class Write>
JsonWriter& write_list(JsonWriter& out, std::string_view key, const std::vector<T>& list, Write&& write) {
    out.key(key).begin_array();
    for (const T& x : list) write(out, x);
    return out.end_array();
}

// What `write` writes for `value`, as a success reply.
template <class T>
Reply written_reply(void (*write)(JsonWriter&, const T&), const T& value) {
    JsonWriter out;
    write(out, value);
    return std::move(out).reply();
}

// What `write` writes for `value`, as a text.
template <class T>
std::string written_text(void (*write)(JsonWriter&, const T&), const T& value) {
    JsonWriter out;
    write(out, value);
    return std::move(out).take();
}

}  // namespace orlune
