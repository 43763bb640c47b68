// One contract for every transport: the in-process one the harness uses must behave as libcurl over
// real sockets does. Each backend serves the same small service and says how time passes for it.
#include "platform/net/CurlTransport.hpp"
#include "platform/net/InProcessTransport.hpp"

#include "tests/data/TestFolder.hpp"
#include "tests/net/LoopbackServer.hpp"
#include "tests/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace wk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The service both backends answer with. "/stall" never answers; the unreachable address has nobody
// behind it.
HttpResponse serviceAnswer(HttpRequest::Method method, const std::string& path, const std::string& body)
{
    // Status 201 sets the echo apart from the plain 200 answers. A GET for "/echo" falls through
    // to the 404.
    if (method == HttpRequest::Method::Post && path == "/echo")
        return {201, body, false};
    if (path == "/hello")
        return {200, "hello", false};
    if (path == "/file")
        return {200, "new copy", false};
    if (path == "/empty")
        return {200, "", false};
    return {404, "Not found", false};
}

// Serves the answers over real HTTP on the loopback interface, so time for this backend is
// wall-clock time.
class CurlBackend {
public:
    CurlBackend()
    {
        // Registered before the catch-all pattern because httplib takes the first route that
        // matches; the other way round, "/stall" would be answered with 404. The handler blocks
        // until the server shuts down or its stall limit passes.
        server.routes().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            server.stall();
            res.set_content("late", "text/plain");
        });
        auto answer = [](const httplib::Request& req, httplib::Response& res) {
            auto method = req.method == "POST" ? HttpRequest::Method::Post : HttpRequest::Method::Get;
            HttpResponse response = serviceAnswer(method, req.path, req.body);
            res.status = response.status;
            res.set_content(response.body, "text/plain");
        };
        server.routes().Get(".*", answer);
        server.routes().Post(".*", answer);
        // Comes last, since the server thread begins to read the routes as soon as it listens.
        server.start();
    }

    std::unique_ptr<Transport> makeTransport() { return std::make_unique<CurlTransport>(); }
    std::string url(const std::string& path) const { return server.url(path); }
    // Each call looks up a free port and closes it again, so a connection to it is refused.
    std::string unreachableUrl() const { return "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/db"; }
    bool pollUntil(Transport& transport, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
    {
        return test::pollUntil(transport, done, limit);
    }

private:
    test::LoopbackServer server;
};

// Answers from the same function without sockets. Switches imitate the two cases that function
// can't express: "/stall" is dropped and the unreachable address fails.
class InProcessBackend {
public:
    std::unique_ptr<Transport> makeTransport()
    {
        auto transport = std::make_unique<InProcessTransport>([](const HttpRequest& request) {
            auto path = request.url.substr(std::string(kBase).size());
            return serviceAnswer(request.method, path.substr(0, path.find('?')), request.body);
        });
        transport->drop("/stall");
        transport->fail(kUnreachable);
        return transport;
    }
    std::string url(const std::string& path) const { return kBase + path; }
    std::string unreachableUrl() const { return kUnreachable; }
    // Virtual time: the limit passes in frames, without waiting.
    bool pollUntil(Transport& transport, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
    {
        // The end is relative to the current virtual time. The condition is tested before the
        // limit, so an answer from the last frame still counts. With a limit of 200 from time 0,
        // polls run at 0, 16 and so on to 192, and the wait gives up at 208.
        for (double end = m_now + static_cast<double>(limit.count()); !done(); m_now += 16) {
            if (m_now >= end)
                return false;
            transport.poll(m_now);
        }
        return true;
    }

private:
    static constexpr const char* kBase = "http://service";
    static constexpr const char* kUnreachable = "http://nobody.invalid/db";
    // Kept between calls, so a later wait carries on from where the last one ended and the
    // transport doesn't see time run backwards.
    double m_now = 0;
};

// Runs each test once per backend. The transport is declared after the backend because the backend
// makes it, and is therefore destroyed first, closing its connections before the server shuts
// down.
template<typename Backend>
class TransportContract : public ::testing::Test {
protected:
    std::optional<HttpResponse> fetch(HttpRequest request)
    {
        std::optional<HttpResponse> answer;
        transport->send(owner, std::move(request), [&](const HttpResponse& r) { answer = r; });
        // EXPECT and not ASSERT, because ASSERT macros can't be used in a function that returns a
        // value. On a timeout the result is empty, which callers check with ASSERT_TRUE before
        // reading it.
        EXPECT_TRUE(backend.pollUntil(*transport, [&] { return answer.has_value(); }));
        return answer;
    }
    std::optional<HttpResponse> download(const std::string& url, const fs::path& file)
    {
        std::optional<HttpResponse> answer;
        transport->download(owner, url, file, [&](const HttpResponse& r) { answer = r; });
        EXPECT_TRUE(backend.pollUntil(*transport, [&] { return answer.has_value(); }));
        return answer;
    }

