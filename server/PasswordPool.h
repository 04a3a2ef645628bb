#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kanafall::server {

// A few threads of their own for password hashing: each check takes 19 MiB and tens of
// milliseconds, so run on the threads that read requests it would starve every other request. The
// queue is bounded, so a flood of logins is refused instead of waiting without end.
class PasswordPool {
  public:
    // The default size: half the cores, at least one.
    static size_t DefaultThreads();

    PasswordPool(size_t threads, size_t queueLimit);
    ~PasswordPool() { Stop(); }
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // false when the queue is full or the pool has stopped (the job is not run).
    bool Submit(std::function<void()> job);
    // Finishes the jobs already queued, then joins the threads.
    void Stop();

  private:
    // How much lower than the I/O threads the pool's threads run (Linux per-thread nice).
    static constexpr int NICENESS = 10;

    void Work();

    size_t queueLimit;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace kanafall::server
