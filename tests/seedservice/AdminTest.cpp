#include "RawHttp.hpp"
#include "ServiceFixture.hpp"
#include "ServiceProcess.hpp"
#include "TestEncoding.hpp"

#include "seedservice/AdminCommands.hpp"

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

class AdminTest : public ServiceFixture {
protected:
    std::filesystem::path writeJson(const std::string& text)
    {
        auto file = dir() / "import.json";
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(AdminTest, ApprovalListsAPendingUpload)
{
    ASSERT_TRUE(addPendingUpload());
    const std::string list = "getUserUploads=Yes&platform=PC&sqlQuery=" +
        escape("WHERE version='1.8' AND status='approved' ORDER BY id DESC") + "&start=0&pop=50";
    EXPECT_EQ(get(list).body, "[[0]]");
    EXPECT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
    EXPECT_EQ(nlohmann::json::parse(get(list).body).back()[0], 1);
    {
        // The admin command runs as a process of its own, on a store of its own.
        auto admin = seedservice::Store::open(dir() / "store.sqlite");
        ASSERT_TRUE(admin.ok());
        EXPECT_TRUE(seedservice::rejectUpload(admin.value(), dir(), 1).ok());
    }
    EXPECT_EQ(get(list).body, "[[0]]");
    EXPECT_FALSE(seedservice::approveUpload(store(), dir(), 99).ok());
}

TEST_F(AdminTest, NewsAndStatusSwitch)
{
    // 2026-12-03 12:00 UTC
    auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1796299200));
    EXPECT_EQ(seedservice::newsDate(when), "03 Dec 2026");
    ASSERT_TRUE(seedservice::addNewsItem(store(), "Hello", "Text", when).ok());
    EXPECT_FALSE(seedservice::addNewsItem(store(), "", "Text", when).ok());
    EXPECT_EQ(nlohmann::json::parse(get("getNews=Y").body)[0]["date"], "03 Dec 2026");

    EXPECT_TRUE(seedservice::setDeviceStat(store(), "dev1", "True").ok());
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "True");
    EXPECT_FALSE(seedservice::setDeviceStat(store(), "dev1", "true").ok());
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "True");
}

TEST_F(AdminTest, ImportTakesAllSeedsOrNone)
{
    auto imported = seedservice::importSeedsFile(store(), writeJson(R"([
        {"platform": "Xbox", "seed": "Titan", "header": "Big", "version": "TU15", "votes": 2, "stars": 9},
        {"platform": "PC", "id": 2, "seed": "Harbour2", "version": "1.8", "filename": "harbour_2"}
    ])"));
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(), 2);
    EXPECT_EQ(seed("Xbox", 1).seed, "Titan");
    EXPECT_EQ(seed("Xbox", 1).filename, "Titan");
    EXPECT_EQ(seed("PC", 2).seed, "Harbour2");
    EXPECT_EQ(store().versions().value().back().version, "TU15");

    for (std::string bad : {
             R"({"platform": "PC"})",
             R"([{"platform": "Wii", "seed": "a", "version": "1.8"}])",
             R"([{"platform": "PC", "seed": "a", "version": "1.8", "filename": "../x"}])",
             R"([{"platform": "PC", "seed": "a", "version": "../1.8"}])",
             R"([{"platform": "PC", "seed": "a", "version": "1.8", "votes": 1, "stars": 6}])",
             R"([{"platform": "PC", "seed": "ok", "version": "1.8"}, {"platform": "PC", "version": "1.8"}])",
             "not json",
         }) {
        EXPECT_FALSE(seedservice::importSeedsFile(store(), writeJson(bad)).ok()) << bad;
    }
    EXPECT_EQ(store().countSeeds("PC").value(), 2);
    EXPECT_EQ(store().countSeeds("Xbox").value(), 1);
}

TEST_F(AdminTest, ProgramPrintsItsPortServesAndStopsOnSigterm)
{
    ServiceProcess service(dir() / "served");
    ASSERT_NE(service.port(), 0);
    RawHttp client(service.port());
    auto ping = client.get("/ping");
    EXPECT_TRUE(ping && ping->body == "pong");
    // The catalogue is exported in the background once the port is open.
    for (int waited = 0; waited < 500 && !std::filesystem::exists(dir() / "served/db.sqlite"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(dir() / "served/db.sqlite"));
    EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(AdminTest, ABusyPortEndsTheServiceWithItsReason)
{
    ServiceProcess first(dir() / "first");
    ASSERT_NE(first.port(), 0);
    std::string program = std::string(WORLDKEYS_BINARY_DIR) + "/seedservice";
    std::string command = program + " --quiet --data " + (dir() / "second").string() + " --port " +
        std::to_string(first.port()) + " 2>&1";
    // Reading to the end waits for the service to exit: one that kept trying would hold the test.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        printed += buffer;
    int status = pclose(pipe);
    EXPECT_NE(status, 0);
    EXPECT_NE(printed.find("Address already in use"), std::string::npos) << printed;
}