    Backend backend;
    std::unique_ptr<Transport> transport = backend.makeTransport();
    Owner owner;
    testing::TestFolder folder;
};

using Backends = ::testing::Types<CurlBackend, InProcessBackend>;

// GoogleTest calls GetName for each type and uses the result in the suite name in place of a bare
// index.
class BackendNames {
public:
    template<typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, CurlBackend> ? "Curl" : "InProcess";
    }
};

TYPED_TEST_SUITE(TransportContract, Backends, BackendNames);

// Members are reached through "this->" here and below because the fixture is a template base
// class, whose names are not found by plain lookup.
TYPED_TEST(TransportContract, GetAndPostRoundTrip)
{
    auto got = this->fetch({HttpRequest::Method::Get, this->backend.url("/hello"), {}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello");
    EXPECT_FALSE(got->isError);

    // A Base64 body keeps its "+", "/" and "=".
    std::string body = "image_file1=a+b/c==&image_count=1";
    auto posted = this->fetch({HttpRequest::Method::Post, this->backend.url("/echo"), body});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 201);
    // The body must arrive byte for byte: form decoding on the way would turn "+" into a space.
    EXPECT_EQ(posted->body, body);
    EXPECT_EQ(this->transport->pendingCount(), 0u);
    EXPECT_EQ(this->owner.boundCount(), 0u);
}

TYPED_TEST(TransportContract, AnHttpErrorStatusIsAnAnswerAndNoAnswerIsAnError)
{
    auto missing = this->fetch({HttpRequest::Method::Get, this->backend.url("/missing"), {}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "Not found");
    EXPECT_FALSE(missing->isError);

    // Nobody replied, so there is no HTTP status to report: it stays 0, and isError tells this
    // apart from a 404.
    auto refused = this->fetch({HttpRequest::Method::Get, this->backend.unreachableUrl(), {}});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isError);
    EXPECT_EQ(refused->status, 0);
}

TYPED_TEST(TransportContract, DownloadsReplaceTheFileOnlyOnStatus200)
{
    struct Case {
        const char* name;
        std::string url;
        bool isError;
        int status;
        std::string fileAfter;
    };
    // An empty body with status 200 is a valid download and must leave an empty file, not the old
    // copy.
    const Case cases[] = {
        {"ok", this->backend.url("/file"), false, 200, "new copy"},
        {"empty body", this->backend.url("/empty"), false, 200, ""},
        {"not found", this->backend.url("/missing"), false, 404, "old copy"},
        {"unreachable", this->backend.unreachableUrl(), true, 0, "old copy"},
    };
    auto file = this->folder.path() / "db.sqlite";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case, so the result of one can't pass for that of the next. The
        // temporary stream closes before the download starts.
        std::ofstream(file) << "old copy";
        auto answer = this->download(c.url, file);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->isError, c.isError);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, "");
        EXPECT_EQ(test::readFile(file), c.fileAfter);
        EXPECT_FALSE(fs::exists(this->folder.path() / "db.sqlite.part"));
    }

    // The service would answer 200, but the target's parent folder doesn't exist. A failure to
    // write is reported as an error through the same completion.
    auto unwritable = this->download(this->backend.url("/file"), this->folder.path() / "nowhere" / "x.jpg");
    ASSERT_TRUE(unwritable);
    EXPECT_TRUE(unwritable->isError);
}

