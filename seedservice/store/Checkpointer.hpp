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

    // A log of `startOverPages` or more is the writer's to start over, and left alone unless the writer asks
    // for all of it to be copied back (copyAllWithin).
    Checkpointer(const std::filesystem::path& file, int startOverPages);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Told by the writer after each commit how many pages the log holds.
    void committed(int logPages);
    // Called by the writer between two groups, which holds writes meanwhile: copies the whole log back and
    // syncs the file, waiting up to `wait` for that. True once all of it is in the file, so the log can be
    // started over with nothing left to copy or sync. A copy still under way from an earlier call that
    // gave up is not waited for again.
    bool copyAllWithin(std::chrono::milliseconds wait);

private:
    enum class CopyAll { None, Wanted, Copying, Copied, Partly };

    void run();
    // Whether a log kept growing under readers, which a passive checkpoint cannot always empty, has grown
    // by a full log's worth since the last one.
    bool busyLogFull() const { return m_logPages - m_copiedUpTo >= kBusyLogPages && m_logPages < m_startOverPages; }
    // Whether every page of the log was copied back.
    bool checkpoint(int mode);

    SQLite::Database m_db;
    int m_startOverPages;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_logPages = 0;
    int m_copiedUpTo = 0;
    bool m_copied = true;
    CopyAll m_copyAll = CopyAll::None;
    std::condition_variable m_copiedAll;
    std::chrono::steady_clock::time_point m_lastCommit;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace seedservice
