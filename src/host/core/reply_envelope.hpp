#pragma once
// The envelope in which the page's bridge receives the one reply of a call, made ready on the
// thread that produced the reply (a worker), so that the main thread only hands it to the page.
//
//   {"id":N,"ok":true,"json":"<the value's JSON text, as a JSON string>"}
//   {"id":N,"ok":false,"error":"<the failure text>"}
//   {"id":N,"ok":true,"fetch":"/__reply/<token>","cuts":[...]}   a large value (see reply_cuts.hpp)
//
// The page parses the value's text itself (JSON.parse, or the cuts for a large text), so every
// value reaches it as JSON.parse of its text gives it, whatever its size: a key "__proto__" stays
// an own key. The envelope's own keys are fixed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/command.hpp"
#include "host/core/reply_store.hpp"

namespace orlune::host {

struct ReplyLimits {
    // A success text of at least this many bytes goes into the store for the page to fetch; the
    // page parses it in slices of at most `piece` UTF-16 units.
    std::size_t large;
    std::size_t piece;
};

// The window's limits: a 64 KiB text is parsed whole in well under a millisecond; longer ones are
// fetched (evaluating a large text in the script holds the page's thread for seconds).
inline constexpr ReplyLimits kPageReplyLimits{64 * 1024, 128 * 1024};

struct PreparedReply {
    std::string envelope;  // the envelope's JSON text
    std::string token;     // the store entry that a large text went into; empty for none
};

// The envelope of one reply. A large success text goes into `store` with its cuts computed here.
// Never throws: when memory runs out on the way, the envelope is a failure that says so.
PreparedReply prepare_reply(std::uint64_t id, Reply reply, ReplyStore& store,
                            ReplyLimits limits = kPageReplyLimits) noexcept;

}  // namespace orlune::host
