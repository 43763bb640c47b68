/*
 * Counts the body bytes in use under one mutex and queues the claims that do not fit yet. Whoever
 * was granted bytes has to hand the same number back through release(), which is also what moves
 * the queue on. The granted callbacks run after the lock is dropped, so they may call the budget
 * again.
 */
#include "seedservice/http/BodyBudget.hpp"

#include <vector>

namespace seedservice {

BodyBudget::BodyBudget(std::size_t maxBytes)
    : m_maxBytes(maxBytes)
{}

BodyBudget::Claim BodyBudget::claim(std::size_t bytes, const std::function<void()>& beforeWaiting,
                                    std::function<void(bool)> granted)
{
    std::lock_guard lock(m_mutex);
    // Later claims wait behind earlier ones, so a large body is not passed over for ever.
    if (m_waiting.empty() && m_held + bytes <= m_maxBytes) {
        m_held += bytes;
        return Claim::Granted;
    }
    if (m_closed || bytes > m_maxBytes)
        return Claim::Refused;
    // Runs under the lock, so it must not call the budget itself, and no grant can overtake it.
    beforeWaiting();
    m_waiting.push_back({bytes, std::move(granted)});
    return Claim::Waiting;
}

bool BodyBudget::tryClaim(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_held + bytes > m_maxBytes)
        return false;
    m_held += bytes;
    return true;
}

void BodyBudget::release(std::size_t bytes)
{
    std::vector<std::function<void(bool)>> grants;
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
        while (!m_waiting.empty() && m_held + m_waiting.front().bytes <= m_maxBytes) {
            // Counted here on the claimant's behalf, before its callback runs.
            m_held += m_waiting.front().bytes;
            grants.push_back(std::move(m_waiting.front().granted));
            m_waiting.pop_front();
        }
    }
    for (auto& grant : grants)
        grant(true);
}

void BodyBudget::close()
{
    std::deque<Waiting> refused;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        refused.swap(m_waiting);
    }
    for (auto& waiting : refused)
        waiting.granted(false);
}

} // namespace seedservice
