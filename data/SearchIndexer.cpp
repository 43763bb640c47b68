/*
 * Rebuilds the search index on a worker thread while the catalogue's stamp differs from the
 * indexed one. refresh() starts the worker, whose loop is buildUntilCurrent(), and m_mutex guards
 * the stamp and flags they share. The destructor cancels and joins, so the worker never outlives
 * the members it uses.
 */
#include "data/SearchIndexer.hpp"

#include "data/SearchIndex.hpp"
#include "data/SeedDatabase.hpp"

#include <iostream>

namespace wk {

SearchIndexer::SearchIndexer(std::filesystem::path documents, std::function<void()> onBuilt)
    : m_documents(std::move(documents))
    , m_onBuilt(std::move(onBuilt))
{}

SearchIndexer::~SearchIndexer()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::filesystem::path SearchIndexer::indexFile() const { return m_documents / kSearchIndexFile; }

bool SearchIndexer::isReady()
{
    auto current = catalogueStamp(m_documents / kSeedDatabaseFile);
    std::lock_guard lock(m_mutex);
    if (!m_indexedRead && !m_building) {
        m_indexed = indexedStamp(indexFile());
        m_indexedRead = true;
    }
    // Two missing stamps compare equal, so an absent catalogue is ruled out first.
    return current && m_indexed == current;
}

void SearchIndexer::refresh()
{
    if (isReady())
        return;
    std::lock_guard lock(m_mutex);
    if (m_building)
        return;
    // A finished thread stays joinable, and assigning over it would terminate the program. The old
    // worker cleared m_building in its last locked section, so joining under the lock can't
    // deadlock.
    if (m_thread.joinable())
        m_thread.join();
    m_building = true;
    m_thread = std::thread([this] { buildUntilCurrent(); });
}

void SearchIndexer::buildUntilCurrent()
{
    const auto database = m_documents / kSeedDatabaseFile;
    // A catalogue that arrives while one is indexed is indexed next, by the same thread.
    while (!m_cancel) {
        auto stamp = catalogueStamp(database);
        {
            std::lock_guard lock(m_mutex);
            if (!stamp || stamp == m_indexed) {
                m_building = false;
                return;
            }
        }
        auto built = buildSearchIndex(database, indexFile(), *stamp, m_cancel);
        {
            std::lock_guard lock(m_mutex);
            if (!built) {
                std::cout << built.error() << "\n";
                m_building = false;
                return;
            }
            m_indexed = stamp;
            m_indexedRead = true;
        }
        // Called without the lock, so the callback may itself call isReady() or refresh().
        if (m_onBuilt)
            m_onBuilt();
    }
    std::lock_guard lock(m_mutex);
    m_building = false;
}

} // namespace wk
