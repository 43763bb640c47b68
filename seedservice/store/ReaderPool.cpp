#include "seedservice/store/ReaderPool.hpp"

#include "seedservice/store/CommitWatch.hpp"

#include <algorithm>

namespace seedservice {

ReaderPool::Lease::~Lease() { m_pool->giveBack(std::move(m_connection)); }

ReaderPool::ReaderPool(std::filesystem::path file, CommitWatch* commits, int startOverLogPages)
    : m_file(std::move(file))
    , m_commits(commits)
    , m_startOverLogPages(static_cast<uint32_t>(startOverLogPages))
{
    if (m_commits)
        m_sweeper = std::thread([this] { endIdleSnapshots(); });
}

ReaderPool::~ReaderPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_sweeper.joinable())
        m_sweeper.join();
}

ReaderPool::Lease ReaderPool::acquire()
{
    // Taken before the connection is looked at: a snapshot held at this stamp is current.
    std::optional<uint64_t> stamp = m_commits ? m_commits->stamp() : std::nullopt;
    if (stamp && m_commits->logFrames() >= m_startOverLogPages)
        stamp.reset();
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            connection = std::move(m_idle.back().connection);
            m_idle.pop_back();
        }
    }
    // Not mapped: SQLite unmaps the whole file whenever a read transaction finds a commit since its last,
    // so under steady writes every read paid for an unmap, a map and its page faults, and every thread of
    // the service for the shootdowns of the mappings' pages.
    if (!connection)
        connection = std::make_unique<Connection>(m_file, SQLite::OPEN_READONLY);
    connection->holdSnapshotAt(stamp);
    return Lease(*this, std::move(connection));
}

void ReaderPool::giveBack(std::unique_ptr<Connection> connection)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        wake = connection->holdsSnapshot() && m_sweeperWaits;
        if (wake)
            m_sweeperWaits = false;
        m_idle.push_back({std::move(connection), Clock::now()});
    }
    if (wake)
        m_wake.notify_one();
}

void ReaderPool::endIdleSnapshots()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        auto oldest = Clock::time_point::max();
        auto due = Clock::now() - kIdleSnapshot;
        for (Idle& idle : m_idle) {
            if (!idle.connection->holdsSnapshot())
                continue;
            if (idle.since <= due)
                idle.connection->holdSnapshotAt(std::nullopt);
            else
                oldest = std::min(oldest, idle.since);
        }
        if (oldest == Clock::time_point::max()) {
            m_sweeperWaits = true;
            m_wake.wait(lock, [this] { return m_stopping || !m_sweeperWaits; });
        } else {
            m_wake.wait_until(lock, oldest + kIdleSnapshot, [this] { return m_stopping; });
        }
    }
}

} // namespace seedservice
