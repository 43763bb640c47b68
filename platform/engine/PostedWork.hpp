#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wk {

// Work other threads hand to the event thread. post() may be called from any thread and wakes the event
// loop's sleep; the event thread takes what came once a frame. Once closed, what is posted is dropped.
class PostedWork {
public:
    void post(std::function<void()> work);
    std::vector<std::function<void()>> take();
    bool empty() const;
    // Sleeps until work is posted or timeoutMs pass.
    void waitFor(double timeoutMs);
    // Also called on the posting thread for each post, for a sleep this queue cannot end itself (the
    // window's wait for input).
    void setWaker(std::function<void()> wake);
    void close();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<std::function<void()>> m_work;
    std::function<void()> m_wake;
    bool m_closed = false;
};

// What a thread keeps to post to the event thread: it stays safe to use after the engine has gone.
class WorkPoster {
public:
    explicit WorkPoster(std::shared_ptr<PostedWork> queue)
        : m_queue(std::move(queue))
    {}
    void post(std::function<void()> work) const { m_queue->post(std::move(work)); }

private:
    std::shared_ptr<PostedWork> m_queue;
};

} // namespace wk
