#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"

#include "seedservice/AdminCommands.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <thread>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>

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
    EXPECT_TRUE(seedservice::approveUpload(store(), 1).ok());
    EXPECT_EQ(nlohmann::json::parse(get(list).body).back()[0], 1);
    EXPECT_TRUE(seedservice::rejectUpload(store(), 1).ok());
    EXPECT_EQ(get(list).body, "[[0]]");
    EXPECT_FALSE(seedservice::approveUpload(store(), 99).ok());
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
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    std::string program = std::string(WORLDKEYS_BINARY_DIR) + "/seedservice";
    std::string data = (dir() / "served").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        execl(program.c_str(), program.c_str(), "--data", data.c_str(), "--port", "0", "--quiet", nullptr);
        _exit(127);
    }
    close(output[1]);

    std::string printed;
    std::size_t line = std::string::npos;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((line = printed.find("/\n")) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{output[0], POLLIN, 0};
        if (poll(&readable, 1, 100) > 0) {
            char buffer[256];
            ssize_t got = read(output[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            printed.append(buffer, static_cast<std::size_t>(got));
        }
    }
    const std::string prefix = "seedservice listening on http://127.0.0.1:";
    std::size_t at = printed.find(prefix);
    ASSERT_NE(at, std::string::npos) << printed;
    int port = std::stoi(printed.substr(at + prefix.size()));

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5);
    auto ping = client.Get("/ping");
    EXPECT_TRUE(ping && ping->body == "pong");
    // The catalogue is exported in the background once the port is open.
    for (int waited = 0; waited < 500 && !std::filesystem::exists(dir() / "served/db.sqlite"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(dir() / "served/db.sqlite"));

    kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 500 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(output[0]);
    EXPECT_EQ(done, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
