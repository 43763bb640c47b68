#include "seedservice/store/GroupWriter.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace seedservice {
namespace {

// The writer whose batch the current thread is running, so that a job's own writes join it.
thread_local const GroupWriter* t_batchOf = nullptr;

// A write waits up to 5 s, as every other connection does.
constexpr int kWriteTries = 50'000;
// Readers still on the log's older frames keep it from starting over; the writer waits for them up to
// 2 ms and else tries again after its next group.
constexpr int kStartOverTries = 20;

int retrySoon(void* limit, int tries)
{
    if (tries >= *static_cast<const int*>(limit))
        return 0;
    usleep(100);
    return 1;
}

} // namespace

GroupWriter::GroupWriter(const std::filesystem::path& file, int restartLogPages)
    : m_connection(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    , m_checkpointer(file, restartLogPages)
    , m_restartLogPages(restartLogPages)
    , m_busyTries(kWriteTries)
{
    // A commit reaches the operating system before its callers are answered, which outlives a killed
    // process; NORMAL leaves only the last groups before a power cut to chance.
    m_connection.db().exec("PRAGMA synchronous = NORMAL");
    // In place of SQLite's own checkpoint inside the commit that fills the log.
    m_connection.db().exec("PRAGMA wal_autocheckpoint = 0");
    sqlite3_wal_hook(m_connection.db().getHandle(), logGrew, this);
    // A checkpoint holds the file for a few milliseconds at most; SQLite's own wait would sleep on for up
    // to twice that, so the writer looks again every 0.1 ms.
    sqlite3_busy_handler(m_connection.db().getHandle(), retrySoon, &m_busyTries);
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
    if (t_batchOf == this)
        return runHere(job);
    auto pending = std::make_shared<Pending>();
    pending->job = std::move(job);
    if (auto queued = enqueue(pending); !queued)
        return queued;
    pending->waitUntilFinished();
    wakeFollowers(*pending);
    return pending->outcome;
}

void GroupWriter::submit(Job job, Done done)
{
    auto pending = std::make_shared<Pending>();
    pending->job = std::move(job);
    pending->done = std::move(done);
    if (auto queued = enqueue(pending); !queued)
        pending->done(queued);
}

void GroupWriter::afterCommit(std::function<void()> step)
{
    if (t_batchOf == this)
        m_afterCommit.push_back(std::move(step));
    else
        step();
}

std::size_t GroupWriter::queued()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

Status GroupWriter::enqueue(std::shared_ptr<Pending> pending)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return Status::failure("the store is closing");
        m_queue.push_back(std::move(pending));
    }
    m_work.notify_one();
    return Status::success();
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
    auto waiting = std::move(pending.waiting);
    for (std::size_t follower : {2 * pending.place + 1, 2 * pending.place + 2}) {
        if (follower < waiting->size())
            (*waiting)[follower]->finish();
    }
}

void GroupWriter::write()
{
    t_batchOf = this;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        std::size_t taken = std::min(m_queue.size(), kMaxBatch);
        Batch batch(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        lock.unlock();
        bool committed = commitBatch(batch);
        for (auto& step : m_afterCommit) {
            if (committed)
                step();
        }
        m_afterCommit.clear();
        answer(batch);
        if (m_logPages >= m_restartLogPages)
            startLogOver();
        lock.lock();
    }
}

int GroupWriter::logGrew(void* writer, sqlite3*, const char*, int logPages)
{
    auto* self = static_cast<GroupWriter*>(writer);
    self->m_logPages = logPages;
    self->m_checkpointer.committed(logPages);
    return SQLITE_OK;
}

// Done by the writer, after its callers are answered: a checkpointer trying it beside the writer finds the
// writer's lock free only by chance, which a busy machine seldom gives. What is left to copy back and the
// two syncs that make it safe are the checkpointer's, while the writer waits a little for them: a sync can
// take a quarter of a second on a busy disk, and every write would wait for it. Once nothing is left the
// writer starts the log over at once. A try that fails (the copy took too long, a reader is still on the
// log) is made again once the log has grown by another sixteenth; a log that readers kept from being
// copied back to twice the length is started over by the writer itself, copying and syncing what it can.
void GroupWriter::startLogOver()
{
    if (m_logPages < m_startOverAgainAt)
        return;
    bool pinned = m_logPages >= 2 * m_restartLogPages;
    int result = SQLITE_BUSY;
    if (pinned || m_checkpointer.copyAllWithin(kCopyAllWait)) {
        m_busyTries = kStartOverTries;
        result = sqlite3_wal_checkpoint_v2(m_connection.db().getHandle(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr,
                                           nullptr);
        m_busyTries = kWriteTries;
    }
    if (result == SQLITE_OK) {
        m_logPages = 0;
        m_startOverAgainAt = 0;
        return;
    }
    m_startOverAgainAt = m_logPages + m_restartLogPages / 16;
    if (result != SQLITE_BUSY)
        std::fprintf(stderr, "checkpoint failed: %s\n", sqlite3_errstr(result));
}

void GroupWriter::answer(Batch& batch)
{
    auto waiting = std::make_shared<Batch>();
    for (auto& pending : batch) {
        if (pending->done)
            pending->done(pending->outcome);
        else
            waiting->push_back(std::move(pending));
    }
    if (waiting->empty())
        return;
    // Each waiting caller holds the list until it has woken its followers; the last one lets it go.
    for (std::size_t place = 0; place < waiting->size(); ++place) {
        (*waiting)[place]->waiting = waiting;
        (*waiting)[place]->place = place;
    }
    waiting->front()->finish();
}

Status GroupWriter::runHere(Job& job)
{
    try {
        m_connection.prepared("SAVEPOINT job")->exec();
        if (job(m_connection))
            m_connection.prepared("RELEASE job")->exec();
        else
            m_connection.db().exec("ROLLBACK TO job; RELEASE job");
        return Status::success();
    } catch (const std::exception& error) {
        try {
            m_connection.db().exec("ROLLBACK TO job; RELEASE job");
        } catch (const std::exception&) {
            // The savepoint was never opened.
        }
        return Status::failure(std::string("write failed: ") + error.what());
    }
}

bool GroupWriter::commitBatch(Batch& batch)
{
    SQLite::Database& db = m_connection.db();
    try {
        db.exec("BEGIN IMMEDIATE");
    } catch (const std::exception& error) {
        for (const auto& pending : batch)
            pending->outcome = Status::failure(std::string("cannot start a write: ") + error.what());
        return false;
    }
    for (const auto& pending : batch)
        pending->outcome = runHere(pending->job);
    try {
        db.exec("COMMIT");
        return true;
    } catch (const std::exception& error) {
        for (const auto& pending : batch)
            pending->outcome = Status::failure(std::string("cannot commit: ") + error.what());
        try {
            db.exec("ROLLBACK");
        } catch (const std::exception&) {
            // Nothing is left open to roll back.
        }
        return false;
    }
}

} // namespace seedservice
