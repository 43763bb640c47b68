#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace seedservice {

// Closes connections that overrun a deadline even while they keep trickling bytes: a request head that
// takes too long in all, or a body that does. An idle-time limit alone lets a client sending one header
// line every few seconds hold a connection for ever.
class ConnectionDeadlines {
public:
    // One open connection; its deadline is set and cleared without the lock as requests come and go.
    class Watch {
    public:
        explicit Watch(int socket)
            : m_socket(socket)
        {}
        void closeBy(std::chrono::steady_clock::time_point deadline)
        {
            m_deadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
        }
        void noDeadline() { m_deadline.store(kNone, std::memory_order_relaxed); }

    private:
        friend class ConnectionDeadlines;
        static constexpr auto kNone = std::numeric_limits<std::chrono::steady_clock::rep>::max();
        int m_socket;
        std::atomic<std::chrono::steady_clock::rep> m_deadline{kNone};
    };

    explicit ConnectionDeadlines(std::chrono::milliseconds checkEvery);
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // The server keeps the socket open until it calls forget.
    Watch* watch(int socket);
    void forget(Watch* watch);

private:
    void run();

    std::chrono::milliseconds m_checkEvery;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::unordered_set<Watch*> m_watches;
    std::thread m_thread;
};

} // namespace seedservice
