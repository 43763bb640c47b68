#pragma once

#include "seedservice/store/Connection.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace seedservice {

// Tells, without a query, whether anything has been committed to a SQLite store file since some moment,
// by any connection of any process: every commit rewrites the header of the log's shared index, which
// this reads straight from the memory SQLite shares between the file's connections. A stamp stays the
// same exactly as long as that header does; a kept answer or an open snapshot known current at a stamp
// is still current while the stamp is.
class CommitWatch {
public:
    explicit CommitWatch(const std::filesystem::path& file);
    CommitWatch(const CommitWatch&) = delete;
    CommitWatch& operator=(const CommitWatch&) = delete;

    // None while a commit is rewriting the header, or when the file's log index cannot be read at all
    // (then every caller asks the file).
    std::optional<uint64_t> stamp();
    // Frames in the log as of the last stamp taken.
    uint32_t logFrames();

private:
    using Header = std::array<uint32_t, 12>;

    // Its own connection keeps SQLite's mapping of the index alive, and with it the index file itself:
    // the index is only ever rebuilt by a process that finds no other connection to the file.
    Connection m_connection;
    const volatile uint32_t* m_index = nullptr;
    std::mutex m_mutex;
    Header m_lastHeader{};
    uint64_t m_stamp = 0;
    uint32_t m_logFrames = 0;
};

} // namespace seedservice
