// What the network can do to the app and what each transport makes of it: a service that never answers,
// answers without end, or answers only when the copy held is out of date, compressed.

#include "platform/net/CurlTransport.hpp"
#include "platform/net/InProcessTransport.hpp"

#include "tests/net/GzipForTests.hpp"
#include "tests/net/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace wk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The double quotes are part of an ETag's value, so they are kept here and compared as they are.
constexpr const char* kTag = "\"catalogue-7\"";

// A missing file reads as an empty string, so tests that need to know a file is absent ask
// fs::exists.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder for the running test, emptied on creation and removed at the end. It can only be
// constructed while a test runs, because current_test_info() is null otherwise.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(fs::temp_directory_path() /
                 ("wk-limits-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchFolder() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

HttpRequest get(std::string url) { return HttpRequest{HttpRequest::Method::Get, std::move(url)}; }

// Real sockets against a service that misbehaves on purpose; the stall limit is cut to a second.
class CurlLimits : public testing::Test {
protected:
    CurlLimits()
    {
        auto& routes = server.routes();
        routes.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            server.stall();
            res.set_content("late", "text/plain");
        });
        // Chunk after chunk until the client goes away.
        routes.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // httplib calls the provider again and again for as long as it returns true. The write
            // fails once the client has closed the connection, and that false ends the answer.
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                std::string chunk(64 * 1024, 'x');
                // Counted before the write, so a chunk that fails to go out is included. The
                // counter is atomic because the server's threads add to it while the test thread
                // reads it.
                endlessBytes += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // The catalogue as the service publishes it: a strong tag, 304 to a matching If-None-Match, gzip
        // on request.
        routes.Get("/db.sqlite", [](const httplib::Request& req, httplib::Response& res) {
            // Set before the tag is compared, so the 304 carries it as well as the 200.
            res.set_header("ETag", kTag);
            if (req.get_header_value("If-None-Match") == kTag) {
                res.status = 304;
                return;
            }
            std::string body = "catalogue bytes " + std::string(1000, 'c');
            // A client that doesn't ask for gzip gets the 1016 bytes plain.
            if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
                res.set_header("Content-Encoding", "gzip");
                body = test::gzip(body);
            }
            res.set_content(body, "application/octet-stream");
        });
        routes.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string seen;
            // Echoes just the "X-" headers, leaving out those the client library adds itself, such
            // as Host.
            for (const auto& [name, value] : req.headers)
                if (name.starts_with("X-"))
                    seen += name + "=" + value + ";";
            res.set_content(seen, "text/plain");
        });
        server.start();
    }

    // Polls until the completion fills the caller's optional, which is why it is taken by
    // reference. When the limit passes first, the result is empty and the caller's ASSERT_TRUE
    // reports it.
    std::optional<HttpResponse> wait(std::optional<HttpResponse>& answer, std::chrono::seconds limit = 10s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!answer && std::chrono::steady_clock::now() < end) {
            transport.poll(0);
            std::this_thread::sleep_for(1ms);
        }
        return answer;
    }

    std::optional<HttpResponse> fetch(HttpRequest request, std::chrono::seconds limit = 10s)
    {
        std::optional<HttpResponse> answer;
        transport.send(owner, std::move(request), [&](const HttpResponse& r) { answer = r; });
        return wait(answer, limit);
    }

    std::optional<HttpResponse> download(HttpRequest request, const fs::path& file, std::chrono::seconds limit = 10s)
    {
        std::optional<HttpResponse> answer;
        transport.download(owner, std::move(request), file, [&](const HttpResponse& r) { answer = r; });
        return wait(answer, limit);
    }

    test::LoopbackServer server;
    std::atomic<std::size_t> endlessBytes = 0;
    // Only the stall limit is changed; the other limits keep their defaults. Being declared after
    // the server, the transport is destroyed first and closes its connections before the server
    // shuts down.
    CurlTransport transport{CurlTransport::Limits{.stallSeconds = 1}};
    Owner owner;
    ScratchFolder folder;
};

TEST_F(CurlLimits, AServiceThatNeverAnswersIsGivenUpOnAfterTheStallLimit)
{
    // Waited on no longer than the default stall limit, so only the one of a second set here ends them.
    const auto kBeforeTheDefault = std::chrono::seconds(CurlTransport::Limits{}.stallSeconds - 1);
    auto answer = fetch(get(server.url("/stall")), kBeforeTheDefault);
    ASSERT_TRUE(answer) << "still waiting when the default stall limit would end it";
    // The route would send "late" with status 200 once the server's own ten-second hold ran out,
    // so isError shows that it was the transport that gave up.
    EXPECT_TRUE(answer->isError);

    auto file = folder.path() / "db.sqlite";
    std::ofstream(file) << "old copy";
    auto downloaded = download(get(server.url("/stall")), file, kBeforeTheDefault);
    ASSERT_TRUE(downloaded) << "still waiting when the default stall limit would end it";
    EXPECT_TRUE(downloaded->isError);
    EXPECT_EQ(readFile(file), "old copy");
}

TEST_F(CurlLimits, AnAnswerWithoutEndIsCutOffAtItsSizeLimit)
{
    // No maxBytes is set, so the request's default limit applies. The part already received is
    // discarded: the body comes back empty.
    auto answer = fetch(get(server.url("/endless")));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isError);
    EXPECT_EQ(answer->body, "");

    auto file = folder.path() / "shot.jpg";
    std::ofstream(file) << "old copy";
    auto request = get(server.url("/endless"));
    // One MiB is 16 of the service's 64 KiB chunks. The bound at the end covers this request and
    // the one before it together, since both add to the same counter.
    request.maxBytes = 1024 * 1024;
    auto downloaded = download(request, file);
    ASSERT_TRUE(downloaded);
    EXPECT_TRUE(downloaded->isError);
    EXPECT_EQ(readFile(file), "old copy");
    EXPECT_FALSE(fs::exists(folder.path() / "shot.jpg.part"));
    // What the service got out before the cut: the limit and what was on its way, not gigabytes.
    EXPECT_LT(endlessBytes.load(), 64u * 1024 * 1024);
}

