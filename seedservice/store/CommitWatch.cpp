#include "seedservice/store/CommitWatch.hpp"

#include <sqlite3.h>

#include <atomic>

namespace seedservice {
namespace {

// The log index holds its header twice; a writer fills the second copy, then the first.
constexpr std::size_t kHeaderWords = 12;
// The header's "initialised" byte.
constexpr std::size_t kInitByte = 12;
// The header's count of valid frames in the log.
constexpr std::size_t kLogFramesWord = 4;
constexpr int kIndexRegionBytes = 32768;

uint32_t loadWord(const volatile uint32_t* word)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load(std::memory_order_relaxed);
}

} // namespace

CommitWatch::CommitWatch(const std::filesystem::path& file)
    : m_connection(file, SQLite::OPEN_READONLY)
{
    try {
        // Asking also opens the log and its index. A file without a log has no index to map.
        auto mode = m_connection.prepared("PRAGMA journal_mode");
        if (!mode->executeStep() || mode->getColumn(0).getString() != "wal")
            return;
        sqlite3_file* handle = nullptr;
        if (sqlite3_file_control(m_connection.db().getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) !=
                SQLITE_OK ||
            !handle || !handle->pMethods || handle->pMethods->iVersion < 2 || !handle->pMethods->xShmMap)
            return;
        void volatile* region = nullptr;
        if (handle->pMethods->xShmMap(handle, 0, kIndexRegionBytes, 0, &region) == SQLITE_OK && region)
            m_index = static_cast<const volatile uint32_t*>(region);
    } catch (const std::exception&) {
        // Not readable: no watch, and callers ask the file each time.
        m_index = nullptr;
    }
}

std::optional<uint64_t> CommitWatch::stamp()
{
    if (!m_index)
        return std::nullopt;
    Header first;
    Header second;
    for (std::size_t i = 0; i < kHeaderWords; ++i)
        first[i] = loadWord(m_index + i);
    std::atomic_thread_fence(std::memory_order_acquire);
    for (std::size_t i = 0; i < kHeaderWords; ++i)
        second[i] = loadWord(m_index + kHeaderWords + i);
    if (first != second || reinterpret_cast<const unsigned char*>(first.data())[kInitByte] == 0)
        return std::nullopt;
    // Headers never come back: each commit counts one up in it, and a log started over gets new salts.
    std::lock_guard lock(m_mutex);
    if (first != m_lastHeader) {
        m_lastHeader = first;
        ++m_stamp;
        m_logFrames = first[kLogFramesWord];
    }
    return m_stamp;
}

uint32_t CommitWatch::logFrames()
{
    std::lock_guard lock(m_mutex);
    return m_logFrames;
}

} // namespace seedservice
