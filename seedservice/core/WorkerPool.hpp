#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace seedservice {

// Threads for long work, such as an upload whose pictures are re-encoded, so that the server's event
// loops go on serving everyone else meanwhile. Threads are started as the work needs them, up to a
// bound, and then kept.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Once stopped, work is run at once on the posting thread.
    void post(std::function<void()> work);
    // Runs what was posted, then joins the threads; safe to call twice.
    void stop();

private:
    void serve();

    std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

} // namespace seedservice
