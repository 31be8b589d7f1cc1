#include "app/worker_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace orlune {
namespace {

class Pool {
public:
    explicit Pool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) std::thread([this] { run(); }).detach();
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
    }

private:
    // Workers live until the process ends; closing the window ends the process with any task
    // still running, so nothing joins them.
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mu_);
                cv_.wait(lock, [this] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            // A task answers its own faults; whatever still escapes (a reply channel that throws)
            // must not end the worker and with it the program.
            try {
                task();
            } catch (...) {
            }
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

Pool& pool() {
    static Pool* p = [] {
        try {
            return new Pool(std::max(4u, std::thread::hardware_concurrency()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed to start the task runtime: %s\n", e.what());
            std::fflush(stderr);
            std::_Exit(101);
        }
    }();
    return *p;
}

}  // namespace

void spawn_task(std::function<void()> task) { pool().post(std::move(task)); }

}  // namespace orlune
