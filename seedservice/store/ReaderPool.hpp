#pragma once

#include "seedservice/store/Connection.hpp"
#include "seedservice/store/GroupWriter.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace seedservice {

class CommitWatch;

// Read-only connections handed out one per caller, so no two requests share a connection or wait on
// each other's queries; a caller finding none idle opens another, which then stays in the pool.
// With a CommitWatch, a connection keeps its read transaction from one caller to the next for as long
// as nothing is committed, and one left idle gives it up after kIdleSnapshot, so an old snapshot never
// keeps the log from being copied back and started over for long. Once the log is long enough for the
// writer to start it over, no snapshot is held: the writer needs a moment with every reader off the log,
// which readers that hold their snapshots through steady reads never give.
class ReaderPool {
public:
    class Lease {
    public:
        Lease(ReaderPool& pool, std::unique_ptr<Connection> connection)
            : m_pool(&pool)
            , m_connection(std::move(connection))
        {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Connection& operator*() { return *m_connection; }

    private:
        ReaderPool* m_pool;
        std::unique_ptr<Connection> m_connection;
    };

    static constexpr std::chrono::milliseconds kIdleSnapshot{50};

    explicit ReaderPool(std::filesystem::path file, CommitWatch* commits = nullptr,
                        int startOverLogPages = GroupWriter::kRestartLogPages);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    Lease acquire();

private:
    using Clock = std::chrono::steady_clock;
    struct Idle {
        std::unique_ptr<Connection> connection;
        Clock::time_point since;
    };

    void giveBack(std::unique_ptr<Connection> connection);
    void endIdleSnapshots();

    std::filesystem::path m_file;
    CommitWatch* m_commits;
    uint32_t m_startOverLogPages;
    std::mutex m_mutex;
    std::vector<Idle> m_idle;
    std::condition_variable m_wake;
    // Whether the thread ending idle snapshots waits for one to be left idle, and needs waking.
    bool m_sweeperWaits = false;
    bool m_stopping = false;
    std::thread m_sweeper;
};

} // namespace seedservice
