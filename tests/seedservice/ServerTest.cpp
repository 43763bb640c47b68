#include "RawHttp.hpp"
#include "ServerFixture.hpp"
#include "TestEncoding.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/http/Server.hpp"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string gunzip(const std::string& packed)
{
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char buffer[65536];
    int state = Z_OK;
    while (state == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        state = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return state == Z_STREAM_END ? out : std::string();
}

} // namespace

TEST_F(ServerTest, AnswersOverLoopbackWithTheRawQuery)
{
    start();
    RawHttp http(port());
    auto ping = http.get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    EXPECT_EQ(ping->body, "pong");

    // Keys out of alphabetical order and a '+' that must stay a plus, all on one kept-alive connection.
    ASSERT_EQ(http.get("/seedscript.php?addNick=Miner42&udid=dev1")->body, "OK");
    auto comment = http.get("/seedscript.php?addComment=Miner42&platform=PC&which=1&udid=dev1&comment=" +
                            escape("1+1 = 2 & more") + "&seed=Glacier&version=1.8");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->status, 200) << comment->body;
    auto comments = http.get("/seedscript.php?fetchComments=Yes&which=1&platform=PC&version=1.8");
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->body, R"([{"message":"1+1 = 2 & more","nickname":"Miner42"}])");

    auto traversal = http.get("/seeds/%2e%2e/store.sqlite");
    ASSERT_TRUE(traversal);
    EXPECT_EQ(traversal->status, 404);
    EXPECT_EQ(traversal->body.find(dir().string()), std::string::npos);

    auto upload = http.post("/seedscript.php?uploadSeed=Yes&filename=Cave&version=1.8&platform=PC&udid=dev1&from=Ann"
                            "&addText=Caves&seed=Cave",
                            "image_file1=" + base64(fakeJpeg()) + "&image_count=1");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200) << upload->body;

    // Refused on its head alone, before a byte of the body is taken.
    RawHttp large(port());
    large.send("POST /seedscript.php?uploadSeed=Yes HTTP/1.1\r\nHost: x\r\nContent-Length: 9437184\r\n\r\n");
    auto tooLarge = large.read(2s);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
}

TEST_F(ServerTest, CatalogueIsSentOnlyWhenChangedAndGzippedWhenAsked)
{
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    m_options.exportTick = 1h; // exports only when the test asks
    start();
    RawHttp http(port());
    auto plain = http.get("/db.sqlite?a=1700000000");
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    EXPECT_EQ(plain->body.substr(0, 15), "SQLite format 3");
    std::string tag = plain->headers["etag"];
    ASSERT_FALSE(tag.empty());

    auto unchanged = http.get("/db.sqlite?a=1700000001", "If-None-Match: " + tag + "\r\n");
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);
    EXPECT_EQ(unchanged->headers["etag"], tag);
    EXPECT_TRUE(unchanged->body.empty());

    auto packed = http.get("/db.sqlite?a=1700000002", "Accept-Encoding: gzip, deflate\r\n");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->headers["content-encoding"], "gzip");
    EXPECT_NE(packed->headers["etag"], tag);
    EXPECT_LT(packed->body.size(), plain->body.size() * 4 / 10);
    EXPECT_EQ(gunzip(packed->body), plain->body);
    auto refused = http.get("/db.sqlite", "Accept-Encoding: gzip;q=0\r\n");
    EXPECT_FALSE(refused->headers.contains("content-encoding"));

    // The tag comes from the bytes: exported again unchanged and served after a restart, it still matches.
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    seedservice::Router restarted(store(), dir());
    auto again = restarted.handle({"GET", "/db.sqlite", "a=1700000004", "", tag, "gzip"});
    EXPECT_EQ(again.status, 304);
    for (const auto& [name, value] : again.headers)
        EXPECT_NE(name, "Content-Encoding") << "a 304 has no body to unpack";
    auto againPacked = restarted.handle({"GET", "/db.sqlite", "", "", "", "gzip"});
    std::pair<std::string, std::string> packedTag{"ETag", packed->headers["etag"]};
    EXPECT_TRUE(std::find(againPacked.headers.begin(), againPacked.headers.end(), packedTag) !=
                againPacked.headers.end());

    // A changed catalogue is a new file with a new tag, so the old tag no longer matches.
    ASSERT_EQ(get("rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    auto changed = http.get("/db.sqlite?a=1700000003", "If-None-Match: " + tag + "\r\n");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->headers["etag"], tag);
    EXPECT_NE(changed->body, plain->body);
}

TEST_F(ServerTest, HeadAsksWhatGetWouldSendAndRefusedMethodsNameTheAllowedOnes)
{
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    start();
    RawHttp http(port());
    auto full = http.get("/db.sqlite");
    ASSERT_TRUE(full);
    auto head = http.request("HEAD", "/db.sqlite");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->headers["content-length"], std::to_string(full->body.size()));
    EXPECT_EQ(head->headers["etag"], full->headers["etag"]);
    // No body came after the head: the next answer on the connection is read cleanly.
    EXPECT_EQ(http.get("/ping")->body, "pong");

    struct Case {
        std::string method;
        std::string target;
        std::string allow;
    };
    for (const auto& [method, target, allow] : std::vector<Case>{
             {"HEAD", "/seedscript.php?rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured",
              "GET, POST"},
             {"DELETE", "/seedscript.php?removeFav=Yes", "GET, POST"},
             {"GET", "/graph/me/feed", "POST"},
             {"PUT", "/db.sqlite", "GET, HEAD"},
         }) {
        auto refused = http.request(method, target);
        ASSERT_TRUE(refused) << method << " " << target;
        EXPECT_EQ(refused->status, 405) << method << " " << target;
        EXPECT_EQ(refused->headers["allow"], allow) << method << " " << target;
    }
    // The refused HEAD of a write changed nothing.
    EXPECT_EQ(get("checkVotes=dev1&which=1&platform=PC&version=1.8&prevScene=featured").body, "No vote");
}

