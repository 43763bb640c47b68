#pragma once

#include "seedservice/core/Failure.hpp"
#include "seedservice/store/Checkpointer.hpp"
#include "seedservice/store/Connection.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace seedservice {

// The one connection that writes. Changes queued by many requests at once are committed together in one
// transaction, and each caller is answered only once that transaction is in the file, so a crash loses
// nothing a client was told had been stored. The log is copied back into the file by a Checkpointer, so a
// commit waits for nothing but itself.
class GroupWriter {
public:
    // Runs inside the batch's transaction under a savepoint of its own; returns false to have its own
    // changes rolled back while the rest of the batch stands. It must not throw.
    using Job = std::function<bool(Connection&)>;
    // Told after the commit whether the job's changes are in the file.
    using Done = std::function<void(const Status&)>;

    // Writes that never pause would grow the log without end (SQLite starts it over only once all of it is
    // copied back, which passive copying beside the writer never quite reaches): a log of this many pages
    // (1 GB) is started over by the writer between two of its groups, once the checkpointer has copied
    // the rest back while the writer held on for at most kCopyAllWait (see startLogOver).
    static constexpr int kRestartLogPages = 262144;
    static constexpr std::chrono::milliseconds kCopyAllWait{20};

    explicit GroupWriter(const std::filesystem::path& file, int restartLogPages = kRestartLogPages);
    ~GroupWriter();
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    // Enough to fill a transaction without one batch holding the file for long.
    static constexpr std::size_t kMaxBatch = 1024;

    // Queues the job and waits until its batch is committed; a failed commit fails every job of the batch.
    // Called from inside a job, it runs at once as part of that job's batch.
    Status run(Job job);
    // Queues the job without waiting; done runs on the writer's thread after the commit.
    void submit(Job job, Done done);
    // Runs the step once what has been written is in the file: at once from a caller that waited for
    // its commit, after the commit from inside a job (and never if that commit fails).
    void afterCommit(std::function<void()> step);
    // Jobs queued and not yet taken into a batch.
    std::size_t queued();

private:
    struct Pending {
        Job job;
        Done done;
        Status outcome = Status::success();
        // Each waiting caller sleeps on its own, so answering one wakes no one else.
        std::mutex mutex;
        std::condition_variable wake;
        bool finished = false;
        // Set once committed: the waiting callers of the batch and this one's place among them.
        std::shared_ptr<const std::vector<std::shared_ptr<Pending>>> waiting;
        std::size_t place = 0;

        void finish();
        void waitUntilFinished();
    };
    using Batch = std::vector<std::shared_ptr<Pending>>;

    Status enqueue(std::shared_ptr<Pending> pending);
    void write();
    // Whether the batch's transaction was committed.
    bool commitBatch(Batch& batch);
    Status runHere(Job& job);
    void answer(Batch& batch);
    static int logGrew(void* writer, sqlite3*, const char*, int logPages);
    void startLogOver();
    // Waking a thread costs more than committing its change, so the writer wakes only the first waiting
    // caller of a batch and each woken caller wakes two more: the writer goes back to writing at once.
    static void wakeFollowers(Pending& pending);

    Connection m_connection;
    Checkpointer m_checkpointer;
    int m_restartLogPages;
    int m_logPages = 0;
    // After a start-over that failed, the log length at which it is tried again.
    int m_startOverAgainAt = 0;
    // How often the busy handler looks again before a statement gives up.
    int m_busyTries;
    std::mutex m_mutex;
    std::condition_variable m_work;
    Batch m_queue;
    std::vector<std::function<void()>> m_afterCommit;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace seedservice
