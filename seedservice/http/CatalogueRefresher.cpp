#include "seedservice/http/CatalogueRefresher.hpp"

#include "seedservice/http/ServiceMetrics.hpp"
#include "seedservice/store/Store.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace seedservice {
namespace {

using Clock = std::chrono::steady_clock;

struct Mark {
    uint64_t generation = 0;
    uint64_t seeds = 0;
    int64_t dataVersion = 0;

    bool operator==(const Mark&) const = default;
};

Mark markOf(Store& store)
{
    auto dataVersion = store.dataVersion();
    return {store.catalogueGeneration(), store.seedGeneration(), dataVersion ? dataVersion.value() : 0};
}

// Whether what changed since `exported` may not wait for the interval.
bool isUrgent(const Mark& now, const Mark& exported)
{
    return now.seeds != exported.seeds || now.dataVersion != exported.dataVersion;
}

// However often an export fails (a full disk), it is tried again no more rarely than this.
constexpr std::chrono::milliseconds kLongestRetry{30000};

// Linux schedules each thread on its own, so this thread alone yields to every other one.
void lowerThisThreadsPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19); }

} // namespace

CatalogueRefresher::CatalogueRefresher(Store& store, CatalogueExporter exporter, ExportSchedule schedule,
                                       ServiceMetrics* metrics)
    : m_store(store)
    , m_exporter(std::move(exporter))
    , m_schedule(schedule)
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
    lowerThisThreadsPriority();
    // None until an export has succeeded: a failed one is tried again until one does, each time a
    // little later, even when nothing changes meanwhile.
    std::optional<Mark> exported;
    Clock::time_point exportedAt{};
    std::chrono::milliseconds wait{0};
    std::chrono::milliseconds retry = m_schedule.tick;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, wait, [this] { return m_stopping; })) {
        lock.unlock();
        wait = m_schedule.tick;
        // Our own exports do not move data_version, so a mark taken before exporting stays valid.
        Mark now = markOf(m_store);
        bool due = !exported || isUrgent(now, *exported) ||
            (now != *exported && Clock::now() - exportedAt >= m_schedule.interval);
        if (due && m_store.exportsCatalogue()) {
            auto began = Clock::now();
            Status done = m_exporter();
            if (m_metrics)
                m_metrics->catalogueExported(Clock::now() - began, done.ok());
            if (done) {
                exported = now;
                exportedAt = began;
                retry = m_schedule.tick;
            } else {
                std::fprintf(stderr, "catalogue export failed, trying again in %lld ms: %s\n",
                             static_cast<long long>(retry.count()), done.error().c_str());
                wait = retry;
                retry = std::min(retry * 2, std::max(kLongestRetry, m_schedule.tick));
            }
        }
        lock.lock();
    }
}

} // namespace seedservice
