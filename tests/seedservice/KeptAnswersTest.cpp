/*
 * Checks that the answers a long-lived router keeps between requests stay byte for byte what a
 * newly opened store and router give, whoever wrote to the database in between. The first two
 * tests run a table of named write steps, made through requests, through the fixture's store or
 * through a second connection to store.sqlite, and compare with a fresh router after each step.
 * The last test asks the same queries from threads marked as event loops, where an answer not yet
 * kept comes back flagged buildOffLoop. Steps share one database and build on each other, so their
 * order fixes the upload ids and the expected changes.
 */
#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"
#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/core/EventLoopThread.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests cut this query at "&start=" and append another start and pop, so those two parameters
// must stay last.
const std::string kUploadPage =
    "getUserUploads=Yes&platform=PC&sqlQuery=" + escape("WHERE version='1.8' AND status='approved' ORDER BY id DESC") +
    "&start=0&pop=50";
// The order asked for rounds the average to half stars: 13 stars over 3 votes is 4.33, doubled
// 8.67, rounded 9, halved 4.5. Uploads with the same rounded average are then ordered by votes, so
// a single vote can move an upload in this list.
const std::string kRatedPage = "getUserUploads=Yes&platform=PC&sqlQuery=" +
    escape("WHERE version='1.8' OR version='1.9' AND status='approved'"
           " ORDER BY ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC") +
    "&start=0&pop=50";

// The keys are more than labels. Step::changes names them, and the first test rebuilds "comments "
// + platform + " " + which to look one up; a renamed key would make that lookup insert an empty
// answer and fail.
const std::map<std::string, std::string> kAnswers = {
    {"comments PC 1", "fetchComments=Yes&which=1&platform=PC&version=1.8"},
    {"comments PC 2", "fetchComments=Yes&which=2&platform=PC&version=1.8"},
    {"comments iOS 1", "fetchComments=Yes&which=1&platform=iOS&version=0.10"},
    {"comments PC u1", "fetchComments=Yes&which=u1&platform=PC&version=1.8"},
    {"news", "getNews=Y"},
    {"uploads newest", kUploadPage},
    {"uploads rated", kRatedPage},
    {"search", "searchUploads=Yes&platform=PC&text=Pend&start=0&pop=25"},
};

