#pragma once

#include "platform/core/OwnerBound.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace wk {

using TimerId = std::uint64_t;

// One-shot and repeating timers on the engine's clock. Each timer is bound to an owner and dies with it.
class Timers {
public:
    static constexpr int kEndless = 0;

    TimerId after(Owner& owner, double delayMs, std::function<void()> fire);
    // Fires every periodMs, `count` times in all, or without end for kEndless. With `onlyWhile`, the timer
    // is asleep while that does not hold: it fires nothing, is never the next one due (so a loop that sleeps
    // until the next timer sleeps through it) and starts a whole period again once it holds.
    TimerId every(Owner& owner, double periodMs, int count, std::function<void()> fire,
                  std::function<bool()> onlyWhile = {});
    void cancel(TimerId id);
    bool isPending(TimerId id) const { return m_timers.contains(id); }
    // The time the earliest awake timer is due, for a loop that sleeps until then.
    std::optional<double> nextDueMs() const;
    std::size_t pendingCount() const { return m_timers.size(); }

    // Fires every timer that is due at `nowMs`, earliest first; a period that elapsed several times
    // within one step fires that many times.
    void fireDue(double nowMs);
    void setNow(double nowMs) { m_now = nowMs; }

private:
    struct Timer {
        double dueMs;
        double periodMs;
        int remaining; // kEndless for no end
        std::function<void()> fire;
        std::function<bool()> onlyWhile;

        bool isAsleep() const { return onlyWhile && !onlyWhile(); }
    };

    TimerId add(Owner& owner, double delayMs, double periodMs, int count, std::function<void()> fire,
                std::function<bool()> onlyWhile = {});

    OwnerBound<Timer> m_timers;
    double m_now = 0;
};

} // namespace wk
