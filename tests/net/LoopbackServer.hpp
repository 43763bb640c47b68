#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace wk::test {

// An HTTP server on 127.0.0.1 at a free port, run on its own thread. Add routes, then start().
class LoopbackServer {
public:
    static constexpr auto kStallLimit = std::chrono::seconds(10);

    LoopbackServer() = default;
    ~LoopbackServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        if (!m_thread.joinable())
            return;
        // A stop() that comes before the listen loop is running is lost.
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_server.stop();
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& routes() { return m_server; }

    void start()
    {
        m_server.set_keep_alive_timeout(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // For a handler that must not answer: holds it until the server shuts down, or kStallLimit at most.
    void stall()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait_for(lock, kStallLimit, [this] { return m_stopping; });
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
};

} // namespace wk::test
