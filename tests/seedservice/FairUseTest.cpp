/*
 * Tests what one device may hold in the service, nicknames and waiting uploads alike, and that an
 * upload sent twice counts once. Requests go through the fixture as a device would send them, and
 * the answers to one device show what another still holds. The upload tests also count the waiting
 * uploads in the store, since a resend gets the same answer as a new upload. States that requests
 * alone would not quickly reach, such as an aged receipt or a device with too many names, are
 * written into the database file with SQL.
 */
#include "ServiceFixture.hpp"
#include "UploadRequests.hpp"

#include "protocol/UploadLimits.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/store/Schema.hpp"

#include <sqlite3.h>

#include <thread>

namespace {

struct Claim {
    const char* udid;
    const char* nickname;
    const char* answer;
};

// Runs SQL on the store file through a connection of its own, as another process would.
void execute(const std::filesystem::path& file, const std::string& sql)
{
    // ASSERT_EQ needs a function returning void and leaves only this helper, so the calling test
    // runs on after a failed open. The error text is allocated by SQLite and goes back through
    // sqlite3_free, which accepts the null left by a successful run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

class FairUseTest : public ServiceFixture {
protected:
    // Both values go into the query string as they are, so they must not hold characters that need
    // percent-encoding.
    std::string claim(const std::string& udid, const std::string& nickname)
    {
        return get("addNick=" + nickname + "&udid=" + udid).body;
    }

    std::size_t waiting() { return store().waitingUploads().value().size(); }
};

TEST_F(FairUseTest, ADeviceHoldsItsLastThreeNicknamesAndGivesUpTheOldest)
{
    // The steps below are written for a limit of three; with another limit they would fail one by
    // one without saying why.
    ASSERT_EQ(seedservice::kMaxNicknamesPerDevice, 3);
    const std::vector<Claim> claims{
        {"dev1", "Alpha", "OK"},
        {"dev1", "Bravo", "OK"},
        {"dev1", "Charlie", "OK"},
        {"dev2", "alpha", "Name taken"},
        // Claimed again, Alpha is the newest; Bravo is now the one claimed longest ago.
        {"dev1", "Alpha", "OK"},
        {"dev1", "Delta", "OK"},
        {"dev2", "Bravo", "OK"},
        {"dev2", "Alpha", "Name taken"},
        {"dev2", "Charlie", "Name taken"},
        {"dev2", "Delta", "Name taken"},
        {"dev1", "Bravo", "Name taken"},
    };
    // Order matters, as all steps share one store. After Alpha is claimed again the order of dev1
    // is Bravo, Charlie, Alpha, so Delta pushes out Bravo and dev2 can take it. The "alpha" step
    // shows that case makes no second name.
    for (const Claim& step : claims)
        EXPECT_EQ(claim(step.udid, step.nickname), step.answer) << step.udid << " claims " << step.nickname;
    // The last step, dev1 asking for Bravo, was refused and must leave Delta as its current name.
    EXPECT_EQ(get("checkNick=Y&udid=dev1").body, "Delta");
    EXPECT_EQ(get("checkNick=Y&udid=dev2").body, "Bravo");

    // One device claiming many names keeps three of them from everyone else.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(claim("hoarder", "Name" + std::to_string(i)), "OK");
    // Each name is tried by a device of its own, so the limit never frees a name during the count.
    // Name0 to Name8 were given up and Name9 to Name11 are still held.
    int taken = 0;
    for (int i = 0; i < 12; ++i)
        taken += claim("other" + std::to_string(i), "Name" + std::to_string(i)) == "Name taken" ? 1 : 0;
    EXPECT_EQ(taken, 3);
}

TEST_F(FairUseTest, AStoreFromBeforeTheLimitKeepsEachDevicesNameAndTwoNewest)
{
    std::filesystem::path file = dir() / "old.sqlite";
    execute(file,
            std::string(seedservice::kServiceSchema) +
                "INSERT INTO nickname_owners(nickname, udid) VALUES('A', 'dev1'), ('B', 'dev1'), ('C', 'dev1'),"
                " ('D', 'dev1'), ('E', 'dev1'), ('F', 'dev2');"
                // dev1 went back to an early name.
                "INSERT INTO nicknames(udid, nickname) VALUES('dev1', 'B'), ('dev2', 'F');");
    auto opened = seedservice::Store::open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    seedservice::Store& old = opened.value();
    // B stays because it is the current name of dev1, D and E because they are its newest; A and C
    // come free. Claiming those two leaves dev3 below the limit, so it gives up nothing midway.
    for (auto [name, free] :
         {std::pair{"A", true}, {"B", false}, {"C", true}, {"D", false}, {"E", false}, {"F", false}})
        EXPECT_EQ(old.claimNickname("dev3", name).value(),
                  free ? seedservice::NicknameOutcome::Claimed : seedservice::NicknameOutcome::Taken)
            << name;
    EXPECT_EQ(*old.nickname("dev1").value(), "B");
}

TEST_F(FairUseTest, AResentUploadIsStoredOnceAndAnsweredAlike)
{
    const std::string body = bodyOf({fakeJpeg('a')});
    struct Case {
        const char* name;
        std::string again;
        std::string againBody;
        // Makes the first one's receipt older than the resend window.
        bool aged;
        std::size_t stored;
    };
    const std::vector<Case> cases{
        {"the same request", uploadQuery("Same", "1.8", "r0"), body, false, 1},
        {"another seed with the same pictures", uploadQuery("Other", "1.8", "r1"), body, false, 2},
        {"the same from another device", uploadQuery("Same", "1.8", "r2b"), body, false, 2},
        {"other pictures", uploadQuery("Same", "1.8", "r3"), bodyOf({fakeJpeg('b')}), false, 2},
        {"the same after the window", uploadQuery("Same", "1.8", "r4"), body, true, 2},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The cases share one store, so each is measured by its own growth. Each also sends from
        // its own device, r0 to r4, so that no receipt of an earlier case matches.
        std::size_t before = waiting();
        auto first = post(uploadQuery("Same", "1.8", "r" + std::to_string(i)), body);
        ASSERT_EQ(first.status, 200) << c.name;
        // One second past the window is enough to make the repeat a new upload, without the test
        // having to wait.
        if (c.aged)
            execute(dir() / "store.sqlite",
                    "UPDATE upload_receipts SET received = received - " +
                        std::to_string(seedservice::kResendSeconds + 1));
        auto again = post(c.again, c.againBody);
        EXPECT_EQ(again.status, first.status) << c.name;
        EXPECT_EQ(again.body, first.body) << c.name;
        EXPECT_EQ(waiting() - before, c.stored) << c.name;
    }
    // Each body holds one picture, so files and waiting uploads must match; a resend that left its
    // picture behind would show here.
    EXPECT_EQ(filesUnder(dir() / "pending"), waiting());
}

TEST_F(FairUseTest, AResendIsAnsweredAlikeEvenWhenItArrivesTogetherOrPastTheQuota)
{
    const std::string body = bodyOf({fakeJpeg('a')});
    std::vector<int> statuses(4);
    std::vector<std::thread> senders;
    // Each thread writes to its own element, and the vector keeps its size until all are joined,
    // so the statuses need no lock.
    for (int& status : statuses)
        senders.emplace_back([&] { status = post(uploadQuery("Twice"), body).status; });
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(statuses, std::vector<int>(4, 200));
    EXPECT_EQ(waiting(), 1u);

    // Counting starts at 1 because "Twice" already holds one place. The quota is then exactly
    // full: a new seed gets 429, while the resend is still answered 200 and adds nothing.
    for (int64_t i = 1; i < wk::protocol::kMaxWaitingUploadsPerDevice; ++i)
        ASSERT_EQ(post(uploadQuery("More" + std::to_string(i)), body).status, 200);
    EXPECT_EQ(post(uploadQuery("OneTooMany"), body).status, 429);
    EXPECT_EQ(post(uploadQuery("Twice"), body).status, 200);
    EXPECT_EQ(waiting(), static_cast<std::size_t>(wk::protocol::kMaxWaitingUploadsPerDevice));
}
