#pragma once
// Where the page may cut a large reply's JSON text so that it parses it in small slices, one task
// each, instead of in one long task.
//
// The cuts are a list of operations in text order, offsets in UTF-16 code units of the text (what
// String.prototype.slice takes):
//   [0,a,b]           elements: JSON.parse('[' + text.slice(a,b) + ']'), each pushed onto the open array
//   [1,a,b]           members: JSON.parse('{' + text.slice(a,b) + '}'), each defined on the open object
//   [2] / [2,ka,kb]   open an array: the next element, or the member whose key is text.slice(ka,kb)
//                     (the key's JSON string text) when the open container is an object
//   [3] / [3,ka,kb]   open an object, the same way
//   [4]               close the open container
// The first operation opens the root. Consecutive elements or members are grouped into slices of at
// most `piece` units; a value that fits in a piece is never split; a larger array or object is
// opened and cut itself; a larger scalar (a long string) travels alone. No cuts: parse the text whole.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::host {

enum class CutOp : unsigned char { Elements = 0, Members = 1, OpenArray = 2, OpenObject = 3, Close = 4 };

struct Cut {
    CutOp op;
    // Elements/Members: the slice; OpenArray/OpenObject inside an object: the key's text; else 0, 0.
    std::size_t a = 0;
    std::size_t b = 0;
    bool has_range = false;
};

// The cuts of one JSON text. Empty when the text fits in a piece, when its root is a scalar, or
// when it is not well-formed JSON (the page then parses it whole and reports the fault).
std::vector<Cut> reply_cuts(std::string_view text, std::size_t piece);

// The cuts as the JSON array the page takes, "[[3],[1,1,9],[2,10,16],[0,17,200],[4],[4]]".
std::string cuts_json(const std::vector<Cut>& cuts);

}  // namespace orlune::host