// The answers as the app received them before each answer was kept: built as a tree and dumped.
std::string treeDump(const nlohmann::json& json)
{
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// Gives two independent sources of expected text: answersOf asks whichever router it is given,
// while the AsTree helpers build the JSON from store rows without any router.
class KeptAnswersTest : public ServiceFixture {
protected:
    std::map<std::string, std::string> answersOf(seedservice::Router& router)
    {
        std::map<std::string, std::string> answers;
        for (const auto& [name, query] : kAnswers) {
            // Goes to the router passed in rather than through get, so the long-lived router and a
            // fresh one are asked in exactly the same way.
            auto answer = router.handle({"GET", "/seedscript.php", query, ""});
            EXPECT_EQ(answer.status, 200) << name << ": " << answer.body;
            answers[name] = answer.body;
        }
        return answers;
    }

    std::string commentsAsTree(const std::string& platform, const std::string& which)
    {
        nlohmann::json list = nlohmann::json::array();
        // The parsed key is dereferenced unchecked, so which must be a valid key such as "1" or
        // "u1".
        auto comments = store().comments(platform, *seedservice::SeedKey::parse(which));
        // nlohmann::json sorts object keys, so the text has "message" before "nickname" whatever
        // the order written here. The kept answers have to match that order.
        for (const auto& comment : comments.value())
            list.push_back({{"nickname", comment.nickname}, {"message", comment.message}});
        return treeDump(list);
    }

    std::string newsAsTree()
    {
        // Sorted keys again: each item comes out as date, header, id, news.
        nlohmann::json list = nlohmann::json::array();
        auto news = store().news();
        for (const auto& item : news.value())
            list.push_back({{"id", item.id}, {"header", item.header}, {"news", item.news}, {"date", item.date}});
        return treeDump(list);
    }

    // Both tests that call this register Miner42 for dev1 first. A failed ASSERT here only leaves
    // this helper, not the test that called it.
    void comment(const std::string& platform, const std::string& which, const std::string& text)
    {
        std::string query = "addComment=Miner42&platform=" + platform + "&which=" + which +
            "&seed=S&version=1.8&udid=dev1&comment=" + escape(text);
        ASSERT_EQ(get(query).body, "OK");
    }
};

// Compares three things after each write: the kept answers with a fresh router's, the set of
// changed answers with the one the step names, and comments and news with JSON built from the
// rows.
TEST_F(KeptAnswersTest, KeptAnswersAreTheFreshOnesAfterEachWriteAndOnlyTheTouchedOnesChange)
{
    ASSERT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");
    struct Step {
        const char* name;
        std::function<void()> write;
        // The exact set of kAnswers keys whose body must differ from the previous step. An answer
        // that changes without being named fails the test just as a stale one does.
        std::set<std::string> changes;
    };
    // Run in order on one database. The approved upload gets id 1, which the vote, the comment on
    // u1 and the withdrawal then rely on. The first comment's text mixes a quote, a newline, a
    // backslash, a two-byte letter and a control byte, so the JSON escaping is compared too.
    const Step steps[] = {
        {"a comment on one seed",
         [&] { comment("PC", "1", "Spikes \"here\"\n\\ and caf\xc3\xa9 \x01"); },
         {"comments PC 1"}},
        {"a comment on another platform's seed with the same id",
         [&] { comment("iOS", "1", "Tiny"); },
         {"comments iOS 1"}},
        {"news added by another process",
         [&] {
             // A second store on the same file plays the other process: the fixture's store takes
             // no part in the write and has to notice it from the database.
             auto admin = seedservice::Store::open(dir() / "store.sqlite");
             ASSERT_TRUE(admin.ok());
             ASSERT_TRUE(admin.value().addNews({0, "Update", "New \"blocks\"\tand more", "03 Dec 2026"}).ok());
         },
         {"news"}},
        {"a comment deleted by another process",
         [&] {
             // Plain SQL, so not even another store's code runs for this change.
             SQLite::Database db((dir() / "store.sqlite").string(), SQLite::OPEN_READWRITE);
             db.exec("DELETE FROM comments WHERE platform = 'PC' AND seed_key = '1'");
         },
         {"comments PC 1"}},
        {"an upload approved",
         [&] {
             ASSERT_TRUE(addPendingUpload());
             ASSERT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
         },
         {"uploads newest", "uploads rated", "search"}},
        {"the upload rated",
         [&] { ASSERT_EQ(get("rate=4&which=u1&platform=PC&udid=dev1").body, "Vote counted"); },
         {"uploads newest", "uploads rated", "search"}},
        {"a comment on the upload", [&] { comment("PC", "u1", "Nice"); }, {"comments PC u1"}},
        {"the upload withdrawn by another process",
         [&] {
             // Rejecting an approved upload takes it out of the lists and the search, but
             // "comments PC u1" is not among the changes: its comments answer must stay as it was.
             auto admin = seedservice::Store::open(dir() / "store.sqlite");
             ASSERT_TRUE(admin.ok());
             ASSERT_TRUE(seedservice::rejectUpload(admin.value(), dir(), 1).ok());
         },
         {"uploads newest", "uploads rated", "search"}},
    };

    auto before = answersOf(router());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        auto kept = answersOf(router());
        // A store of its own keeps nothing yet: its answers and lists are made from the file.
        auto freshStore = seedservice::Store::open(dir() / "store.sqlite");
        ASSERT_TRUE(freshStore.ok());
        seedservice::Router fresh(freshStore.value(), dir());
        // A fresh router agreeing is not enough alone, since both routers run the same code and
        // could share a formatting mistake; the tree comparisons below cover that.
        EXPECT_EQ(kept, answersOf(fresh));
        std::set<std::string> changed;
        for (const auto& [name, body] : kept) {
            if (body != before[name])
                changed.insert(name);
        }
        EXPECT_EQ(changed, step.changes);
        // Only the first element spells out std::pair. It fixes the list's type as a pair of const
        // char*, which the bare braces after it convert to.
        for (const auto& [platform, which] : {std::pair{"PC", "1"}, {"iOS", "1"}, {"PC", "u1"}})
            EXPECT_EQ(kept["comments " + std::string(platform) + " " + which], commentsAsTree(platform, which));
        EXPECT_EQ(kept["news"], newsAsTree());
        // Each step is measured against the one before it, not against the start.
        before = kept;
    }
}

