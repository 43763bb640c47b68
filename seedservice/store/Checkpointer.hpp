#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace seedservice {

// Copies the write-ahead log back into the database on a thread of its own. Left to SQLite, the commit
// that fills the log does it, and every write queued behind that commit waits for two fsyncs and the
// copy. Passive while writes keep coming (it never holds the writer up); once they stop, the log is
// emptied and cut back to nothing, giving up at once if a write arrives first. Under writes that never
// pause, a long log is started over from its beginning.
class Checkpointer {
public:
    // A log of this many pages (4 MB at SQLite's page size) is copied back without waiting for a pause.
    static constexpr int kBusyLogPages = 1000;
    // Writes stopped for this long count as a pause.
    static constexpr std::chrono::milliseconds kPause{500};

    // Writes that never pause would grow the log without end (SQLite starts it over only once all of it is
    // copied back, which passive copying beside the writer never quite reaches): a log of this many pages
    // (1 GB) is finished off by a checkpoint that holds the writer for the little left to copy and two
    // syncs, a pause rare enough to stay out of the writes' p99.
    static constexpr int kRestartLogPages = 262144;

    explicit Checkpointer(const std::filesystem::path& file, int restartLogPages = kRestartLogPages);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Told by the writer after each commit how many pages the log holds.
    void committed(int logPages);

private:
    void run();
    // Whether a log kept growing under readers, which a passive checkpoint cannot always empty, has grown
    // by a full log's worth since the last one.
    bool busyLogFull() const { return m_logPages - m_copiedUpTo >= kBusyLogPages; }
    void checkpoint(int mode);

    SQLite::Database m_db;
    int m_restartLogPages;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_logPages = 0;
    int m_copiedUpTo = 0;
    bool m_copied = true;
    std::chrono::steady_clock::time_point m_lastCommit;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace seedservice
