#include "seedservice/store/ReaderPool.hpp"

namespace seedservice {

ReaderPool::Lease::~Lease()
{
    std::lock_guard lock(m_pool->m_mutex);
    m_pool->m_idle.push_back(std::move(m_connection));
}

ReaderPool::ReaderPool(std::filesystem::path file)
    : m_file(std::move(file))
{}

ReaderPool::Lease ReaderPool::acquire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    auto connection = std::make_unique<Connection>(m_file, SQLite::OPEN_READONLY);
    // Pages read straight from the mapped file rather than copied in by a read call each: a page of
    // uploads from all over a large table otherwise spent most of its time in those calls.
    connection->db().exec("PRAGMA mmap_size = " + std::to_string(kMappedBytes));
    return Lease(*this, std::move(connection));
}

} // namespace seedservice
