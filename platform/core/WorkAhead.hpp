#pragma once

#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace wk {

// Work started on a helper thread for a result this thread wants later, such as pictures decoded while the
// window is made. The helper touches only what the work captures until take() has waited for it.
template<typename Result>
class WorkAhead {
public:
    WorkAhead() = default;
    // A result not taken is dropped: an owner whose result holds resources takes it first.
    ~WorkAhead() { take(); }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Work started before and not taken is waited for and dropped first.
    void start(std::function<Result()> work)
    {
        take();
        m_thread = std::thread([this, work = std::move(work)] { m_result = work(); });
    }

    // Waits for the work started last and hands over its result, once; none when nothing was started since.
    std::optional<Result> take()
    {
        if (!m_thread.joinable())
            return std::nullopt;
        m_thread.join();
        return std::exchange(m_result, std::nullopt);
    }

private:
    std::optional<Result> m_result;
    std::thread m_thread;
};

} // namespace wk
