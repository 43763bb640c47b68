/*
 * Checks who may read the /metrics page, how request targets are reduced to a small set of action
 * labels, and what numbers the page reports. Address ranges and labels are tested by direct calls;
 * the page is fetched through the fixture's router with a chosen peer address, and once from a
 * real server over loopback. The tests read numbers out of the page text with sample, which needs
 * the full metric name with its labels exactly as printed.
 */
#include "RawHttp.hpp"
#include "ServiceFixture.hpp"

#include "seedservice/http/AddressRanges.hpp"
#include "seedservice/http/Server.hpp"
#include "seedservice/http/ServiceMetrics.hpp"

#include <regex>

using namespace std::chrono_literals;
using seedservice::AddressRanges;
using seedservice::ServiceMetrics;

namespace {

// The value of the one sample line that starts with name (labels and all).
double sample(const std::string& text, const std::string& name)
{
    // The newline before and the space after make this a whole-name match, so neither a longer
    // name nor a "# HELP" line is taken for the sample. A sample on the very first line of the
    // text would not be found.
    std::size_t at = text.find("\n" + name + " ");
    // No expected value here is negative, so -1 for a missing sample fails the equality checks
    // instead of passing as a zero count.
    if (at == std::string::npos)
        return -1;
    // The 2 skips the newline and the space of the searched text; stod then stops where the number
    // ends and ignores later lines.
    return std::stod(text.substr(at + name.size() + 2));
}

} // namespace

TEST(AddressRangesTest, MatchesAddressesByPrefix)
{
    struct Case {
        const char* list;
        const char* address;
        bool inside;
    };
    for (const Case& c : {Case{"127.0.0.0/8, ::1", "127.0.0.1", true},
                          {"127.0.0.0/8, ::1", "127.9.8.7", true},
                          {"127.0.0.0/8, ::1", "::1", true},
                          {"127.0.0.0/8, ::1", "128.0.0.1", false},
                          {"127.0.0.0/8, ::1", "::2", false},
                          {"127.0.0.0/8, ::1", "::ffff:127.0.0.1", true},
                          {"127.0.0.0/8, ::1", "", false},
                          {"127.0.0.0/8, ::1", "localhost", false},
                          {"10.1.0.0/16", "10.1.255.3", true},
                          {"10.1.0.0/16", "10.2.0.3", false},
                          {"10.0.0.1", "10.0.0.1", true},
                          {"10.0.0.1", "10.0.0.2", false},
                          {"192.168.4.0/23", "192.168.5.200", true},
                          {"192.168.4.0/23", "192.168.6.1", false},
                          {"fd00::/8", "fd12::7", true},
                          {"fd00::/8", "fe80::1", false},
                          {"0.0.0.0/0", "8.8.8.8", true},
                          {"0.0.0.0/0", "2001:db8::1", false}}) {
        SCOPED_TRACE(std::string(c.list) + " " + c.address);
        auto ranges = AddressRanges::parse(c.list);
        ASSERT_TRUE(ranges.ok()) << ranges.error();
        EXPECT_EQ(ranges.value().contains(c.address), c.inside);
    }
    // A list with no entries is refused rather than read as "nobody", as are prefixes longer than
    // 32 or 128 bits, short addresses and host names.
    for (const char* bad : {"", " , ", "10.0.0.0/33", "::/129", "10.0.0/8", "10.0.0.0/x", "host.example"})
        EXPECT_FALSE(AddressRanges::parse(bad).ok()) << bad;
}

TEST(ServiceMetricsTest, CountsRequestsUnderAFewKnownActions)
{
    struct Case {
        const char* target;
        const char* action;
    };
    // For the script the label comes from the query parameter's decoded name: %72 is "r", so
    // %72ate counts as rate. Names the service doesn't know become "unknown" and unfamiliar paths
    // "other", so callers can't create new labels, or put quotes into them, by inventing targets.
    for (const Case& c : {Case{"/seedscript.php?rate=Yes&udid=1", "rate"},
                          {"/seedscript.php?uploadSeed=Yes", "uploadSeed"},
                          {"/seedscript.php?getNews", "getNews"},
                          {"/seedscript.php?%72ate=Yes", "rate"},
                          {"/seedscript.php?%3Cscript%3E=1", "unknown"},
                          {"/seedscript.php", "unknown"},
                          {"/db.sqlite", "db.sqlite"},
                          {"/seeds/PC/1.8/a1.jpg", "seeds"},
                          {"/admin/approve", "admin"},
                          {"/metrics", "metrics"},
                          {"/anything\"else", "other"}}) {
        EXPECT_EQ(ServiceMetrics::actionOf(c.target), c.action) << c.target;
    }
}

