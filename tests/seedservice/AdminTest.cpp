/*
 * Tests the administration commands at two levels: as functions called on the fixture's store, and
 * as the seedservice program run in a process of its own. Both levels can share the data folder
 * dir(), so the program sees uploads that a test has just posted through the fixture. Program runs
 * are judged by their printed text and exit status. The tests that start a server give it a folder
 * of its own below dir().
 */
#include "RawHttp.hpp"
#include "ServiceFixture.hpp"
#include "ServiceProcess.hpp"
#include "TestEncoding.hpp"
#include "UploadRequests.hpp"

#include "seedservice/actions/AdminCommands.hpp"

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

class AdminTest : public ServiceFixture {
protected:
    struct Run {
        int status;
        std::string output;
    };

    // The seedservice program with these arguments on the test's data folder; what it printed on both
    // streams and its exit status.
    Run runProgram(const std::string& arguments)
    {
        // The shell splits this line at spaces, so one string can hold a command and its id, as in
        // "reject 1". The folder's path must not contain spaces.
        std::string command =
            std::string(WORLDKEYS_BINARY_DIR) + "/seedservice " + arguments + " --data " + dir().string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string printed;
        char buffer[256];
        // Reads up to 255 characters at a time; a longer line simply arrives in pieces that are
        // joined again.
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            printed += buffer;
        // pclose() waits for the program to end and returns its wait status, from which the exit
        // code is taken. The result is -1 if the program could not be started or was ended by a
        // signal.
        int status = pipe ? pclose(pipe) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
    }

    std::filesystem::path writeJson(const std::string& text)
    {
        // Each call overwrites the same file. The stream is a temporary, so the text is written
        // and the file closed before the path is returned.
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
    // The listing ends with a row that holds the count, so [[0]] means that nothing is listed.
    // After the approval, back()[0] is 1.
    EXPECT_EQ(get(list).body, "[[0]]");
    EXPECT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
    EXPECT_EQ(nlohmann::json::parse(get(list).body).back()[0], 1);
    {
        // The admin command runs as a process of its own, on a store of its own.
        auto admin = seedservice::Store::open(dir() / "store.sqlite");
        ASSERT_TRUE(admin.ok());
        EXPECT_TRUE(seedservice::rejectUpload(admin.value(), dir(), 1).ok());
    }
    // The fixture's store must notice the rejection although it was committed through the other
    // one.
    EXPECT_EQ(get(list).body, "[[0]]");
    EXPECT_FALSE(seedservice::approveUpload(store(), dir(), 99).ok());
}

TEST_F(AdminTest, NewsAndStatusSwitch)
{
    // 2026-12-03 12:00 UTC
    auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1796299200));
    // The day takes two digits, as in 03, and the month its short name.
    EXPECT_EQ(seedservice::newsDate(when), "03 Dec 2026");
    ASSERT_TRUE(seedservice::addNewsItem(store(), "Hello", "Text", when).ok());
    EXPECT_FALSE(seedservice::addNewsItem(store(), "", "Text", when).ok());
    EXPECT_EQ(nlohmann::json::parse(get("getNews=Y").body)[0]["date"], "03 Dec 2026");

    EXPECT_TRUE(seedservice::setDeviceStat(store(), "dev1", "True").ok());
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "True");
    // Only the capitalised spelling is taken. The refused value must not replace the stored one,
    // as the next line checks.
    EXPECT_FALSE(seedservice::setDeviceStat(store(), "dev1", "true").ok());
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "True");
}

