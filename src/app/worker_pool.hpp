#pragma once
// The shared task runtime on which every command runs: a fixed set of worker threads created on
// first use and kept for the life of the process.
#include <functional>

namespace orlune {

// Queues a task on the shared pool (created by the first call). Never blocks on the task.
void spawn_task(std::function<void()> task);

}  // namespace orlune