TEST_F(ServerTest, ARequestHeadTricklingInIsCutAtItsDeadline)
{
    m_options.headDeadline = 600ms;
    m_options.idleTimeout = 10s;
    start();
    RawHttp slow(port());
    ASSERT_TRUE(slow.send("GET /ping HTTP/1.1\r\n"));
    bool closed = false;
    // A header line every 150 ms keeps the connection busy, well inside the idle timeout.
    for (int line = 0; line < 40 && !closed; ++line) {
        slow.send("X-Slow-" + std::to_string(line) + ": 1\r\n");
        closed = slow.closedWithin(150ms);
    }
    // 40 lines take 6 s, ten times the deadline; only the head deadline can close it before they end.
    EXPECT_TRUE(closed);

    // A head that arrives in time is answered, and the connection stays open for the next one.
    RawHttp prompt(port());
    ASSERT_TRUE(prompt.send("GET /ping HTTP/1.1\r\n"));
    ASSERT_TRUE(prompt.send("Host: x\r\n\r\n"));
    auto answer = prompt.read(2s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "pong");
}

TEST_F(ServerTest, IdleConnectionsHoldNoThreadAndEachAddressIsCapped)
{
    m_options.threads = 2;
    m_options.maxConnectionsPerAddress = 60;
    // Long enough that none of the idle connections is closed while a slow machine opens the rest.
    m_options.idleTimeout = 60s;
    start();
    std::vector<std::unique_ptr<RawHttp>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<RawHttp>(port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // Fifty idle connections on two loops, and a fresh client is still answered.
    RawHttp fresh(port());
    auto ping = fresh.get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->body, "pong");

    for (int i = 0; i < 9; ++i)
        idle.push_back(std::make_unique<RawHttp>(port()));
    // The loops accept in no fixed order, so the connection turned away is one of the last few opened,
    // not always the very last: one past the cap of 60 is closed, whichever it is.
    RawHttp overCap(port());
    overCap.send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
    int refused = overCap.read(500ms) ? 0 : 1;
    for (auto& connection : idle)
        refused += connection->closedWithin(10ms) ? 1 : 0;
    EXPECT_EQ(refused, 1);
}

TEST_F(ServerTest, AnIdleConnectionIsClosedPastItsTimeout)
{
    m_options.idleTimeout = 1s;
    start();
    RawHttp waiting(port());
    ASSERT_TRUE(waiting.connected());
    RawHttp answered(port());
    ASSERT_TRUE(answered.get("/ping"));
    // Answered request or not, a kept connection goes once it has been idle too long.
    EXPECT_TRUE(answered.closedWithin(5s));
    EXPECT_TRUE(waiting.closedWithin(5s));
}

