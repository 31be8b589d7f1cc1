#pragma once
// Runs one piece of work on a named thread with a stack of an exact size and waits for it.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace orlune::host {

inline constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;  // 8 MiB

struct ThreadOutcome {
    int create_error = 0;           // errno-style code when the thread could not be created
    std::exception_ptr failure;     // what the work threw, if anything
};

// Starts the thread (pthread attributes give the stack size), runs `work` on it and joins it.
ThreadOutcome run_on_thread(std::size_t stack_size, const std::string& name, std::function<void()> work);

}  // namespace orlune::host
