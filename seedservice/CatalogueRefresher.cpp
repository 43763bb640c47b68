/*
 * Keeps the exported catalogue up to date from a background thread: one export at the start, then
 * another at each tick that finds the store's mark changed. The destructor sets the stop flag
 * under the mutex, wakes the thread and joins it, so it waits for an export in progress.
 */
#include "seedservice/CatalogueRefresher.hpp"

#include "seedservice/CatalogueExport.hpp"
#include "seedservice/Store.hpp"

#include <cstdio>

namespace seedservice {
namespace {

struct Mark {
    uint64_t generation = 0;
    int64_t dataVersion = 0;

    bool operator==(const Mark&) const = default;
};

Mark markOf(Store& store)
{
    auto dataVersion = store.dataVersion();
    return {store.catalogueGeneration(), dataVersion ? dataVersion.value() : 0};
}

void exportNow(Store& store, const std::filesystem::path& dataDir)
{
    if (auto exported = exportCatalogue(store, dataDir); !exported)
        std::fprintf(stderr, "catalogue export failed: %s\n", exported.error().c_str());
}

} // namespace

CatalogueRefresher::CatalogueRefresher(Store& store, std::filesystem::path dataDir, std::chrono::milliseconds tick)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_tick(tick)
{
    m_thread = std::thread([this] { run(); });
}

CatalogueRefresher::~CatalogueRefresher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CatalogueRefresher::run()
{
    // Taken before the export, so a change made while it runs shows as a different mark at the
    // next tick.
    Mark exported = markOf(m_store);
    exportNow(m_store, m_dataDir);
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_tick, [this] { return m_stopping; })) {
        // Exporting without the lock lets the destructor set the flag meanwhile; the wait tests it
        // before sleeping.
        lock.unlock();
        // Our own exports do not move data_version, so a mark taken before exporting stays valid.
        Mark now = markOf(m_store);
        if (now != exported) {
            exportNow(m_store, m_dataDir);
            exported = now;
        }
        lock.lock();
    }
}

} // namespace seedservice