TYPED_TEST(TransportContract, CancelledAndOrphanedRequestsNeverComplete)
{
    bool ran = false;
    auto& net = *this->transport;
    auto cancelled = net.send(this->owner, {HttpRequest::Method::Get, this->backend.url("/stall"), {}},
                              [&](const HttpResponse&) { ran = true; });
    auto other = std::make_unique<Owner>();
    net.download(*other, this->backend.url("/stall"), this->folder.path() / "x.jpg",
                 [&](const HttpResponse&) { ran = true; });
    // One poll first, so that the cancellations meet requests the transport has already worked on
    // and not just queued ones.
    net.poll(0);
    net.cancel(cancelled);
    // Destroying an owner cancels what is bound to it, here a download. The second cancel() of the
    // same id must have no effect.
    other.reset();
    net.cancel(cancelled);
    EXPECT_EQ(net.pendingCount(), 0u);
    EXPECT_EQ(this->owner.boundCount(), 0u);
    // Here the wait is expected to run out: 200 ms of further polling must not bring either
    // completion to life.
    EXPECT_FALSE(this->backend.pollUntil(
        net, [&] { return ran; }, 200ms));
    EXPECT_FALSE(fs::exists(this->folder.path() / "x.jpg.part"));
}

TYPED_TEST(TransportContract, ACompletionMayDestroyOwnersAndSendMore)
{
    auto& net = *this->transport;
    auto doomed = std::make_unique<Owner>();
    bool doomedRan = false;
    std::optional<HttpResponse> second;
    net.send(*doomed, {HttpRequest::Method::Get, this->backend.url("/stall"), {}},
             [&](const HttpResponse&) { doomedRan = true; });
    net.send(this->owner, {HttpRequest::Method::Get, this->backend.url("/hello"), {}}, [&](const HttpResponse&) {
        // Both steps change the set of pending requests while poll() is delivering from it, so a
        // transport must not hold on to iterators or entries across a completion.
        doomed.reset();
        net.send(this->owner, {HttpRequest::Method::Get, this->backend.url("/file"), {}},
                 [&](const HttpResponse& r) { second = r; });
    });
    ASSERT_TRUE(this->backend.pollUntil(net, [&] { return second.has_value(); }));
    EXPECT_EQ(second->body, "new copy");
    EXPECT_FALSE(doomedRan);
    EXPECT_EQ(net.pendingCount(), 0u);
}

TYPED_TEST(TransportContract, DestroyedTransportLeavesOwnersUnbound)
{
    auto temporary = this->backend.makeTransport();
    temporary->send(this->owner, {HttpRequest::Method::Get, this->backend.url("/stall"), {}},
                    [](const HttpResponse&) { FAIL() << "no answer after the transport is gone"; });
    temporary->poll(0);
    // The poll leaves the stalled request bound, so the drop to 0 after the reset comes from the
    // transport's destructor. A binding left behind would refer to a transport that no longer
    // exists.
    EXPECT_EQ(this->owner.boundCount(), 1u);
    temporary.reset();
    EXPECT_EQ(this->owner.boundCount(), 0u);
}

TYPED_TEST(TransportContract, BlockingGetAnswersOrGivesUp)
{
    auto& net = *this->transport;
    auto answer = net.blockingGet(this->backend.url("/hello"), 3000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hello");

    // A timeout and a refused connection look the same to the caller: both give an empty result,
    // and neither leaves a pending request.
    EXPECT_EQ(net.blockingGet(this->backend.url("/stall"), 300), std::nullopt);
    EXPECT_EQ(net.blockingGet(this->backend.unreachableUrl(), 3000), std::nullopt);
    EXPECT_EQ(net.pendingCount(), 0u);
}

} // namespace
} // namespace wk
