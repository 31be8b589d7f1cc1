#include "app/command.hpp"

namespace orlune {

CommandArgs::CommandArgs(std::string command, const Payload& payload) : command_(std::move(command)) {
    if (payload.kind == Payload::Kind::Bytes) {
        bytes_ = true;
        return;
    }
    try {
        value_ = json::parse(payload.data);
        parsed_ok_ = true;
    } catch (const DecodeError& e) {
        parse_error_ = e.what();
    }
}

void CommandArgs::fail(std::string_view key, std::string_view reason) const {
    throw InvalidArgs("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(reason));
}

const Json& CommandArgs::raw(std::string_view key) const {
    if (bytes_)
        fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    if (!parsed_ok_) fail(key, parse_error_);
    if (value_.is_object()) {
        auto it = value_.find(key);
        if (it != value_.end()) return *it;
    }
    fail(key, "command " + command_ + " missing required key " + std::string(key));
}

Reply Reply::value(const Json& v) {
    try {
        return {true, v.dump()};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

std::string bytes_to_json(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 + 2);
    out.push_back('[');
    bool first = true;
    for (unsigned char c : bytes) {
        if (!first) out.push_back(',');
        first = false;
        if (c >= 100) out.push_back(static_cast<char>('0' + c / 100));
        if (c >= 10) out.push_back(static_cast<char>('0' + (c / 10) % 10));
        out.push_back(static_cast<char>('0' + c % 10));
    }
    out.push_back(']');
    return out;
}

}  // namespace orlune
