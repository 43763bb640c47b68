#include "platform/net/CurlTransport.hpp"

#include "tests/net/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace wk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWallLimit = 5s;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port on which nothing listens: bound for a moment to learn a free number, then closed.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Real sockets: the transport is polled against the wall clock, within a limit.
bool pollUntil(Transport& transport, const std::function<bool()>& done, std::chrono::milliseconds limit = kWallLimit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        transport.poll(0);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class CurlTransportTest : public testing::Test {
protected:
    CurlTransportTest()
    {
        auto& routes = server.routes();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            auto type = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "none";
            res.set_content("type=" + type + ";" + req.body, "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("Not found", "text/plain");
        });
        routes.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("new copy", "text/plain"); });
        routes.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        // Promises 1000 bytes, sends 7, hangs up.
        routes.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0)
                                             sink.write("partial", 7);
                                         return offset == 0;
                                     });
        });
        routes.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            server.stall();
            res.set_content("late", "text/plain");
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        server.start();

        folder = fs::temp_directory_path() / ("wk-curl-" + std::to_string(::getpid()) + "-"
                                              + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~CurlTransportTest() override { fs::remove_all(folder); }

    std::optional<HttpResponse> fetch(HttpRequest request)
    {
        std::optional<HttpResponse> answer;
        transport.send(owner, std::move(request), [&](const HttpResponse& r) { answer = r; });
        EXPECT_TRUE(pollUntil(transport, [&] { return answer.has_value(); }));
        return answer;
    }

    test::LoopbackServer server;
    fs::path folder;
    CurlTransport transport;
    Owner owner;
};

TEST_F(CurlTransportTest, GetAndPostRoundTrip)
{
    auto got = fetch({HttpRequest::Method::Get, server.url("/hello"), {}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello");
    EXPECT_FALSE(got->isError);

    // A Base64 body keeps its "+", "/" and "=", and no content type is claimed for it.
    std::string body = "image_file1=a+b/c==&image_count=1";
    auto posted = fetch({HttpRequest::Method::Post, server.url("/echo"), body});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 201);
    EXPECT_EQ(posted->body, "type=none;" + body);
    EXPECT_EQ(transport.pendingCount(), 0u);
    EXPECT_EQ(owner.boundCount(), 0u);
}

TEST_F(CurlTransportTest, AnHttpErrorStatusIsAnAnswer)
{
    auto answer = fetch({HttpRequest::Method::Get, server.url("/missing"), {}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body, "Not found");
    EXPECT_FALSE(answer->isError);
}

TEST_F(CurlTransportTest, NoAnswerIsAnError)
{
    auto refused = fetch({HttpRequest::Method::Get, "http://127.0.0.1:" + std::to_string(closedPort()) + "/", {}});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isError);
    EXPECT_EQ(refused->status, 0);

    auto cut = fetch({HttpRequest::Method::Get, server.url("/cut"), {}});
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->isError);
}

TEST_F(CurlTransportTest, FollowsRedirectsOnlyWithinHttp)
{
    auto followed = fetch({HttpRequest::Method::Get, server.url("/redirect"), {}});
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->body, "hello");

    auto toFile = fetch({HttpRequest::Method::Get, server.url("/redirect-file"), {}});
    ASSERT_TRUE(toFile);
    EXPECT_TRUE(toFile->isError);
    EXPECT_EQ(toFile->body, "");
}

struct DownloadCase {
    const char* name;
    std::string path; // empty: a port where nothing listens
    bool isError;
    int status;
    std::string fileAfter;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class CurlDownloads : public CurlTransportTest, public testing::WithParamInterface<DownloadCase> {};

TEST_P(CurlDownloads, ReplaceTheFileOnlyOnStatus200)
{
    const auto& c = GetParam();
    auto file = folder / "db.sqlite";
    std::ofstream(file) << "old copy";
    auto url = c.path.empty() ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/db" : server.url(c.path);

    std::optional<HttpResponse> answer;
    transport.download(owner, url, file, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(pollUntil(transport, [&] { return answer.has_value(); }));
    EXPECT_EQ(answer->isError, c.isError);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, "");
    EXPECT_EQ(readFile(file), c.fileAfter);
    EXPECT_FALSE(fs::exists(folder / "db.sqlite.part"));
}

INSTANTIATE_TEST_SUITE_P(Each, CurlDownloads,
                         testing::Values(DownloadCase{"Ok", "/file", false, 200, "new copy"},
                                         DownloadCase{"EmptyBody", "/empty", false, 200, ""},
                                         DownloadCase{"NotFound", "/missing", false, 404, "old copy"},
                                         DownloadCase{"CutOff", "/cut", true, 0, "old copy"},
                                         DownloadCase{"Refused", "", true, 0, "old copy"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CurlTransportTest, DownloadThatCannotBeWrittenIsAnError)
{
    std::optional<HttpResponse> answer;
    transport.download(owner, server.url("/file"), folder / "nowhere" / "x.jpg", [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(pollUntil(transport, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isError);
}

TEST_F(CurlTransportTest, CancelledAndOrphanedRequestsNeverComplete)
{
    bool ran = false;
    auto cancelled = transport.send(owner, {HttpRequest::Method::Get, server.url("/stall"), {}},
                                    [&](const HttpResponse&) { ran = true; });
    auto other = std::make_unique<Owner>();
    transport.download(*other, server.url("/stall"), folder / "x.jpg", [&](const HttpResponse&) { ran = true; });
    transport.poll(0);
    transport.cancel(cancelled);
    other.reset();
    EXPECT_EQ(transport.pendingCount(), 0u);
    EXPECT_EQ(owner.boundCount(), 0u);
    EXPECT_FALSE(pollUntil(transport, [&] { return ran; }, 200ms));
    EXPECT_FALSE(fs::exists(folder / "x.jpg.part"));
}

TEST_F(CurlTransportTest, ACompletionMayDestroyOwnersAndSendMore)
{
    auto doomed = std::make_unique<Owner>();
    bool doomedRan = false;
    std::optional<HttpResponse> second;
    transport.send(*doomed, {HttpRequest::Method::Get, server.url("/stall"), {}},
                   [&](const HttpResponse&) { doomedRan = true; });
    transport.send(owner, {HttpRequest::Method::Get, server.url("/hello"), {}}, [&](const HttpResponse&) {
        doomed.reset();
        transport.send(owner, {HttpRequest::Method::Get, server.url("/file"), {}},
                       [&](const HttpResponse& r) { second = r; });
    });
    ASSERT_TRUE(pollUntil(transport, [&] { return second.has_value(); }));
    EXPECT_EQ(second->body, "new copy");
    EXPECT_FALSE(doomedRan);
    EXPECT_EQ(transport.pendingCount(), 0u);
}

TEST_F(CurlTransportTest, DestroyedTransportLeavesOwnersUnbound)
{
    auto temporary = std::make_unique<CurlTransport>();
    temporary->send(owner, {HttpRequest::Method::Get, server.url("/stall"), {}}, [](const HttpResponse&) {});
    temporary->poll(0);
    temporary.reset();
    EXPECT_EQ(owner.boundCount(), 0u);
}

TEST_F(CurlTransportTest, BlockingGetAnswersOrTimesOut)
{
    auto answer = transport.blockingGet(server.url("/hello"), 3000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hello");

    EXPECT_EQ(transport.blockingGet(server.url("/stall"), 300), std::nullopt);
    EXPECT_EQ(transport.blockingGet("http://127.0.0.1:" + std::to_string(closedPort()) + "/", 3000), std::nullopt);
}

} // namespace
} // namespace wk
