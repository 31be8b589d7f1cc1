/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until the thread ends. Any
 * exception is caught and carried back to the caller instead of escaping the thread. The job stays
 * on the heap until after the join, so the thread never outlives it.
 */
#include "host/core/stack_thread.hpp"

#include <pthread.h>

#include <memory>

namespace orlune::host {
namespace {

struct ThreadJob {
    std::string name;
    std::function<void()> work;
    std::exception_ptr failure;
};

void* thread_main(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    // Linux limits thread names to 16 bytes, including the terminator, so longer names are cut to
    // 15 characters.
    pthread_setname_np(pthread_self(), job->name.substr(0, 15).c_str());
    try {
        job->work();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

ThreadOutcome run_on_thread(std::size_t stack_size, const std::string& name, std::function<void()> work) {
    ThreadOutcome outcome;
    auto job = std::make_unique<ThreadJob>(ThreadJob{name, std::move(work), nullptr});
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) {
        outcome.create_error = rc;
        return outcome;
    }
    pthread_t thread;
    int rc = pthread_attr_setstacksize(&attr, stack_size);
    // pthread_create is tried only when the stack size was accepted. Either failure's code ends up
    // in create_error, and the work then never runs.
    if (rc == 0) rc = pthread_create(&thread, &attr, &thread_main, job.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        outcome.create_error = rc;
        return outcome;
    }
    pthread_join(thread, nullptr);
    outcome.failure = job->failure;
    return outcome;
}

}  // namespace orlune::host
