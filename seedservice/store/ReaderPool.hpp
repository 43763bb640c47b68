#pragma once

#include "seedservice/store/Connection.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace seedservice {

// Read-only connections handed out one per caller, so no two requests share a connection or wait on
// each other's queries; a caller finding none idle opens another, which then stays in the pool.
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

    // How much of the file each reader maps; beyond it, pages are read.
    static constexpr int64_t kMappedBytes = int64_t{1} << 30;

    explicit ReaderPool(std::filesystem::path file);

    Lease acquire();

private:
    std::filesystem::path m_file;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace seedservice
