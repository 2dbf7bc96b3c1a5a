// Worker threads that signals leave alone.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// Starts a thread with every asynchronous signal blocked in it: the stop
// signals reach the watcher, and a lease's break reaches the thread that
// acts on its flag, so neither ever interrupts a worker's calls. The faults
// a thread causes itself stay deliverable. The calling thread's mask is as
// before. Throws std::system_error when no thread can be started.
std::thread StartWorkerThread(std::function<void()> body);

}  // namespace platform
