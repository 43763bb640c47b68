#include "platform/core/Timers.hpp"

#include <algorithm>

namespace wk {

TimerId Timers::after(Owner& owner, double delayMs, std::function<void()> fire)
{
    return add(owner, delayMs, 0, 1, std::move(fire));
}

TimerId Timers::every(Owner& owner, double periodMs, int count, std::function<void()> fire,
                      std::function<bool()> onlyWhile)
{
    return add(owner, periodMs, periodMs, count, std::move(fire), std::move(onlyWhile));
}

TimerId Timers::add(Owner& owner, double delayMs, double periodMs, int count, std::function<void()> fire,
                    std::function<bool()> onlyWhile)
{
    return m_timers.add(owner,
                        Timer{m_now + std::max(0.0, delayMs), periodMs, count, std::move(fire), std::move(onlyWhile)});
}

void Timers::cancel(TimerId id) { m_timers.remove(id); }

std::optional<double> Timers::nextDueMs() const
{
    std::optional<double> earliest;
    for (const auto& [id, slot] : m_timers)
        if ((!earliest || slot.entry.dueMs < *earliest) && !slot.entry.isAsleep())
            earliest = slot.entry.dueMs;
    return earliest;
}

void Timers::fireDue(double nowMs)
{
    m_now = nowMs;
    // A sleeping timer keeps its next time a period ahead, so waking it never fires a backlog.
    for (auto& [id, slot] : m_timers)
        if (slot.entry.isAsleep())
            slot.entry.dueMs = nowMs + std::max(slot.entry.periodMs, 1.0);
    for (;;) {
        // Earliest due first; ties by creation order.
        std::optional<TimerId> next;
        double nextDue = 0;
        for (const auto& [id, slot] : m_timers)
            if (slot.entry.dueMs <= nowMs && (!next || slot.entry.dueMs < nextDue)) {
                next = id;
                nextDue = slot.entry.dueMs;
            }
        if (!next)
            return;

        Timer& timer = *m_timers.find(*next);
        if (timer.remaining == 1) {
            m_timers.take(*next)->fire();
            continue;
        }
        if (timer.remaining != kEndless)
            --timer.remaining;
        timer.dueMs += std::max(timer.periodMs, 1.0);
        // The callback may cancel this timer or destroy its owner, so it runs from a copy.
        auto fire = timer.fire;
        fire();
    }
}

} // namespace wk
