#pragma once
// The command dispatcher: exact-name match against the program's commands, one task per call on
// the shared worker pool, exactly one reply per call.
#include <functional>
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune {

// Receives the reply of one call. Called exactly once, on a worker thread.
using ReplySink = std::function<void(Reply)>;

struct Call {
    std::string name;
    Payload payload;
    ReplySink reply;
};

// The program's commands, compared whole and byte for byte. Null when the name is not one.
CommandFn find_command(std::string_view name);

// Hands a call to a new task and returns at once (true); false, with the call dropped unanswered,
// when the name is not a command. The pool is created by the first call.
bool dispatch(Call call);

// Runs `fn` for the call as a new task on the shared pool and returns at once; the task answers
// exactly once, whatever `fn` throws. dispatch() uses it for the command that the name selects.
void spawn_command(CommandFn fn, Call call);

// Runs one command on the calling thread: decoding, work, encoding, with every fault turned into
// a failure reply. The text for an unknown name is the framework's "Command <name> not found".
Reply run_command(std::string_view name, Payload payload);

// The framework's answer to a name that matches no command.
std::string command_not_found(std::string_view name);

}  // namespace orlune
