/*
 * Sends hand-written bytes to a running server to check how it decides where a request ends. Heads
 * whose body length is ambiguous, unsupported or too large, or which hold control bytes, must be
 * refused and the connection closed. Requests with one clear framing must be served and leave the
 * connection usable. The fixture sets its time limits and log before start() is called, and the
 * tests wait for less than the idle limit, so a timeout cannot pass for a refusal.
 */
#include "RawHttp.hpp"
#include "ServerFixture.hpp"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Idle connections are closed only after this long, so an answer or a close that comes well before it
// was the server's own decision about the request, not the idle timeout's.
constexpr auto kIdleClose = 30s;
// Must stay below kIdleClose, with enough room for a slow machine.
constexpr auto kBeforeIdleClose = 20s;

// A string literal read as a C string would end at its first NUL, so the byte is added separately
// between the two halves.
std::string withNul(std::string_view before, std::string_view after)
{
    std::string text(before);
    text.push_back('\0');
    text.append(after);
    return text;
}

} // namespace

class ServerFramingTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The body deadline is twice the idle limit, 60 seconds, so neither can end a connection
        // within the 20 seconds a test waits.
        m_options.idleTimeout = std::chrono::duration_cast<std::chrono::seconds>(kIdleClose);
        m_options.bodyDeadline = 2 * kIdleClose;
        m_options.errorLog = [this](const std::string& line) {
            // The server may report an error while the test is polling log(), so both sides take
            // the mutex.
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
    }

    // Returns a copy, so the caller can look at the lines after the lock is released.
    std::vector<std::string> log()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // Guards m_log.
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(ServerFramingTest, HeadsThatCannotBeFramedAreRefusedAtOnceAndClosed)
{
    start();
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    // Begins with the space after the target, so a case is method and target, then this, then its
    // own headers and the blank line.
    const std::string host = " HTTP/1.1\r\nHost: x\r\n";
    // With lengths 3 and 5 the body "abc" could be complete or two bytes short, so neither reading
    // may be chosen. The large upload announces 9 MiB but sends none of it: the 413 has to come
    // from the head alone. The literal after \x01 is split because a hex escape would take the
    // following "cd" as more digits.
    for (const auto& [name, bytes, status] : std::vector<Case>{
             {"length and chunked, then the last chunk",
              "GET /ping" + host + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
             {"length and chunked on an upload",
              "POST /seedscript.php?uploadSeed=Yes" + host + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n",
              400},
             {"gzip before chunked", "POST /graph/me/feed" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
             {"identity", "POST /graph/me/feed" + host + "Transfer-Encoding: identity\r\n\r\n", 501},
             {"a second coding line",
              "POST /graph/me/feed" + host + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
             {"two lengths", "POST /graph/me/feed" + host + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nabc", 400},
             {"a signed length", "POST /graph/me/feed" + host + "Content-Length: +3\r\n\r\nabc", 400},
             {"a body on a GET beyond the small limit", "GET /ping" + host + "Content-Length: 5000\r\n\r\n", 400},
             {"a chunked body on a GET", "GET /ping" + host + "Transfer-Encoding: chunked\r\n\r\n", 400},
             {"a body larger than any request may send",
              "POST /seedscript.php?uploadSeed=Yes" + host + "Content-Length: 9437184\r\n\r\n", 413},
             {"a NUL in the target", withNul("GET /seedscript.php?checkStat=Y&udid=ab", "cd") + host + "\r\n", 400},
             {"a control byte in the target",
              "GET /seedscript.php?checkStat=Y&udid=ab\x01"
              "cd" +
                  host + "\r\n",
              400},
             {"a delete byte in the target", "GET /ping\x7f" + host + "\r\n", 400},
             {"a control byte in a header", "GET /ping" + host + "X-Note: a\x1b[2Jb\r\n\r\n", 400},
         }) {
        // A new connection for each case, since the one before must have been closed.
        RawHttp http(port());
        ASSERT_TRUE(http.send(bytes)) << name;
        auto answer = http.read(kBeforeIdleClose);
        ASSERT_TRUE(answer) << name << ": not answered before the idle close";
        EXPECT_EQ(answer->status, status) << name << ": " << answer->body;
        // After a refused head nobody can tell where the next request begins, so keeping the
        // connection would risk reading leftover body bytes as a request.
        EXPECT_TRUE(http.closedWithin(kBeforeIdleClose)) << name << ": left open";
    }
}

TEST_F(ServerFramingTest, BodiesFramedOneWayAreStillServed)
{
    start();
    RawHttp http(port());
    // A small body on a GET is read and ignored, and the connection is kept for the next request.
    ASSERT_TRUE(http.send("GET /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
    auto ping = http.read(kBeforeIdleClose);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->body, "pong");
    // The two chunks of five bytes join to "message=hi", split inside the field name. The capital
    // in "Chunked" checks that the coding's name is matched without regard to case.
    ASSERT_TRUE(http.send("POST /graph/me/feed HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n"
                          "5\r\nmessa\r\n5\r\nge=hi\r\n0\r\n\r\n"));
    auto posted = http.read(kBeforeIdleClose);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;
    // This answer comes out right only if the chunked body was consumed up to its final empty
    // chunk.
    EXPECT_EQ(http.get("/ping")->body, "pong");
}

TEST_F(ServerFramingTest, TheLibrarysOwnErrorsReachTheLog)
{
    start();
    {
        // A head cut off by its client: libmicrohttpd notes it, and nothing of ours is called.
        RawHttp cut(port());
        ASSERT_TRUE(cut.send("GET /ping HTTP/1.1\r\nHost"));
    }
    // The line is written on the server's side some time after the client has gone, so the log is
    // polled, not read once.
    auto deadline = std::chrono::steady_clock::now() + kBeforeIdleClose;
    while (log().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(log().empty());
}
