/*
 * Commands are found by a linear, exact-name scan of a fixed table. run() builds CommandArgs from
 * the payload, calls the command, and turns every thrown fault into a failure reply. run_command
 * does this on the caller's thread and answers an unknown name with the framework's text. dispatch
 * and spawn_command do it in a pool task that hands the single reply to the call's sink.
 */
#include "app/dispatcher.hpp"

#include <memory>
#include <new>
#include <utility>

#include "app/file_commands.hpp"
#include "app/worker_pool.hpp"
#include "import/command.hpp"
#include "ivpt/command.hpp"
#include "ivrt/command.hpp"
#include "pbe/command.hpp"

namespace orlune {
namespace {

struct Entry {
    std::string_view name;
    CommandFn fn;
};

// Adding a command takes one entry here; names are compared whole, and the first match wins.
constexpr Entry kCommands[] = {
    {"read_excel_files", &import::read_excel_files_command},
    {"read_workbook_sheets", &import::read_workbook_sheets_command},
    {"calculate_ivpt", &ivpt::calculate_ivpt_command},
    {"calculate_ivrt", &ivrt::calculate_ivrt_command},
    {"calculate_pbe", &pbe::calculate_pbe_command},
    {"write_file", &write_file_command},
    {"read_file_bytes", &read_file_bytes_command},
    {"show_in_folder", &show_in_folder_command},
};

// InvalidArgs derives from std::runtime_error, so it must be caught before std::exception to keep
// its own text as the failure; bad_alloc likewise gets its out-of-memory text only because it
// comes before the general handler.
Reply run(CommandFn fn, std::string_view name, Payload payload) {
    try {
        const CommandArgs args{std::string(name), std::move(payload)};
        return fn(args);
    } catch (const InvalidArgs& e) {
        return Reply::failure(e.what());
    } catch (const std::bad_alloc&) {
        return Reply::failure("内存不足，命令 " + std::string(name) + " 未能完成");
    } catch (const std::exception& e) {
        return Reply::failure("命令 " + std::string(name) + " 内部错误: " + e.what());
    } catch (...) {
        return Reply::failure("命令 " + std::string(name) + " 内部错误");
    }
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

CommandFn find_command(std::string_view name) {
    for (const Entry& e : kCommands)
        if (e.name == name) return e.fn;
    return nullptr;
}

Reply run_command(std::string_view name, Payload payload) {
    CommandFn fn = find_command(name);
    if (!fn) return Reply::failure(command_not_found(name));
    return run(fn, name, std::move(payload));
}

bool dispatch(Call call) {
    CommandFn fn = find_command(call.name);
    // For an unknown name no task starts, and the call's sink is dropped without being called.
    if (!fn) return false;
    spawn_command(fn, std::move(call));
    return true;
}

void spawn_command(CommandFn fn, Call call) {
    // The call moves into shared ownership by the task's lambda, so the name, payload and sink
    // live until the task ends.
    auto owned = std::make_shared<Call>(std::move(call));
    spawn_task([fn, owned] {
        Reply reply;
        try {
            // The task owns the call: the payload moves into the arguments and is freed with them.
            reply = run(fn, owned->name, std::move(owned->payload));
        } catch (...) {
            // run() answers every fault; this only guards an allocation failure while it did so.
            reply = Reply::failure("内存不足");
        }
        // The sink is moved out and the payload cleared before the reply is sent, so the call no
        // longer holds either while the sink runs.
        ReplySink sink = std::move(owned->reply);
        owned->payload = {};
        sink(std::move(reply));
    });
}

}  // namespace orlune
