#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace seedservice {

class ServiceMetrics;
class Store;

// Keeps <dataDir>/db.sqlite in step with the store: exports once at start, in the background
// while the previous file is served, then again shortly after the
// catalogue changes (through this process or another one, such as an admin command), at most once a tick.
// A failed export is tried again, with growing pauses, until one succeeds.
class CatalogueRefresher {
public:
    // Each export's time goes into metrics when given.
    CatalogueRefresher(Store& store, std::filesystem::path dataDir, std::chrono::milliseconds tick,
                       ServiceMetrics* metrics = nullptr);
    ~CatalogueRefresher();

    CatalogueRefresher(const CatalogueRefresher&) = delete;
    CatalogueRefresher& operator=(const CatalogueRefresher&) = delete;

private:
    void run();

    Store& m_store;
    std::filesystem::path m_dataDir;
    std::chrono::milliseconds m_tick;
    ServiceMetrics* m_metrics;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace seedservice
