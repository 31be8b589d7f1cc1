#include "host/core/reply_cuts.hpp"

namespace orlune::host {
namespace {

// One open array or object while scanning.
struct Frame {
    bool object = false;
    std::size_t mark = 0;  // index of its open operation in the output
    enum { First, AfterValue, AfterComma } state = First;
    std::size_t child_start = 0;  // the element (or the member's key) being read
    std::size_t key_a = 0, key_b = 0;
    bool group = false;  // a slice of small children waiting to be written
    std::size_t group_a = 0, group_b = 0;
};

// A single pass over the text with a stack of open containers (no recursion, so any depth is
// fine). The operations of a container are written speculatively and dropped again when the
// container turns out to fit in a piece. `unit` counts UTF-16 code units: one per UTF-8 lead byte,
// two for the lead byte of a four-byte sequence.
class Cutter {
public:
    Cutter(std::string_view text, std::size_t piece) : t_(text), piece_(piece) {}

    std::vector<Cut> run() {
        skip_ws();
        if (i_ >= t_.size() || (t_[i_] != '[' && t_[i_] != '{')) return {};
        const std::size_t root_start = unit_;
        open(t_[i_] == '{', false, 0, 0);
        while (!stack_.empty()) {
            if (!step()) return {};
        }
        skip_ws();
        if (i_ != t_.size() || unit_ - root_start <= piece_) return {};
        return std::move(out_);
    }

private:
    bool step() {
        Frame& f = stack_.back();
        skip_ws();
        if (i_ >= t_.size()) return false;
        const char c = t_[i_];
        if (f.state != Frame::AfterComma && c == (f.object ? '}' : ']')) {
            advance_ascii(1);
            close();
            return true;
        }
        if (f.state == Frame::AfterValue) {
            if (c != ',') return false;
            advance_ascii(1);
            f.state = Frame::AfterComma;
            return true;
        }
        f.child_start = unit_;
        f.state = Frame::AfterValue;
        if (f.object) {
            if (c != '"') return false;
            f.key_a = unit_;
            if (!skip_string()) return false;
            f.key_b = unit_;
            skip_ws();
            if (i_ >= t_.size() || t_[i_] != ':') return false;
            advance_ascii(1);
            skip_ws();
            if (i_ >= t_.size()) return false;
        }
        const char v = t_[i_];
        if (v == '[' || v == '{') {
            open(v == '{', f.object, f.key_a, f.key_b);
            return true;
        }
        if (!skip_scalar()) return false;
        child_end(stack_.back(), false, 0);
        return true;
    }

    void open(bool object, bool keyed, std::size_t ka, std::size_t kb) {
        Frame f;
        f.object = object;
        f.mark = out_.size();
        out_.push_back({object ? CutOp::OpenObject : CutOp::OpenArray, ka, kb, keyed});
        stack_.push_back(f);
        advance_ascii(1);
    }

    void close() {
        flush(stack_.back());
        out_.push_back({CutOp::Close});
        const std::size_t mark = stack_.back().mark;
        stack_.pop_back();
        if (!stack_.empty()) child_end(stack_.back(), true, mark);
    }

    // A child of `parent` ends here: grouped with its neighbours when it fits in a piece, else
    // kept as cut (a container) or written alone (a scalar).
    void child_end(Frame& parent, bool container, std::size_t mark) {
        const std::size_t s = parent.child_start;
        const std::size_t e = unit_;
        if (e - s <= piece_) {
            if (container) out_.resize(mark);
            if (parent.group && e - parent.group_a > piece_) flush(parent);
            if (!parent.group) {
                parent.group = true;
                parent.group_a = s;
            }
            parent.group_b = e;
        } else if (container) {
            if (parent.group) {
                out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(mark), slice(parent, parent.group_a, parent.group_b));
                parent.group = false;
            }
        } else {
            flush(parent);
            out_.push_back(slice(parent, s, e));
        }
    }

    static Cut slice(const Frame& f, std::size_t a, std::size_t b) {
        return {f.object ? CutOp::Members : CutOp::Elements, a, b, true};
    }

    void flush(Frame& f) {
        if (!f.group) return;
        out_.push_back(slice(f, f.group_a, f.group_b));
        f.group = false;
    }

    void advance_ascii(std::size_t n) {
        i_ += n;
        unit_ += n;
    }

    void skip_ws() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) advance_ascii(1);
    }

    bool skip_string() {
        advance_ascii(1);  // the opening quote
        while (i_ < t_.size()) {
            const auto b = static_cast<unsigned char>(t_[i_]);
            if (b == '"') {
                advance_ascii(1);
                return true;
            }
            if (b == '\\') {
                if (i_ + 1 >= t_.size() || static_cast<unsigned char>(t_[i_ + 1]) >= 0x80) return false;
                advance_ascii(2);
                continue;
            }
            ++i_;
            if (b < 0x80)
                ++unit_;
            else if ((b & 0xC0) != 0x80)
                unit_ += b >= 0xF0 ? 2 : 1;
        }
        return false;
    }

    // A string, number or literal; the page's parse judges the rest of its form.
    bool skip_scalar() {
        if (t_[i_] == '"') return skip_string();
        const std::size_t start = i_;
        while (i_ < t_.size()) {
            const auto b = static_cast<unsigned char>(t_[i_]);
            if (b == ',' || b == ']' || b == '}' || b == ' ' || b == '\n' || b == '\r' || b == '\t') break;
            if (b >= 0x80 || b == '"' || b == '[' || b == '{') return false;
            ++i_;
        }
        unit_ += i_ - start;
        return i_ > start;
    }

    std::string_view t_;
    std::size_t piece_;
    std::size_t i_ = 0;
    std::size_t unit_ = 0;
    std::vector<Frame> stack_;
    std::vector<Cut> out_;
};

}  // namespace

std::vector<Cut> reply_cuts(std::string_view text, std::size_t piece) {
    if (text.size() <= piece) return {};  // never more units than bytes
    return Cutter(text, piece).run();
}

std::string cuts_json(const std::vector<Cut>& cuts) {
    std::string out = "[";
    for (const Cut& c : cuts) {
        if (out.size() > 1) out += ',';
        out += '[';
        out += static_cast<char>('0' + static_cast<int>(c.op));
        if (c.has_range) {
            out += ',';
            out += std::to_string(c.a);
            out += ',';
            out += std::to_string(c.b);
        }
        out += ']';
    }
    out += ']';
    return out;
}

}  // namespace orlune::host
