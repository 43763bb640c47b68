/*
 * Hands work from posting threads to the event thread under a single mutex. Each post also calls
 * the waker, if one is set, while the mutex is held, so a waker that called back into this queue
 * would deadlock.
 */
#include "platform/engine/PostedWork.hpp"

#include <chrono>
#include <utility>

namespace wk {

void PostedWork::post(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_work.push_back(std::move(work));
    m_posted.notify_all();
    if (m_wake)
        m_wake();
}

std::vector<std::function<void()>> PostedWork::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_work, {});
}

bool PostedWork::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_work.empty();
}

void PostedWork::waitFor(double timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_posted.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs), [this] { return !m_work.empty(); });
}

void PostedWork::setWaker(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

void PostedWork::close()
{
    // Declared outside the locked block, so the dropped functions and whatever they captured are
    // destroyed after the mutex is released.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake = nullptr;
        dropped = std::exchange(m_work, {});
    }
}

} // namespace wk
