/*
 * Sends upload searches through the fixture's router and checks which ids come back, in what order
 * and with what total. Before each test, five uploads go into a fresh store, and the tests refer
 * to them by the ids 1 to 5. One helper turns an answer into ids and a total, while another
 * condenses store state into a string, so that hostile input can be shown to have changed nothing.
 */
#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using seedservice::Moderation;
using seedservice::StoredUpload;

// The defaults describe an approved PC upload of version 1.8, so a row in the list below spells
// out only what makes it differ.
StoredUpload uploadOf(std::string seed, std::string header, std::string directions, std::string user,
                      std::string platform = "PC", std::string version = "1.8",
                      Moderation status = Moderation::Approved)
{
    StoredUpload record;
    record.platform = std::move(platform);
    record.seed = std::move(seed);
    record.header = std::move(header);
    record.directions = std::move(directions);
    record.user = std::move(user);
    record.version = std::move(version);
    record.date = "2026-12-03";
    record.status = status;
    return record;
}

class SearchUploadsTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        // The base must run first, because it opens the store that the inserts below go into.
        ServiceFixture::SetUp();
        // Order matters: ids follow insertion, and the expected results name uploads by id. Add
        // new rows at the end, and check that their words don't match existing searches.
        std::vector<StoredUpload> uploads{
            uploadOf("glacier-9", "Frozen Höhlensee", "Walk north.", "tester"), // 1
            uploadOf("8675", "River village", "Blacksmith at spawn.", "anna"), // 2
            uploadOf("86abc", "Old temple", "Near the river.", "Zoë", "PC", "1.7"), // 3
            uploadOf("86pending", "River waits", "Not approved.", "tester", "PC", "1.8",
                     Moderation::Pending), // 4
            uploadOf("86ios", "River on iOS", "Pocket river.", "tester", "iOS", "0.10"), // 5
        };
        ASSERT_TRUE(store().insertUploads(uploads, [](StoredUpload&) {}).ok());
    }

    // The ids of an answer, and its total.
    std::pair<std::vector<int64_t>, int64_t> found(const std::string& text, int start = 0, int pop = 50,
                                                   const std::string& platform = "PC")
    {
        // The text is escaped because quotes, spaces, % or & in it would otherwise break up the
        // query string.
        auto answer = get("searchUploads=Yes&platform=" + platform + "&text=" + escape(text) +
                          "&start=" + std::to_string(start) + "&pop=" + std::to_string(pop));
        // EXPECT is used since ASSERT returns without a value and can't stand in a function that
        // returns one. Parsing has exceptions turned off, so a body that isn't JSON gives a
        // discarded value, which fails is_array() and ends as a total of -1.
        EXPECT_EQ(answer.status, 200) << text << ": " << answer.body;
        auto list = nlohmann::json::parse(answer.body, nullptr, false);
        std::vector<int64_t> ids;
        if (!list.is_array() || list.empty())
            return {ids, -1};
        // The last element is not an upload but an array holding the total. An answer of the form
        // [{id 3}, {id 2}, [2]] thus becomes ids {3, 2} and total 2.
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            ids.push_back(list[i]["id"].get<int64_t>());
        return {ids, list.back()[0].get<int64_t>()};
    }

    std::string snapshot()
    {
        // Counts of 2 and 1 with upload 4 still pending give "2,1,P"; a failed lookup, a missing
        // row or another status turns the P into "-".
        std::string text;
        for (const char* platform : {"PC", "iOS"})
            text += std::to_string(store().countSeeds(platform).value()) + ",";
        auto pending = store().upload(4);
        text += pending.ok() && pending.value() && pending.value()->status == Moderation::Pending ? "P" : "-";
        return text;
    }
};

TEST_F(SearchUploadsTest, MatchesLikeTheAppsSearchOverApprovedUploadsOfEveryVersion)
{
    struct Case {
        const char* text;
        std::vector<int64_t> ids;
    };
    // Expected ids are in answer order, since the vectors are compared element by element. For
    // "river black" both words have to match: uploads 2 and 3 both contain "river", but only 2 has
    // a word starting with "black".
    const Case cases[] = {
        {"86", {3, 2}}, // seed prefixes, newest first; the pending upload and iOS's are not listed
        {"GLACIER", {1}}, // case
        {"hohlensee", {1}}, // accents
        {"zoe", {3}}, // the poster
        {"river", {2, 3}}, // a title's word first, then the description's
        {"river black", {2}}, // words in two fields
        {"nothing here", {}},
    };
    for (const Case& c : cases) {
        auto [ids, total] = found(c.text);
        EXPECT_EQ(ids, c.ids) << c.text;
        // The page of 50 holds every match here, so the total must equal the number of ids listed.
        EXPECT_EQ(total, static_cast<int64_t>(c.ids.size())) << c.text;
    }
    // The same word on the other platform finds only upload 5, which the PC searches above must
    // not list.
    EXPECT_EQ(found("river", 0, 50, "iOS").first, std::vector<int64_t>{5});
}

TEST_F(SearchUploadsTest, PagesLikeTheUploadsList)
{
    // Two uploads match "86" but the page holds one, so the total has to count all matches rather
    // than the page.
    auto [first, total] = found("86", 0, 1);
    EXPECT_EQ(first, std::vector<int64_t>{3});
    EXPECT_EQ(total, 2);
    EXPECT_EQ(found("86", 1, 1).first, std::vector<int64_t>{2});
    // A start past the last match is still answered with 200, which found() checks, and lists no
    // uploads.
    EXPECT_TRUE(found("86", 5, 1).first.empty());
}

TEST_F(SearchUploadsTest, TypedTextNeverReachesAStatementAndBadRequestsAreRefused)
{
    std::string before = snapshot();
    for (std::string text : {"x' OR '1'='1", "'; DROP TABLE uploads; --", "86\" OR 1=1 --", "%", "_", "* NEAR(a b)",
                             "river\" OR \"x", "86pending' OR status='pending"}) {
        auto [ids, total] = found(text);
        // Only what the words match is found: no pending upload, no other platform's.
        for (int64_t id : ids)
            EXPECT_TRUE(id == 2 || id == 3) << text;
        // This also catches an answer without a usable list, whose total of -1 can't equal a size
        // of 0, and a total that counts hidden rows.
        EXPECT_EQ(total, static_cast<int64_t>(ids.size())) << text;
    }
    // Were OR taken as an operator, uploads 2 and 3 would match "river"; as plain words, nothing
    // contains them all.
    EXPECT_EQ(found("river\" OR \"x").first, std::vector<int64_t>{});
    // In turn: no text, an unknown platform, a negative start, an empty page, an oversized page,
    // no page size, and an overlong text.
    const std::vector<std::string> refused{
        "searchUploads=Yes&platform=PC&start=0&pop=50",
        "searchUploads=Yes&platform=" + escape("PC\"; DROP TABLE uploads; --") + "&text=86&start=0&pop=50",
        "searchUploads=Yes&platform=PC&text=86&start=-1&pop=50",
        "searchUploads=Yes&platform=PC&text=86&start=0&pop=0",
        "searchUploads=Yes&platform=PC&text=86&start=0&pop=100000",
        "searchUploads=Yes&platform=PC&text=86&start=0",
        "searchUploads=Yes&platform=PC&text=" + std::string(300, 'a') + "&start=0&pop=50",
    };
    for (const std::string& query : refused) {
        EXPECT_EQ(get(query).status, 400) << query;
    }
    EXPECT_EQ(snapshot(), before);
}

} // namespace
