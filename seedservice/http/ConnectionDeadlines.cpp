/*
 * Runs one thread that wakes every m_checkEvery and shuts down the sockets whose deadline has
 * passed, so a connection may overrun by about one interval. Each Watch belongs to this class from
 * watch() until forget() deletes it, or the destructor does once the thread is joined.
 */
#include "seedservice/http/ConnectionDeadlines.hpp"

#include <sys/socket.h>

namespace seedservice {

ConnectionDeadlines::ConnectionDeadlines(std::chrono::milliseconds checkEvery)
    : m_checkEvery(checkEvery)
{
    m_thread = std::thread([this] { run(); });
}

ConnectionDeadlines::~ConnectionDeadlines()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    for (Watch* watch : m_watches)
        delete watch;
}

ConnectionDeadlines::Watch* ConnectionDeadlines::watch(int socket)
{
    auto* watch = new Watch(socket);
    std::lock_guard lock(m_mutex);
    m_watches.insert(watch);
    return watch;
}

void ConnectionDeadlines::forget(Watch* watch)
{
    {
        // Waits out a running pass, so run() cannot touch the watch once it is deleted.
        std::lock_guard lock(m_mutex);
        m_watches.erase(watch);
    }
    delete watch;
}

void ConnectionDeadlines::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_checkEvery, [this] { return m_stopping; })) {
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (Watch* watch : m_watches) {
            if (watch->m_deadline.load(std::memory_order_relaxed) <= now) {
                // Shutting the socket down wakes the server's loop, which then closes the connection itself.
                shutdown(watch->m_socket, SHUT_RDWR);
                // Keeps the next pass from shutting the socket down again.
                watch->noDeadline();
            }
        }
    }
}

} // namespace seedservice
