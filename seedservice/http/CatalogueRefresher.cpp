#include "seedservice/http/CatalogueRefresher.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/http/ServiceMetrics.hpp"
#include "seedservice/store/Store.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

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

// However often an export fails (a full disk), it is tried again no more rarely than this.
constexpr std::chrono::milliseconds kLongestRetry{30000};

} // namespace

CatalogueRefresher::CatalogueRefresher(Store& store, std::filesystem::path dataDir, std::chrono::milliseconds tick,
                                       ServiceMetrics* metrics)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_tick(tick)
    , m_metrics(metrics)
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
    // None until an export has succeeded: a failed one is tried again until one does, each time a
    // little later, even when nothing changes meanwhile.
    std::optional<Mark> exported;
    std::chrono::milliseconds wait{0};
    std::chrono::milliseconds retry = m_tick;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, wait, [this] { return m_stopping; })) {
        lock.unlock();
        wait = m_tick;
        // Our own exports do not move data_version, so a mark taken before exporting stays valid.
        Mark now = markOf(m_store);
        if (now != exported && m_store.exportsCatalogue()) {
            auto began = std::chrono::steady_clock::now();
            auto done = exportCatalogue(m_store, m_dataDir);
            if (m_metrics)
                m_metrics->catalogueExported(std::chrono::steady_clock::now() - began, done.ok());
            if (done) {
                exported = now;
                retry = m_tick;
            } else {
                std::fprintf(stderr, "catalogue export failed, trying again in %lld ms: %s\n",
                             static_cast<long long>(retry.count()), done.error().c_str());
                wait = retry;
                retry = std::min(retry * 2, std::max(kLongestRetry, m_tick));
            }
        }
        lock.lock();
    }
}

} // namespace seedservice