class MetricsTest : public ServiceFixture {
protected:
    seedservice::Response metricsFor(const std::string& peer)
    {
        seedservice::Request request{"GET", "/metrics", "", ""};
        // Set by hand because no socket is involved, which lets a test speak for any address, even
        // an empty one.
        request.peer = peer;
        return router().handle(request);
    }
};

TEST_F(MetricsTest, ServedOnlyToTheAllowedAddresses)
{
    EXPECT_EQ(metricsFor("127.0.0.1").status, 200);
    EXPECT_EQ(metricsFor("::1").status, 200);
    EXPECT_EQ(metricsFor("10.0.0.5").status, 403);
    EXPECT_EQ(metricsFor("").status, 403);
    router().allowMetricsFrom(AddressRanges::parse("10.0.0.0/8").value());
    EXPECT_EQ(metricsFor("10.0.0.5").status, 200);
    EXPECT_EQ(metricsFor("127.0.0.1").status, 403);
}

TEST_F(MetricsTest, ReportsPendingUploadsAndTheCatalogueGeneration)
{
    std::string before = metricsFor("127.0.0.1").body;
    EXPECT_EQ(sample(before, "seedservice_pending_uploads"), 0);
    ASSERT_TRUE(addPendingUpload());
    ASSERT_TRUE(addPendingUpload());
    ASSERT_TRUE(store().addVersion({"PC", "2.0", seedservice::Latest::Yes}).ok());
    std::string after = metricsFor("127.0.0.1").body;
    EXPECT_EQ(sample(after, "seedservice_pending_uploads"), 2);
    // Only growth is required, so the test doesn't depend on how far one added version moves the
    // generation.
    EXPECT_GT(sample(after, "seedservice_catalogue_generation"), sample(before, "seedservice_catalogue_generation"));
    // The writes above have already returned their results, so none is waiting.
    EXPECT_EQ(sample(after, "seedservice_writer_queue_depth"), 0);
}

TEST_F(MetricsTest, OverTheNetworkCountsEachRequestWithItsLatencyAndTheOpenConnection)
{
    seedservice::ServerOptions options;
    // Port 0 lets the system pick a free port, which server.port() reports after the start;
    // parallel test runs then don't collide.
    options.port = 0;
    options.logRequests = false;
    options.exportTick = 50ms;
    seedservice::Server server(router(), options);
    ASSERT_TRUE(server.start().ok());
    // All five requests use this one connection, which is why the page must report exactly one
    // open. Each answer is read before the next request is sent.
    RawHttp http(server.port());
    for (const char* target :
         {"/seedscript.php?getNews=Yes", "/seedscript.php?getNews=Yes", "/seedscript.php?nope=1", "/ping"})
        ASSERT_TRUE(http.get(target));
    auto answer = http.get("/metrics");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const std::string& text = answer->body;
    EXPECT_NE(answer->headers["content-type"].find("version=0.0.4"), std::string::npos);
    EXPECT_EQ(sample(text, "seedservice_requests_total{action=\"getNews\",status=\"200\"}"), 2);
    EXPECT_EQ(sample(text, "seedservice_requests_total{action=\"unknown\",status=\"400\"}"), 1);
    EXPECT_EQ(sample(text, "seedservice_requests_total{action=\"ping\",status=\"200\"}"), 1);
    EXPECT_EQ(sample(text, "seedservice_request_seconds_count{action=\"getNews\"}"), 2);
    // Histogram buckets are cumulative, so the +Inf bucket holds every observation and must equal
    // the count: both getNews requests.
    EXPECT_EQ(sample(text, "seedservice_request_seconds_bucket{action=\"getNews\",le=\"+Inf\"}"), 2);
    EXPECT_EQ(sample(text, "seedservice_open_connections"), 1);
    // Every sample line is a name, optional labels and a number.
    std::regex form(R"([a-z_]+(\{[a-z]+="[^"]*"(,[a-z]+="[^"]*")*\})? -?[0-9.e+-]+|# (HELP|TYPE) .*)");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        start = end + 1;
    }
    server.stop();
}
