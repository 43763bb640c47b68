// What only the libcurl transport does; what every transport does is in TransportContractTest.
#include "platform/net/CurlTransport.hpp"

#include "tests/data/TestFolder.hpp"
#include "tests/net/LoopbackServer.hpp"
#include "tests/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace wk {
namespace {

namespace fs = std::filesystem;

// A service over raw sockets that answers GETs and keeps their connection alive, but takes each POST and hangs up
// without an answer, as a connection that drops while an upload is being answered.
class HangUpOnPost {
public:
    // The port is left at zero so that the system picks a free one, which getsockname then reads
    // back. The thread starts last, when the socket is listening and m_port is set.
    HangUpOnPost()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptAll(); });
    }
    // The order matters. Only the acceptor adds to m_connections, so it is joined before the list
    // is walked, and the listener is closed last because the acceptor polls it until then.
    ~HangUpOnPost()
    {
        m_stopping = true;
        m_acceptor.join();
        for (auto& connection : m_connections)
            connection.join();
        ::close(m_listener);
    }
    HangUpOnPost(const HangUpOnPost&) = delete;
    HangUpOnPost& operator=(const HangUpOnPost&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int postsReceived() const { return m_posts; }

private:
    // Waits for the socket to be readable, checking now and then whether the test is over.
    bool readable(int fd)
    {
        pollfd watched{fd, POLLIN, 0};
        while (!m_stopping) {
            // The 20 ms timeout bounds how long a thread takes to notice m_stopping. A closed
            // connection also wakes the poll; the recv that follows then returns 0.
            if (::poll(&watched, 1, 20) > 0)
                return true;
        }
        return false;
    }

    // Each connection gets its own thread, so a GET connection that is kept alive doesn't hold up
    // the next one.
    void acceptAll()
    {
        while (readable(m_listener)) {
            int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Collects bytes until a full head and body are there, since a request may arrive in several
    // pieces. The loop goes on after a GET, which is what keeps the connection open for reuse.
    void serve(int fd)
    {
        std::string received;
        char buffer[4096];
        while (readable(fd)) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
            auto headEnd = received.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                continue;
            std::size_t bodyBytes = 0;
            // The header text is 16 characters long, so the number starts at at + 16, and stoul
            // stops at the line end. A match after headEnd belongs to the body and is ignored. For
            // the body "image_count=0" the length is 13.
            if (auto at = received.find("Content-Length: "); at != std::string::npos && at < headEnd)
                bodyBytes = std::stoul(received.substr(at + 16));
            if (received.size() < headEnd + 4 + bodyBytes)
                continue;
            if (received.starts_with("POST ")) {
                // Counted once the whole body is in and before the socket closes, so a client that
                // sees the hang-up finds the count already raised.
                ++m_posts;
                break;
            }
            // Removes only the request just handled; bytes of a following one stay in the buffer.
            received.erase(0, headEnd + 4 + bodyBytes);
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test thread and the service threads share them.
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_posts = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
};

class CurlTransportTest : public ::testing::Test {
protected:
    CurlTransportTest()
    {
        // The routes are registered before the server starts, so no request can meet a half-filled
        // table.
        auto& routes = server.routes();
        routes.Get("/hello",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        routes.Post("/type", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "none",
                            "text/plain");
        });
        // Promises 1000 bytes, sends 7, hangs up.
        routes.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call, at offset 0, writes 7 bytes and returns
                                         // true. The next comes at offset 7 and returns false,
                                         // which ends the answer 993 bytes short.
                                         if (offset == 0)
                                             sink.write("partial", 7);
                                         return offset == 0;
                                     });
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/redirect-file",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        server.start();
    }

    // Polls the transport until the callback has run, making the request look synchronous. If no
    // answer comes in time the result is empty, so callers assert on it before reading it.
    std::optional<HttpResponse> fetch(HttpRequest request)
    {
        std::optional<HttpResponse> answer;
        transport.send(owner, std::move(request), [&](const HttpResponse& r) { answer = r; });
        EXPECT_TRUE(test::pollUntil(transport, [&] { return answer.has_value(); }));
        return answer;
    }

    // Members are destroyed in reverse order, so owner and transport are gone before the server
    // they talk to.
    test::LoopbackServer server;
    testing::TestFolder folder;
    CurlTransport transport;
    Owner owner;
};

TEST_F(CurlTransportTest, APostClaimsNoContentTypeForItsBody)
{
    // libcurl labels a POST body as form data by default. The body here has a plus sign, which a
    // form decoder would read as a space, so the label must be absent.
    auto posted = fetch({HttpRequest::Method::Post, server.url("/type"), "image_file1=a+b/c=="});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "none");
}

TEST_F(CurlTransportTest, ABodyCutOffOnTheWayIsAnError)
{
    auto cut = fetch({HttpRequest::Method::Get, server.url("/cut"), {}});
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->isError);

    auto file = folder.path() / "db.sqlite";
    // The file exists beforehand to show that a failed download leaves the old copy in place and
    // removes its .part file.
    std::ofstream(file) << "old copy";
    std::optional<HttpResponse> answer;
    transport.download(owner, server.url("/cut"), file, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(test::pollUntil(transport, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isError);
    // The status is 0 although the service had already begun its answer, so a partial transfer
    // can't pass for a success.
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(test::readFile(file), "old copy");
    EXPECT_FALSE(fs::exists(folder.path() / "db.sqlite.part"));
}

TEST_F(CurlTransportTest, FollowsRedirectsOnlyWithinHttp)
{
    auto followed = fetch({HttpRequest::Method::Get, server.url("/redirect"), {}});
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->body, "hello");

    auto toFile = fetch({HttpRequest::Method::Get, server.url("/redirect-file"), {}});
    ASSERT_TRUE(toFile);
    EXPECT_TRUE(toFile->isError);
    // The empty body shows that nothing was read from the local file the redirect pointed to.
    EXPECT_EQ(toFile->body, "");
}

// libcurl sends a request again on a fresh connection when a reused one closes before any answer, which for an upload
// the service already took means a second upload.
TEST_F(CurlTransportTest, APostWhoseConnectionDropsIsSentOnce)
{
    HangUpOnPost service;
    // Opens a connection that stays alive. The POST needs a reused connection to meet the case
    // under test; on a fresh one no repeat would be tried.
    auto warmed = fetch({HttpRequest::Method::Get, service.url("/ping"), {}});
    ASSERT_TRUE(warmed);
    ASSERT_EQ(warmed->body, "ok");
    auto posted = fetch({HttpRequest::Method::Post, service.url("/seedscript.php?uploadSeed=Yes"), "image_count=0"});
    ASSERT_TRUE(posted);
    EXPECT_TRUE(posted->isError);
    EXPECT_EQ(service.postsReceived(), 1);
    // GETs still share their connection.
    auto after = fetch({HttpRequest::Method::Get, service.url("/ping"), {}});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, "ok");
}

} // namespace
} // namespace wk
