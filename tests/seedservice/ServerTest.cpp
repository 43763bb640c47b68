#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"

#include "seedservice/Server.hpp"

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

class ServerTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        seedservice::ServerOptions options;
        options.port = 0;
        options.logRequests = false;
        options.exportTick = std::chrono::milliseconds(50);
        m_server = std::make_unique<seedservice::Server>(router(), options);
        auto started = m_server->start();
        ASSERT_TRUE(started.ok()) << started.error();
    }

    void TearDown() override
    {
        m_server.reset();
        ServiceFixture::TearDown();
    }

    httplib::Client client()
    {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client;
    }

    std::unique_ptr<seedservice::Server> m_server;
};

TEST_F(ServerTest, AnswersOverLoopbackWithTheRawQuery)
{
    auto http = client();
    auto ping = http.Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    EXPECT_EQ(ping->body, "pong");

    // Keys out of alphabetical order and a '+' that must stay a plus.
    ASSERT_EQ(http.Get("/seedscript.php?addNick=Miner42&udid=dev1")->body, "OK");
    auto comment = http.Get("/seedscript.php?addComment=Miner42&platform=PC&which=1&udid=dev1&comment=" +
                            escape("1+1 = 2 & more") + "&seed=Glacier&version=1.8");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->status, 200) << comment->body;
    auto comments = http.Get("/seedscript.php?fetchComments=Yes&which=1&platform=PC&version=1.8");
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->body, R"([{"message":"1+1 = 2 & more","nickname":"Miner42"}])");

    auto traversal = http.Get("/seeds/%2e%2e/store.sqlite");
    ASSERT_TRUE(traversal);
    EXPECT_EQ(traversal->status, 404);

    auto upload = http.Post("/seedscript.php?uploadSeed=Yes&filename=Cave&version=1.8&platform=PC&udid=dev1&from=Ann"
                            "&addText=Caves&seed=Cave",
                            "image_file1=" + base64(fakeJpeg()) + "&image_count=1", "");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200) << upload->body;

    auto database = http.Get("/db.sqlite?a=1700000000");
    ASSERT_TRUE(database);
    EXPECT_EQ(database->body.substr(0, 15), "SQLite format 3");
}

TEST_F(ServerTest, ConcurrentVotesAreAllCountedAndReachTheSnapshot)
{
    constexpr int kThreads = 16;
    constexpr int kVotesEach = 20;
    std::vector<std::thread> threads;
    std::atomic<int> counted{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto http = client();
            for (int v = 0; v < kVotesEach; ++v) {
                std::string udid = "dev" + std::to_string(t) + "x" + std::to_string(v);
                auto answer = http.Get("/seedscript.php?rate=3&which=1&udid=" + udid +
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (votes != std::to_string(kThreads * kVotesEach) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

TEST_F(ServerTest, StopsCleanlyAndTwice)
{
    m_server->stop();
    m_server->stop();
    auto http = client();
    http.set_connection_timeout(1);
    EXPECT_FALSE(http.Get("/ping"));
}
