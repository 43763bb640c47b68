#include "seedservice/store/GroupWriter.hpp"

namespace seedservice {

GroupWriter::GroupWriter(const std::filesystem::path& file)
    : m_connection(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
    // A commit reaches the operating system before its callers are answered, which outlives a killed
    // process; NORMAL leaves only the last groups before a power cut to chance.
    m_connection.db().exec("PRAGMA synchronous = NORMAL");
    m_thread = std::thread([this] { loop(); });
}

GroupWriter::~GroupWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_thread.join();
}

Status GroupWriter::run(Job job)
{
    Pending pending{std::move(job)};
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return Status::failure("the store is closing");
    m_queue.push_back(&pending);
    m_work.notify_one();
    m_finished.wait(lock, [&] { return pending.finished; });
    return pending.outcome;
}

void GroupWriter::loop()
{
    std::vector<Pending*> batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        std::size_t taken = std::min(m_queue.size(), kMaxBatch);
        batch.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        lock.unlock();
        commitBatch(batch);
        lock.lock();
        for (Pending* pending : batch)
            pending->finished = true;
        m_finished.notify_all();
    }
}

void GroupWriter::commitBatch(std::vector<Pending*>& batch)
{
    SQLite::Database& db = m_connection.db();
    try {
        db.exec("BEGIN IMMEDIATE");
    } catch (const std::exception& error) {
        for (Pending* pending : batch)
            pending->outcome = Status::failure(std::string("cannot start a write: ") + error.what());
        return;
    }
    for (Pending* pending : batch) {
        try {
            db.exec("SAVEPOINT job");
            if (pending->job(m_connection))
                db.exec("RELEASE job");
            else
                db.exec("ROLLBACK TO job; RELEASE job");
        } catch (const std::exception& error) {
            pending->outcome = Status::failure(std::string("write failed: ") + error.what());
        }
    }
    try {
        db.exec("COMMIT");
    } catch (const std::exception& error) {
        for (Pending* pending : batch)
            pending->outcome = Status::failure(std::string("cannot commit: ") + error.what());
        try {
            db.exec("ROLLBACK");
        } catch (const std::exception&) {
            // Nothing is left open to roll back.
        }
    }
}

} // namespace seedservice
