/*
 * Runs submitted jobs on a fixed set of threads that share one queue, guarded by the mutex. Submit
 * adds at the back and wakes one worker; workers take from the front, so jobs start in the order
 * they were accepted.
 */
#include "PasswordPool.h"

#include <sys/resource.h>
#include <unistd.h>

namespace kanafall::server {

size_t PasswordPool::DefaultThreads() {
    // May be 0 when the count is unknown; 0 and 1 both end as one thread.
    size_t cores = std::thread::hardware_concurrency();
    return cores / 2 > 0 ? cores / 2 : 1;
}

PasswordPool::PasswordPool(size_t threads, size_t queueLimit) : queueLimit(queueLimit) {
    for (size_t i = 0; i < (threads > 0 ? threads : 1); ++i)
        this->threads.emplace_back([this] { Work(); });
}

void PasswordPool::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
    // Leaves nothing to join when the destructor calls Stop again.
    threads.clear();
}

bool PasswordPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping || jobs.size() >= queueLimit) return false;
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
    return true;
}

void PasswordPool::Work() {
    // Checks are the work that can wait: under load the threads that answer requests go first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), NICENESS);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // An empty queue after the wait means stopping is set; jobs still queued are run
            // first.
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}

}  // namespace kanafall::server
