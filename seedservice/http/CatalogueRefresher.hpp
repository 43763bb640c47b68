#pragma once

#include "seedservice/core/Failure.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace seedservice {

class ServiceMetrics;
class Store;

// When the catalogue is written again after it changed.
struct ExportSchedule {
    // New or changed seeds and versions, and changes by another process, are exported this soon.
    std::chrono::milliseconds tick{500};
    // Votes and favourite counts alone wait until this long after the last export: the snapshot may show
    // them this late.
    std::chrono::milliseconds interval{60000};
};

// Writes the catalogue (and whatever goes with it) once; see exportCatalogue.
using CatalogueExporter = std::function<Status()>;

// Keeps the catalogue in step with the store on a thread of its own at the lowest scheduling priority,
// so an export never holds up a write: exports once at start, then as the schedule says after the catalogue
// changes (through this process or another one, such as an admin command). A failed export is tried again,
// with growing pauses, until one succeeds.
class CatalogueRefresher {
public:
    // Each export's time goes into metrics when given.
    CatalogueRefresher(Store& store, CatalogueExporter exporter, ExportSchedule schedule,
                       ServiceMetrics* metrics = nullptr);
    ~CatalogueRefresher();

    CatalogueRefresher(const CatalogueRefresher&) = delete;
    CatalogueRefresher& operator=(const CatalogueRefresher&) = delete;

private:
    void run();

    Store& m_store;
    CatalogueExporter m_exporter;
    ExportSchedule m_schedule;
    ServiceMetrics* m_metrics;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace seedservice
