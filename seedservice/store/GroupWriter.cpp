#include "seedservice/store/GroupWriter.hpp"

namespace seedservice {

GroupWriter::GroupWriter(const std::filesystem::path& file)
    : m_connection(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
    // A commit reaches the operating system before its callers are answered, which outlives a killed
    // process; NORMAL leaves only the last groups before a power cut to chance.
    m_connection.db().exec("PRAGMA synchronous = NORMAL");
    m_writer = std::thread([this] { write(); });
}

GroupWriter::~GroupWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_writer.join();
}

Status GroupWriter::run(Job job)
{
    auto pending = std::make_shared<Pending>();
    pending->job = std::move(job);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return Status::failure("the store is closing");
        m_queue.push_back(pending);
    }
    m_work.notify_one();
    pending->waitUntilFinished();
    wakeFollowers(*pending);
    return pending->outcome;
}

void GroupWriter::Pending::finish()
{
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    wake.notify_one();
}

void GroupWriter::Pending::waitUntilFinished()
{
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return finished; });
}

void GroupWriter::wakeFollowers(Pending& pending)
{
    auto batch = std::move(pending.batch);
    for (std::size_t follower : {2 * pending.place + 1, 2 * pending.place + 2}) {
        if (follower < batch->size())
            (*batch)[follower]->finish();
    }
}

void GroupWriter::write()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        std::size_t taken = std::min(m_queue.size(), kMaxBatch);
        auto batch = std::make_shared<Batch>(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        lock.unlock();
        commitBatch(*batch);
        // Each job holds the batch until it has woken its followers; the last one lets it go.
        for (std::size_t place = 0; place < batch->size(); ++place) {
            (*batch)[place]->batch = batch;
            (*batch)[place]->place = place;
        }
        batch->front()->finish();
        batch.reset();
        lock.lock();
    }
}

void GroupWriter::commitBatch(Batch& batch)
{
    SQLite::Database& db = m_connection.db();
    try {
        db.exec("BEGIN IMMEDIATE");
    } catch (const std::exception& error) {
        for (const auto& pending : batch)
            pending->outcome = Status::failure(std::string("cannot start a write: ") + error.what());
        return;
    }
    for (const auto& pending : batch) {
        try {
            m_connection.prepared("SAVEPOINT job")->exec();
            if (pending->job(m_connection))
                m_connection.prepared("RELEASE job")->exec();
            else
                db.exec("ROLLBACK TO job; RELEASE job");
        } catch (const std::exception& error) {
            pending->outcome = Status::failure(std::string("write failed: ") + error.what());
        }
    }
    try {
        db.exec("COMMIT");
    } catch (const std::exception& error) {
        for (const auto& pending : batch)
            pending->outcome = Status::failure(std::string("cannot commit: ") + error.what());
        try {
            db.exec("ROLLBACK");
        } catch (const std::exception&) {
            // Nothing is left open to roll back.
        }
    }
}

} // namespace seedservice
