#pragma once

#include "seedservice/Failure.hpp"
#include "seedservice/store/Connection.hpp"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace seedservice {

// The one connection that writes. Changes queued by many requests at once are committed together in one
// transaction, and each caller is answered only once that transaction is in the file, so a crash loses
// nothing a client was told had been stored.
class GroupWriter {
public:
    // Runs inside the batch's transaction under a savepoint of its own; returns false to have its own
    // changes rolled back while the rest of the batch stands. It must not throw.
    using Job = std::function<bool(Connection&)>;

    explicit GroupWriter(const std::filesystem::path& file);
    ~GroupWriter();
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    // Enough to fill a transaction without one batch holding the file for long.
    static constexpr std::size_t kMaxBatch = 1024;

    // Queues the job and waits until its batch is committed; a failed commit fails every job of the batch.
    Status run(Job job);

private:
    struct Pending {
        Job job;
        Status outcome = Status::success();
        // Each caller sleeps on its own, so answering one wakes no one else.
        std::mutex mutex;
        std::condition_variable wake;
        bool finished = false;
        // Set once committed: the batch and this job's place in it, for waking the next ones.
        std::shared_ptr<const std::vector<std::shared_ptr<Pending>>> batch;
        std::size_t place = 0;

        void finish();
        void waitUntilFinished();
    };
    using Batch = std::vector<std::shared_ptr<Pending>>;

    // Waking a thread costs more than committing its change, so the writer wakes only the first caller
    // of a batch and each woken caller wakes two more: the writer goes back to writing at once.
    static void wakeFollowers(Pending& pending);

    void write();
    void commitBatch(Batch& batch);

    Connection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_work;
    Batch m_queue;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace seedservice
