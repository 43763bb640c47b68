/*
 * Runs posted work on threads that share one queue, with a mutex guarding the queue, the idle
 * count and the stop flag. A post starts a thread when none is idle and the bound allows it, and
 * otherwise wakes one.
 */
#include "seedservice/core/WorkerPool.hpp"

#include <algorithm>

namespace seedservice {

WorkerPool::WorkerPool(std::size_t maxThreads)
    : m_maxThreads(std::max<std::size_t>(maxThreads, 1))
{}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined without the lock, which the threads need to finish; once m_stopping is set, post adds
    // no more threads, so the vector holds still.
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WorkerPool::post(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        lock.unlock();
        work();
        return;
    }
    m_queue.push_back(std::move(work));
    if (m_idle == 0 && m_threads.size() < m_maxThreads)
        m_threads.emplace_back([this] { serve(); });
    else
        m_wake.notify_one();
}

void WorkerPool::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        // An empty queue after the wait means stopping; work still queued is run first.
        if (m_queue.empty())
            return;
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        // Work runs unlocked, so it may itself post and does not hold up the other threads.
        lock.unlock();
        work();
        lock.lock();
    }
}

} // namespace seedservice
