#pragma once

#include "seedservice/Failure.hpp"
#include "seedservice/store/Connection.hpp"

#include <condition_variable>
#include <filesystem>
#include <functional>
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
        bool finished = false;
        Status outcome = Status::success();
    };

    void loop();
    void commitBatch(std::vector<Pending*>& batch);

    Connection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::vector<Pending*> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace seedservice