// Here the pages asked for have no kept answer of their own, while the longer lists containing
// their uploads were read earlier.
TEST_F(KeptAnswersTest, PagesJoinedFromKeptUploadsAreTheFreshOnesAfterEachWrite)
{
    std::vector<seedservice::StoredUpload> uploads;
    // The ids run from 1 to 12, so the steps can name uploads 3 to 6, and the pending one added
    // last is 13. Odd numbers are version 1.8 and even ones 1.9, so the 1.8 page must skip every
    // second upload. Quotes, a tab and an accented letter in each title need correct JSON text.
    for (int n = 1; n <= 12; ++n) {
        seedservice::StoredUpload record;
        record.platform = "PC";
        record.seed = "Pend" + std::to_string(n);
        record.header = "Tower \"" + std::to_string(n) + "\"\tcaf\xc3\xa9";
        record.version = n % 2 ? "1.8" : "1.9";
        record.date = "2026-12-03";
        record.status = seedservice::Moderation::Approved;
        uploads.push_back(record);
    }
    ASSERT_TRUE(store().insertUploads(uploads, [](seedservice::StoredUpload&) {}).ok());
    ASSERT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");
    auto otherProcess = [&] {
        auto admin = seedservice::Store::open(dir() / "store.sqlite");
        // EXPECT rather than ASSERT, because a failing ASSERT returns nothing and this lambda must
        // return a store.
        EXPECT_TRUE(admin.ok());
        return std::move(admin.value());
    };
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    // The first step writes nothing, so pages are also checked when no kept upload has changed.
    const Step steps[] = {
        {"nothing", [] {}},
        {"a comment on a catalogue seed", [&] { comment("PC", "1", "Hi"); }},
        {"an upload rated", [&] { ASSERT_EQ(get("rate=5&which=u3&platform=PC&udid=dev2").body, "Vote counted"); }},
        {"an upload rated by another process",
         [&] {
             ASSERT_TRUE(otherProcess().rate("dev3", "PC", {seedservice::SeedKey::Kind::Upload, 4}, 1).ok());
         }},
        {"a title changed straight in the file",
         [&] {
             // Changes one row's title and leaves the set and order of uploads alone, so a check
             // of ids or counts could not reveal it.
             SQLite::Database db((dir() / "store.sqlite").string(), SQLite::OPEN_READWRITE);
             db.exec("UPDATE uploads SET header = 'Renamed' WHERE id = 5");
         }},
        {"an upload withdrawn by another process",
         [&] {
             auto admin = otherProcess();
             ASSERT_TRUE(seedservice::rejectUpload(admin, dir(), 6).ok());
         }},
        {"an upload approved",
         [&] {
             ASSERT_TRUE(addPendingUpload());
             ASSERT_TRUE(store().moderate(13, seedservice::Verdict::Approve, nullptr).ok());
         }},
    };
    const std::string lists[] = {
        kUploadPage,
        kRatedPage,
        "searchUploads=Yes&platform=PC&text=Pend&start=0&pop=25",
    };
    // The whole lists first, so they and their uploads are kept.
    for (const std::string& list : lists)
        ASSERT_EQ(get(list).status, 200);
    for (std::size_t at = 0; at < std::size(steps); ++at) {
        SCOPED_TRACE(steps[at].name);
        steps[at].write();
        auto freshStore = seedservice::Store::open(dir() / "store.sqlite");
        ASSERT_TRUE(freshStore.ok());
        seedservice::Router fresh(freshStore.value(), dir());
        // Taken by value, because the erase below cuts the copy and later steps need the full
        // query.
        for (std::string list : lists) {
            // A page no answer was kept for, asked straight after the write and again, as the next caller would.
            list.erase(list.find("&start="));
            // The page differs at every step, so its first ask can't find a kept answer: step 0
            // asks start=0, pop=2, step 4 asks start=1, pop=6, and step 6 asks start=0, pop=8.
            std::string page = list + "&start=" + std::to_string(at % 3) + "&pop=" + std::to_string(2 + at);
            auto expected = fresh.handle({"GET", "/seedscript.php", page, ""}).body;
            for (int ask = 0; ask < 2; ++ask)
                EXPECT_EQ(get(page).body, expected) << page << ", ask " << ask;
        }
    }
}