TEST_F(CurlLimits, HeadersGoOutAndComeBackAndAnUnchangedFileIsNotSentAgain)
{
    auto request = get(server.url("/headers"));
    // Sent as it stands, the line break in the second value would end that header and make
    // "X-Evil" one of its own. The echo shows neither name, so the whole header is left out and
    // not just shortened.
    request.headers = {{"X-Copy", "abc"}, {"X-Injected", "a\r\nX-Evil: 1"}, {"X Bad", "1"}};
    auto echoed = fetch(request);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, "X-Copy=abc;");

    auto file = folder.path() / "db.sqlite";
    auto first = get(server.url("/db.sqlite"));
    first.acceptGzip = true;
    auto fresh = download(first, file);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    // The service sends "ETag" and the lookup asks for "etag": header names are matched without
    // regard to case.
    EXPECT_EQ(findHeader(fresh->headers, "etag"), kTag);
    EXPECT_EQ(readFile(file), "catalogue bytes " + std::string(1000, 'c')) << "unpacked on the way in";

    // Differs from what the service holds, so a download that wrote the file again would show.
    std::ofstream(file) << "the copy held";
    auto again = first;
    again.headers = {{"If-None-Match", kTag}};
    auto unchanged = download(again, file);
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(unchanged->isError);
    // A 304 is an ordinary answer and not an error, but since it isn't 200 the file stays as it
    // was.
    EXPECT_EQ(unchanged->status, 304);
    EXPECT_EQ(readFile(file), "the copy held");
    EXPECT_FALSE(fs::exists(folder.path() / "db.sqlite.part"));
}

// The in-process transport misbehaves the same way on its switches.
class InProcessLimits : public testing::Test {
protected:
    InProcessLimits()
        : transport([](const HttpRequest& request) {
            // One byte over the limit, the smallest answer that must be refused.
            if (request.url.ends_with("/big"))
                return HttpResponse{200, std::string(kMaxAnswerBytes + 1, 'b'), false};
            // Packed whether or not the request asks for it; the header is what marks the body as
            // compressed.
            if (request.url.ends_with("/packed"))
                return HttpResponse{200, test::gzip("unpacked text"), false, {{"Content-Encoding", "gzip"}}};
            return HttpResponse{200, "small", false};
        })
    {}

    std::vector<HttpResponse> answers;
    InProcessTransport transport;
    Owner owner;
    ScratchFolder folder;
};

TEST_F(InProcessLimits, AStalledRequestEndsAsAnErrorAtTheStallLimit)
{
    // Unlike a dropped request, which stays pending, a stalled one ends in an error: nothing at
    // one millisecond before the limit, the error exactly at it.
    transport.stall("/slow");
    transport.send(owner, get("http://s/slow"), [&](const HttpResponse& r) { answers.push_back(r); });
    transport.poll(InProcessTransport::kDefaultStallMs - 1);
    EXPECT_TRUE(answers.empty());
    transport.poll(InProcessTransport::kDefaultStallMs);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isError);
}

TEST_F(InProcessLimits, AnAnswerPastItsSizeLimitIsAnErrorAndLeavesNoFile)
{
    transport.send(owner, get("http://s/big"), [&](const HttpResponse& r) { answers.push_back(r); });
    auto file = folder.path() / "db.sqlite";
    auto request = get("http://s/small");
    // The answer "small" has 5 bytes, so a limit of 3 is exceeded. The size limit works per
    // request and applies to downloads too.
    request.maxBytes = 3;
    transport.download(owner, request, file, [&](const HttpResponse& r) { answers.push_back(r); });
    transport.poll(1000);
    // Both fall due in the same poll and complete in the order sent: the oversized body first, the
    // download second.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].isError);
    EXPECT_EQ(answers[0].body, "");
    EXPECT_TRUE(answers[1].isError);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder.path() / "db.sqlite.part"));
}

TEST_F(InProcessLimits, HeadersAndCompressedAnswersAsOnTheWire)
{
    transport.setHeader("ETag", kTag, "/small");
    auto request = get("http://s/small");
    // Only the first of these may go out. sent() holds the headers after the filtering, which is
    // why exactly one is expected there.
    request.headers = {{"If-None-Match", kTag}, {"X-Injected", "a\r\nX-Evil: 1"}};
    transport.send(owner, request, [&](const HttpResponse& r) { answers.push_back(r); });
    auto packed = get("http://s/packed");
    packed.acceptGzip = true;
    transport.send(owner, packed, [&](const HttpResponse& r) { answers.push_back(r); });
    transport.poll(1000);

    ASSERT_EQ(transport.sent().size(), 2u);
    const auto& sentHeaders = transport.sent()[0].headers;
    ASSERT_EQ(sentHeaders.size(), 1u) << "the header with a line break is left out";
    EXPECT_EQ(sentHeaders[0].value, kTag);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(findHeader(answers[0].headers, "ETag"), kTag);
    // The completion sees the unpacked text, so callers don't have to handle gzip themselves.
    EXPECT_EQ(answers[1].body, "unpacked text");
}

} // namespace
} // namespace wk
