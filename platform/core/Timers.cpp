#include "platform/core/Timers.hpp"

#include <algorithm>
#include <vector>

namespace wk {

TimerId Timers::after(Owner& owner, double delayMs, std::function<void()> fire)
{
    return add(owner, delayMs, 0, 1, std::move(fire));
}

TimerId Timers::every(Owner& owner, double periodMs, int count, std::function<void()> fire)
{
    return add(owner, periodMs, periodMs, count, std::move(fire));
}

TimerId Timers::add(Owner& owner, double delayMs, double periodMs, int count, std::function<void()> fire)
{
    auto id = m_nextId++;
    auto binding = owner.bind([this, id] { m_timers.erase(id); });
    m_timers.emplace(id, Timer{m_now + std::max(0.0, delayMs), periodMs, count, std::move(fire), &owner, binding});
    return id;
}

void Timers::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second.owner->unbind(it->second.binding);
    m_timers.erase(it);
}

void Timers::fireDue(double nowMs)
{
    m_now = nowMs;
    for (;;) {
        // Earliest due first; ties by creation order.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.dueMs <= nowMs && (next == m_timers.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        if (next == m_timers.end())
            return;

        auto id = next->first;
        auto& timer = next->second;
        bool last = timer.remaining == 1;
        if (last) {
            timer.owner->unbind(timer.binding);
        } else {
            if (timer.remaining != kEndless)
                --timer.remaining;
            timer.dueMs += std::max(timer.periodMs, 1.0);
        }
        // The callback may cancel this timer or destroy its owner, so it runs from a copy.
        auto fire = last ? std::move(timer.fire) : timer.fire;
        if (last)
            m_timers.erase(id);
        fire();
    }
}

} // namespace wk
