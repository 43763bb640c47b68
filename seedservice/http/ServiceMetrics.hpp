#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace seedservice {

class Store;

// What /metrics reports, in Prometheus' text format: requests by action and status with their latency,
// open connections, the writer's queue, the catalogue's generation and export time, pending uploads.
// Recorded from every loop at once without a lock on the common path.
class ServiceMetrics {
public:
    using Seconds = std::chrono::duration<double>;

    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,   0.25,   0.5,   1,    5};

    ServiceMetrics();
    ~ServiceMetrics();

    // The action a request target ("/seedscript.php?rate=Yes&…") is counted under: the script action
    // when it is one, else the kind of path; never free text, so the series stay few.
    static std::string actionOf(std::string_view target);

    void requestDone(std::string_view target, int status, Seconds took);
    void connectionOpened() { ++m_openConnections; }
    void connectionClosed() { --m_openConnections; }
    void catalogueExported(Seconds took, bool succeeded);

    std::string render(Store& store) const;

private:
    struct Histogram {
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> counts{};
        std::atomic<uint64_t> sumMicros{0};

        void add(Seconds took);
        void render(std::string& out, std::string_view name, std::string_view labels) const;
    };
    struct Series {
        // Indexed by status - 100.
        std::array<std::atomic<uint64_t>, 500> statuses{};
        Histogram latency;
    };

    Series& seriesOf(const std::string& action);

    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::unique_ptr<Series>> m_series;
    std::atomic<int64_t> m_openConnections{0};
    Histogram m_exports;
    std::atomic<uint64_t> m_failedExports{0};
};

} // namespace seedservice