TEST_F(AdminTest, ImportTakesAllSeedsOrNone)
{
    // The first entry has neither id nor filename: it becomes Xbox seed 1 and takes its filename
    // from the seed text. The second names id 2, which the fixture already has, and replaces that
    // seed, so the number of PC seeds stays at two.
    auto imported = seedservice::importSeedsFile(store(), writeJson(R"([
        {"platform": "Xbox", "seed": "Titan", "header": "Big", "version": "TU15", "votes": 2, "stars": 9},
        {"platform": "PC", "id": 2, "seed": "Harbour2", "version": "1.8", "filename": "harbour_2"}
    ])"));
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(), 2);
    EXPECT_EQ(seed("Xbox", 1).seed, "Titan");
    EXPECT_EQ(seed("Xbox", 1).filename, "Titan");
    EXPECT_EQ(seed("PC", 2).seed, "Harbour2");
    // A version that was not known yet joins the list through the import.
    EXPECT_EQ(store().versions().value().back().version, "TU15");

    // Refused in turn: an object in place of a list, an unknown platform, paths in the filename
    // and in the version, 6 stars from 1 vote where 9 from 2 passed above, a good entry followed
    // by one without a seed, and text that is not JSON.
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
    // Still two, so the good entry in the mixed list was not stored either.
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
    // The loop above gives up after 500 waits of 10 ms, about five seconds; a missing file is then
    // reported here.
    EXPECT_TRUE(std::filesystem::exists(dir() / "served/db.sqlite"));
    EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(AdminTest, ABusyPortEndsTheServiceWithItsReason)
{
    // Holds its port until the test ends. The second service has its own folder, so the port is
    // all that the two compete for.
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
    // The system's own text for EADDRINUSE must reach the output, not just a failing status.
    EXPECT_NE(printed.find("Address already in use"), std::string::npos) << printed;
}

TEST_F(AdminTest, PendingShowsWhatWaitsAndARefusedApprovalExitsWithItsReason)
{
    EXPECT_EQ(runProgram("pending").output, "no uploads are waiting\n");
    // The bytes after Cave are the terminal sequence that clears the screen.
    ASSERT_EQ(post(uploadQuery("Cave\x1b[2J"), bodyOf({fakeJpeg('a'), fakeJpeg('b')})).status, 200);
    ASSERT_EQ(post(uploadQuery("Plain", "1.9"), bodyOf({fakeJpeg()})).status, 200);
    // Taken from the store, since the date depends on the day the test runs.
    std::string date = store().upload(1).value()->date;

    Run listed = runProgram("pending");
    EXPECT_EQ(listed.status, 0);
    // Columns line up; the escape the seed text holds is shown, not sent to the terminal.
    EXPECT_EQ(listed.output,
              "id  platform  version  seed         from     date        pictures\n"
              "1   PC        1.8      Cave\\x1b[2J  Ann Lee  " +
                  date +
                  "  2\n"
                  "2   PC        1.9      Plain        Ann Lee  " +
                  date + "  1\n2 waiting; the pictures of upload ID are in " + (dir() / "pending/ID").string() + "\n");

    struct Step {
        const char* command;
        int status;
        const char* said;
    };
    // The order matters, as each command meets the state left by the one before. Rejecting a
    // pending upload rejects it, but rejecting an approved one withdraws it. A repeated approval
    // changes nothing and exits with 0, while an upload whose pictures are deleted cannot be
    // approved any more and gives 1.
    for (const Step& step :
         {Step{"reject 1", 0, "rejected upload 1\n"},
          Step{"approve 1", 1, "cannot approve upload 1: it was rejected and its pictures are deleted\n"},
          Step{"approve 2", 0, "approved upload 2\n"}, Step{"approve 2", 0, "upload 2 was approved already\n"},
          Step{"reject 2", 0, "withdrew upload 2: it is no longer listed nor its pictures served\n"},
          Step{"approve 2", 1, "cannot approve upload 2: it was withdrawn and its pictures are deleted\n"},
          Step{"approve 3", 1, "no upload 3\n"}}) {
        Run run = runProgram(step.command);
        EXPECT_EQ(run.status, step.status) << step.command;
        EXPECT_EQ(run.output, step.said) << step.command;
    }
    EXPECT_EQ(runProgram("pending").output, "no uploads are waiting\n");
}
