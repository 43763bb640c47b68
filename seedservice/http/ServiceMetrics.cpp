/*
 * Counts finished requests and catalogue exports in memory and writes them out as Prometheus text.
 * A request's target is reduced to a short action name, which picks a series of status counters
 * and a latency histogram. The numbers are atomics, so the map's lock covers finding, adding and
 * listing series, not the counting itself. Rendering also asks the store for a few values at that
 * moment.
 */
#include "seedservice/http/ServiceMetrics.hpp"

#include "seedservice/actions/AdminPage.hpp"
#include "seedservice/actions/ScriptActions.hpp"
#include "seedservice/core/QueryString.hpp"
#include "seedservice/store/Store.hpp"

#include <cinttypes>
#include <cstdio>
#include <mutex>

namespace seedservice {
namespace {

void line(std::string& out, std::string_view name, std::string_view labels, double value)
{
    char number[64];
    // Seventeen significant digits let a double be read back unchanged, while a whole count such
    // as 3 still prints as 3.
    std::snprintf(number, sizeof number, "%.17g", value);
    out.append(name);
    if (!labels.empty())
        out.append("{").append(labels).append("}");
    out.append(" ").append(number).append("\n");
}

void describe(std::string& out, std::string_view name, std::string_view type, std::string_view help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

} // namespace

ServiceMetrics::ServiceMetrics() = default;
ServiceMetrics::~ServiceMetrics() = default;

std::string ServiceMetrics::actionOf(std::string_view target)
{
    std::size_t question = target.find('?');
    std::string_view path = target.substr(0, question);
    if (path == "/seedscript.php") {
        // For /seedscript.php?rate=Yes&x=1 the query is cut at the first = or &, leaving rate;
        // without a question mark it is empty.
        std::string_view query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
        // Decoded as the router reads it, so an escaped name is counted under the action it runs.
        auto action = percentDecode(query.substr(0, query.find_first_of("=&")), PlusMeans::Plus);
        // Unknown and undecodable names share one label, so clients cannot add series by inventing
        // names.
        return action && ScriptActions::isAction(action.value()) ? action.value() : "unknown";
    }
    if (path == "/db.sqlite")
        return "db.sqlite";
    if (path.starts_with("/seeds/"))
        return "seeds";
    if (AdminPage::serves(path))
        return "admin";
    if (path == "/ping" || path == "/metrics" || path == "/graph/me/feed")
        return std::string(path.substr(1));
    return "other";
}

void ServiceMetrics::Histogram::add(Seconds took)
{
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && took.count() > kBuckets[bucket])
        ++bucket;
    counts[bucket].fetch_add(1, std::memory_order_relaxed);
    sumMicros.fetch_add(static_cast<uint64_t>(took.count() * 1e6), std::memory_order_relaxed);
}

// Buckets are stored separately but reported cumulatively, as le requires: counts of 2, 1 and 0
// come out as 2, 3 and 3.
void ServiceMetrics::Histogram::render(std::string& out, std::string_view name, std::string_view labels) const
{
    std::string prefix = labels.empty() ? std::string() : std::string(labels) + ",";
    uint64_t cumulative = 0;
    for (std::size_t bucket = 0; bucket <= kBuckets.size(); ++bucket) {
        cumulative += counts[bucket].load(std::memory_order_relaxed);
        char bound[32];
        if (bucket < kBuckets.size())
            std::snprintf(bound, sizeof bound, "%g", kBuckets[bucket]);
        else
            std::snprintf(bound, sizeof bound, "+Inf");
        line(out, std::string(name) + "_bucket", prefix + "le=\"" + bound + "\"", static_cast<double>(cumulative));
    }
    line(out, std::string(name) + "_sum", labels, static_cast<double>(sumMicros.load()) / 1e6);
    // Uses the running total of the +Inf bucket, so the two agree even while other threads add.
    line(out, std::string(name) + "_count", labels, static_cast<double>(cumulative));
}

// The reference stays valid after the lock is released, because the entries are held by pointer
// and none is erased.
ServiceMetrics::Series& ServiceMetrics::seriesOf(const std::string& action)
{
    {
        std::shared_lock lock(m_mutex);
        if (auto found = m_series.find(action); found != m_series.end())
            return *found->second;
    }
    std::unique_lock lock(m_mutex);
    // Another thread may have added the action between the two locks, so the lookup is repeated
    // and a series is made just for an empty entry.
    auto& series = m_series[action];
    if (!series)
        series = std::make_unique<Series>();
    return *series;
}

void ServiceMetrics::requestDone(std::string_view target, int status, Seconds took)
{
    Series& series = seriesOf(actionOf(target));
    // Status 404 goes to index 304. A status outside 100 to 599 has no slot, but its latency is
    // still recorded below.
    if (status >= 100 && status < 600)
        series.statuses[static_cast<std::size_t>(status - 100)].fetch_add(1, std::memory_order_relaxed);
    series.latency.add(took);
}

void ServiceMetrics::catalogueExported(Seconds took, bool succeeded)
{
    if (succeeded)
        m_exports.add(took);
    else
        ++m_failedExports;
}

std::string ServiceMetrics::render(Store& store) const
{
    std::string out;
    describe(out, "seedservice_requests_total", "counter", "Requests answered, by action and status.");
    {
        // Shared, so requests for known actions are still recorded meanwhile; one that needs a new
        // series waits.
        std::shared_lock lock(m_mutex);
        for (const auto& [action, series] : m_series) {
            for (std::size_t status = 0; status < series->statuses.size(); ++status) {
                uint64_t count = series->statuses[status].load(std::memory_order_relaxed);
                if (count > 0)
                    line(out, "seedservice_requests_total",
                         "action=\"" + action + "\",status=\"" + std::to_string(status + 100) + "\"",
                         static_cast<double>(count));
            }
        }
        describe(out, "seedservice_request_seconds", "histogram", "Time from a request's head to its answer.");
        for (const auto& [action, series] : m_series)
            series->latency.render(out, "seedservice_request_seconds", "action=\"" + action + "\"");
    }
    describe(out, "seedservice_open_connections", "gauge", "Client connections open now.");
    line(out, "seedservice_open_connections", "", static_cast<double>(m_openConnections.load()));
    describe(out, "seedservice_writer_queue_depth", "gauge", "Changes waiting for the store's writer.");
    line(out, "seedservice_writer_queue_depth", "", static_cast<double>(store.writerQueueDepth()));
    describe(out, "seedservice_catalogue_generation", "gauge", "Changes made to the catalogue tables.");
    line(out, "seedservice_catalogue_generation", "", static_cast<double>(store.catalogueGeneration()));
    describe(out, "seedservice_catalogue_export_seconds", "histogram", "Time to export db.sqlite and its gzip copy.");
    m_exports.render(out, "seedservice_catalogue_export_seconds", "");
    describe(out, "seedservice_catalogue_exports_failed_total", "counter", "Exports that failed.");
    line(out, "seedservice_catalogue_exports_failed_total", "", static_cast<double>(m_failedExports.load()));
    // When the store cannot answer, the metric is left out rather than reported as zero.
    if (auto pending = store.pendingUploads(""); pending) {
        describe(out, "seedservice_pending_uploads", "gauge", "Uploads waiting for a moderator.");
        line(out, "seedservice_pending_uploads", "", static_cast<double>(pending.value().total));
    }
    return out;
}

} // namespace seedservice