TEST_F(ServerTest, ConcurrentVotesAreAllCountedAndReachTheSnapshot)
{
    start();
    constexpr int kThreads = 16;
    constexpr int kVotesEach = 20;
    std::vector<std::thread> threads;
    std::atomic<int> counted{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            RawHttp http(port());
            for (int v = 0; v < kVotesEach; ++v) {
                std::string udid = "dev" + std::to_string(t) + "x" + std::to_string(v);
                auto answer = http.get("/seedscript.php?rate=3&which=1&udid=" + udid +
                                       "&platform=PC&version=1.8&prevScene=featured");
                if (answer && answer->status == 200 && answer->body == "Vote counted")
                    ++counted;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counted.load(), kThreads * kVotesEach);
    EXPECT_EQ(seed("PC", 1).votes, kThreads * kVotesEach);
    EXPECT_EQ(seed("PC", 1).stars, 3 * kThreads * kVotesEach);

    // The published file follows shortly after.
    std::string votes;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (votes != std::to_string(kThreads * kVotesEach) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir() / "db.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT votes FROM PC WHERE id = 1", -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                votes = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }
    EXPECT_EQ(votes, std::to_string(kThreads * kVotesEach));
}

TEST_F(ServerTest, BodiesBeyondTheMemoryBudgetWaitTheirTurn)
{
    const std::string body = "image_file1=" + base64(fakeJpeg()) + "&image_count=1";
    m_options.maxBodyBytesHeld = body.size() + body.size() / 2; // one body at a time
    start();
    std::vector<int> statuses(6);
    std::vector<std::thread> uploaders;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        uploaders.emplace_back([&, i] {
            RawHttp http(port());
            auto answer = http.post("/seedscript.php?uploadSeed=Yes&version=1.8&platform=PC&udid=dev" +
                                        std::to_string(i) + "&from=Ann&addText=Caves&seed=Cave" + std::to_string(i),
                                    body);
            statuses[i] = answer ? answer->status : 0;
        });
    }
    for (auto& uploader : uploaders)
        uploader.join();
    EXPECT_EQ(statuses, std::vector<int>(statuses.size(), 200));

    // One larger than the whole budget can never be held, and is told so before it is sent.
    RawHttp large(port());
    large.send("POST /seedscript.php?uploadSeed=Yes HTTP/1.1\r\nHost: x\r\nContent-Length: " +
               std::to_string(2 * body.size()) + "\r\n\r\n");
    auto refused = large.read(2s);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
}

TEST_F(ServerTest, WhileItStopsAHandOverIsRefusedWithRetryAfterInsteadOfRunOnTheLoop)
{
    // One loop, so that a request answered on it was read after everything sent before the one before it.
    m_options.threads = 1;
    m_options.exportTick = 1h;
    start();
    // The first export uses the writer; it must be done before the writer is held.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(dir() / "db.sqlite") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(dir() / "db.sqlite"));
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    store().inWriterGroup(
        [&holding, released] {
            holding.set_value();
            released.wait();
        },
        [](const seedservice::Status&) {});
    holding.get_future().wait();

    // A vote waits for the held writer, so stopping waits for it.
    RawHttp voter(port());
    ASSERT_TRUE(voter.send("GET /seedscript.php?rate=4&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured "
                           "HTTP/1.1\r\nHost: x\r\n\r\n"));
    RawHttp late(port());
    ASSERT_EQ(late.get("/ping")->body, "pong");
    ASSERT_EQ(late.get("/ping")->body, "pong");
    std::thread stopper([this] { m_server->stop(); });
    // An upload is handed to a worker, which refuses its empty body, until the server begins to stop.
    std::optional<RawAnswer> refused;
    deadline = std::chrono::steady_clock::now() + 30s;
    while (!refused && std::chrono::steady_clock::now() < deadline) {
        auto answer = late.post("/seedscript.php?uploadSeed=Yes", "image_count=0");
        if (!answer)
            break;
        if (answer->status == 503)
            refused = answer;
        else
            EXPECT_EQ(answer->status, 400) << answer->body;
    }
    release.set_value();
    stopper.join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->headers["retry-after"], "5");
    EXPECT_EQ(seed("PC", 1).votes, 1);
}

TEST_F(ServerTest, StopsCleanlyAndTwice)
{
    start();
    int served = port();
    m_server->stop();
    m_server->stop();
    RawHttp http(served);
    EXPECT_FALSE(http.connected());
}