// Each query is asked three times: on a loop, which must decline it, on the test's own unmarked
// thread, which builds it, and on a loop again, which must now serve the same body.
TEST_F(KeptAnswersTest, OnAnEventLoopOnlyKeptAnswersAreServedAndTheRestAreLeftForAReader)
{
    ASSERT_TRUE(addPendingUpload());
    ASSERT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
    // Answers the test's event loop gives, each on a thread marked as one.
    auto onLoop = [this](const std::string& query) {
        seedservice::Response answer;
        // A new thread for each call keeps the mark off the test's own thread, which has to build
        // answers itself. The join makes the answer complete before it is read.
        std::thread loop([&] {
            seedservice::markEventLoopThread();
            answer = router().handle({"GET", "/seedscript.php", query, ""});
        });
        loop.join();
        return answer;
    };
    for (const auto& [name, query] : kAnswers) {
        SCOPED_TRACE(name);
        // Depends on nothing having asked this query earlier in the test; otherwise an answer
        // would be kept already and the loop would serve it.
        auto first = onLoop(query);
        EXPECT_TRUE(first.buildOffLoop);
        EXPECT_TRUE(first.body.empty());
        auto built = router().handle({"GET", "/seedscript.php", query, ""});
        ASSERT_EQ(built.status, 200) << built.body;
        EXPECT_FALSE(built.buildOffLoop);
        auto kept = onLoop(query);
        EXPECT_FALSE(kept.buildOffLoop);
        EXPECT_EQ(kept.status, 200);
        EXPECT_EQ(kept.body, built.body);
    }
    // Another page of a list that was read is joined from the kept uploads, on the loop.
    auto freshStore = seedservice::Store::open(dir() / "store.sqlite");
    ASSERT_TRUE(freshStore.ok());
    seedservice::Router fresh(freshStore.value(), dir());
    for (const std::string& list : {kUploadPage, kRatedPage}) {
        // One upload from the start of a list whose page of up to 50 was read in the loop above.
        // The page itself was never asked for, so no whole answer is kept for it.
        std::string page = list.substr(0, list.find("&start=")) + "&start=0&pop=1";
        auto joined = onLoop(page);
        EXPECT_FALSE(joined.buildOffLoop) << page;
        EXPECT_EQ(joined.body, fresh.handle({"GET", "/seedscript.php", page, ""}).body);
    }
    // Answers that never read more than a row stay on the loop.
    auto vote = onLoop("checkVotes=dev1&which=1&platform=PC");
    EXPECT_FALSE(vote.buildOffLoop);
    EXPECT_EQ(vote.status, 200);
}
