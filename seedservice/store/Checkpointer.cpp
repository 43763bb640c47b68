#include "seedservice/store/Checkpointer.hpp"

#include <sqlite3.h>

#include <cstdio>

namespace seedservice {

Checkpointer::Checkpointer(const std::filesystem::path& file, int startOverPages)
    : m_db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    , m_startOverPages(startOverPages)
{
    // No busy wait: a checkpoint that would have to wait for the writer or a reader does what it can now
    // and is tried again later, so it never holds either of them up.
    m_db.setBusyTimeout(0);
    m_thread = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void Checkpointer::committed(int logPages)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // A shorter log than last time was started over.
        if (logPages < m_copiedUpTo)
            m_copiedUpTo = 0;
        // Once waiting for a pause, the checkpointer notices it by its own timed wait; a full log, or the
        // first commit since the log was emptied (it waits untimed then), needs a wake-up.
        wake = m_copied || logPages - m_copiedUpTo >= kBusyLogPages;
        m_logPages = logPages;
        m_copied = false;
        m_lastCommit = std::chrono::steady_clock::now();
    }
    if (wake)
        m_wake.notify_one();
}

bool Checkpointer::copyAllWithin(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    if (m_copyAll == CopyAll::Wanted || m_copyAll == CopyAll::Copying)
        return false;
    m_copyAll = CopyAll::Wanted;
    m_wake.notify_one();
    bool ended = m_copiedAll.wait_for(lock, wait,
                                      [this] { return m_copyAll == CopyAll::Copied || m_copyAll == CopyAll::Partly; });
    if (!ended)
        return false;
    bool all = m_copyAll == CopyAll::Copied;
    m_copyAll = CopyAll::None;
    return all;
}

void Checkpointer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_copyAll == CopyAll::Wanted) {
            m_copyAll = CopyAll::Copying;
            lock.unlock();
            bool all = checkpoint(SQLITE_CHECKPOINT_PASSIVE);
            lock.lock();
            m_copyAll = all ? CopyAll::Copied : CopyAll::Partly;
            m_copiedAll.notify_one();
            continue;
        }
        if (busyLogFull()) {
            m_copiedUpTo = m_logPages;
            lock.unlock();
            checkpoint(SQLITE_CHECKPOINT_PASSIVE);
            lock.lock();
            continue;
        }
        if (m_copied) {
            m_wake.wait(lock, [this] { return m_stopping || !m_copied || m_copyAll == CopyAll::Wanted; });
            continue;
        }
        auto pauseEnds = m_lastCommit + kPause;
        if (std::chrono::steady_clock::now() < pauseEnds) {
            m_wake.wait_until(lock, pauseEnds,
                              [this] { return m_stopping || busyLogFull() || m_copyAll == CopyAll::Wanted; });
            continue;
        }
        m_copied = true;
        lock.unlock();
        // Most of the copying is done passively, so the truncating pass holds the file only briefly.
        checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
        lock.lock();
    }
}

bool Checkpointer::checkpoint(int mode)
{
    try {
        // A connection only finds the log once it has read from the file; until then a checkpoint does
        // nothing.
        m_db.exec("SELECT 1 FROM sqlite_master LIMIT 1");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "checkpoint failed: %s\n", error.what());
        return false;
    }
    int logPages = 0;
    int copiedPages = 0;
    int result = sqlite3_wal_checkpoint_v2(m_db.getHandle(), nullptr, mode, &logPages, &copiedPages);
    // Busy only means a reader or the writer got there first; the next pause tries again.
    if (result != SQLITE_OK && result != SQLITE_BUSY)
        std::fprintf(stderr, "checkpoint failed: %s\n", sqlite3_errstr(result));
    return result == SQLITE_OK && copiedPages == logPages;
}

} // namespace seedservice
