/*
 * Sends requests through the router in process and compares status and body with the exact texts
 * expected, then reads the store to see what the request changed. Most tests pass a query string
 * to the fixture's get(); pages, the social feed and the catalogue download go through
 * router().handle() with a whole request. Uploads are put straight into the store by a helper, so
 * listing and voting can be tested without sending an upload. Within a test the requests build on
 * each other's state, so their order matters.
 */
#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"

#include "seedservice/store/Store.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

using seedservice::Moderation;
using seedservice::StoredUpload;

namespace {

// Escaped once here because the clause holds spaces, quotes and equals signs and is pasted into
// query strings as a single value.
const std::string kCurrentClause = escape("version='1.8' OR version='1.9'");

// One request and the answer expected. The test of malformed requests leaves body empty and does
// not compare it, since there only the shape of the reason counts.
struct Exchange {
    std::string query;
    int status;
    std::string body;
};

} // namespace

class RouterTest : public ServiceFixture {
protected:
    // An approved or pending upload without pictures, straight into the store.
    int64_t addUpload(const std::string& seed, const std::string& directions, const std::string& version,
                      Moderation status, int votes = 0, int stars = 0, const std::string& platform = "PC")
    {
        StoredUpload record;
        record.platform = platform;
        record.seed = seed;
        record.user = "Dee";
        record.directions = directions;
        record.header = seed + " header";
        record.version = version;
        record.date = "2026-12-03";
        record.status = status;
        record.votes = votes;
        record.stars = stars;
        record.udid = "uploader";
        // The callback does no picture work and reports success, so the record is stored as it
        // stands.
        auto stored = store().addUpload(record, [](StoredUpload&) { return seedservice::Status::success(); });
        EXPECT_TRUE(stored.ok());
        // On failure the expectation above has already marked the test as failed; 0 only lets it
        // run on without reading a value that is not there.
        return stored.ok() ? stored.value().id : 0;
    }

    // Returns the whole answer: one object per upload, then a last element that is an array
    // holding the total. The fragment is escaped here, so callers pass it as plain text.
    nlohmann::json uploads(const std::string& fragment, int start, int pop)
    {
        auto answer = get("getUserUploads=Yes&platform=PC&sqlQuery=" + escape(fragment) +
                          "&start=" + std::to_string(start) + "&pop=" + std::to_string(pop));
        EXPECT_EQ(answer.status, 200) << answer.body;
        // With exceptions turned off, a body that is not JSON gives a discarded value, and the
        // caller's comparisons fail instead of the parse throwing.
        return nlohmann::json::parse(answer.body, nullptr, false);
    }

    // Leaves out the last element, which is the total and has no seed: an answer of six elements
    // gives five names. Writing the bound as i + 1 keeps an empty answer from wrapping the
    // unsigned size below zero.
    static std::vector<std::string> seedsOf(const nlohmann::json& answer)
    {
        std::vector<std::string> seeds;
        for (std::size_t i = 0; i + 1 < answer.size(); ++i)
            seeds.push_back(answer[i]["seed"]);
        return seeds;
    }
};

TEST_F(RouterTest, FreshStoreAnswersEachActionInTheAppsForm)
{
    // The checkSeed rows show that a name is matched with regard to case and only within the
    // versions and platform asked for: Harbour is free under 1.8 or 1.9 but taken under 1.7.
    // Removing a favourite that was never added still answers OK.
    const std::vector<Exchange> exchanges{
        {"checkStat=Y&udid=abc123", 200, "False"},
        {"checkNick=Y&udid=abc123", 200, "No such user"},
        {"checkVotes=abc123&which=1&platform=PC&version=1.8&prevScene=featured", 200, "No vote"},
        {"fetchComments=Yes&which=1&platform=PC&version=1.8", 200, "[]"},
        {"getNews=Y", 200, "[]"},
        {"addUser=abc123&pushtoken=f00dcafe", 200, "OK"},
        {"checkSeed=Yes&seed=Glacier&version=" + kCurrentClause + "&platform=PC", 200, "Taken"},
        {"checkSeed=Yes&seed=glacier&version=" + kCurrentClause + "&platform=PC", 200, "Free"},
        {"checkSeed=Yes&seed=Harbour&version=" + kCurrentClause + "&platform=PC", 200, "Free"},
        {"checkSeed=Yes&seed=Harbour&version=" + escape("version='1.7'") + "&platform=PC", 200, "Taken"},
        {"checkSeed=Yes&seed=Glacier&version=" + escape("version='0.10'") + "&platform=iOS", 200, "Free"},
        {"addFav=Yes&which=1&platform=PC&udid=abc123&version=1.8", 200, "OK"},
        {"removeFav=Yes&which=2&platform=PC&udid=abc123&version=1.7", 200, "OK"},
    };
    for (const Exchange& exchange : exchanges) {
        auto answer = get(exchange.query);
        EXPECT_EQ(answer.status, exchange.status) << exchange.query;
        EXPECT_EQ(answer.body, exchange.body) << exchange.query;
    }
}

TEST_F(RouterTest, MalformedRequestsAreRefusedWithOneLineReasons)
{
    // A request that is badly formed gets 400, while a well-formed id that matches no seed, such
    // as 99 or 42, gets 404. Ratings just outside 1 to 5 are refused, favourites do not take
    // upload keys such as u1, and checkSeed wants a whole version clause, not a bare 1.8.
    const std::vector<Exchange> exchanges{
        {"", 400, ""},
        {"dropEverything=Y", 400, ""},
        {"checkStat=Y", 400, ""},
        {"checkStat=Y&udid=a%20b", 400, ""},
        {"checkStat=Y&udid=%zz", 400, ""},
        {"rate=6&which=1&udid=abc&platform=PC&version=1.8&prevScene=featured", 400, ""},
        {"rate=0&which=1&udid=abc&platform=PC&version=1.8&prevScene=featured", 400, ""},
        {"rate=3&which=x1&udid=abc&platform=PC&version=1.8&prevScene=featured", 400, ""},
        {"rate=3&which=1&udid=abc&platform=Wii&version=1.8&prevScene=featured", 400, ""},
        {"rate=3&which=99&udid=abc&platform=PC&version=1.8&prevScene=featured", 404, ""},
        {"addFav=Yes&which=u1&platform=PC&udid=abc&version=1.8", 400, ""},
        {"addFav=Yes&which=42&platform=PC&udid=abc&version=1.8", 404, ""},
        {"checkSeed=Yes&seed=Glacier&version=1.8&platform=PC", 400, ""},
        {"uploadSeed=Yes&filename=a&version=1.8&platform=PC&udid=abc&from=Ann&addText=t&seed=a", 400, ""},
    };
    for (const Exchange& exchange : exchanges) {
        auto answer = get(exchange.query);
        EXPECT_EQ(answer.status, exchange.status) << exchange.query;
        EXPECT_FALSE(answer.body.empty()) << exchange.query;
        // The first newline must be the last character, so the reason is exactly one line. An
        // empty body would pass this, as both sides would then be npos, hence the separate check
        // before it.
        EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << exchange.query;
    }
}

TEST_F(RouterTest, FirstVoteCountsAndASecondVoteReplacesIt)
{
    const std::string vote = "&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured";
    EXPECT_EQ(get("rate=4" + vote).body, "Vote counted");
    EXPECT_EQ(seed("PC", 1).votes, 1);
    EXPECT_EQ(seed("PC", 1).stars, 4);

    // The new rating takes the place of the old one: votes stay at 1 and stars go from 4 to 2, not
    // to 6.
    EXPECT_EQ(get("rate=2" + vote).body, "Vote changed");
    EXPECT_EQ(seed("PC", 1).votes, 1);
    EXPECT_EQ(seed("PC", 1).stars, 2);
    EXPECT_EQ(get("checkVotes=dev1&which=1&platform=PC&version=1.8&prevScene=featured").body, "2");

    // Another device adds to the totals: 1 + 1 votes and 2 + 5 = 7 stars.
    EXPECT_EQ(get("rate=5&which=1&udid=dev2&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");
    EXPECT_EQ(seed("PC", 1).votes, 2);
    EXPECT_EQ(seed("PC", 1).stars, 7);
    // The same id on another platform is another seed.
    EXPECT_EQ(get("checkVotes=dev1&which=1&platform=iOS&version=0.10&prevScene=featured").body, "No vote");
}

TEST_F(RouterTest, UploadKeysRateTheUploadNotTheCatalogueSeed)
{
    int64_t id = addUpload("Upseed", "A cave", "1.8", Moderation::Approved);
    // The prefix u marks an upload's id; the same number without it means a catalogue seed, and
    // votes on the two are kept apart.
    const std::string key = "u" + std::to_string(id);
    EXPECT_EQ(get("rate=3&which=" + key + "&udid=dev1&platform=PC&version=1.8&prevScene=userUploads").body,
              "Vote counted");
    EXPECT_EQ(get("checkVotes=dev1&which=" + key + "&platform=PC&version=1.8&prevScene=userUploads").body, "3");
    // The same device and number without the prefix must find no vote, or the two kinds of key
    // would be sharing one record.
    EXPECT_EQ(get("checkVotes=dev1&which=" + std::to_string(id) + "&platform=PC&version=1.8&prevScene=featured").body,
              "No vote");
    auto upload = store().upload(id);
    ASSERT_TRUE(upload.ok() && upload.value().has_value());
    EXPECT_EQ((upload.value())->votes, 1);
    EXPECT_EQ((upload.value())->stars, 3);
    EXPECT_EQ(seed("PC", id).votes, 0);

    // An upload awaiting approval answers like one that does not exist, so a vote cannot reach it.
    int64_t pending = addUpload("Hidden", "A cave", "1.8", Moderation::Pending);
    EXPECT_EQ(get("rate=3&which=u" + std::to_string(pending) + "&udid=dev1&platform=PC&version=1.8").status, 404);
}

TEST_F(RouterTest, FavouritesCountOncePerDevice)
{
    // Repeated requests answer 200 too, so only the counter read from the store shows whether one
    // had an effect.
    auto favourite = [&](const std::string& action, const std::string& udid) {
        return get(action + "=Yes&which=2&platform=PC&udid=" + udid + "&version=1.7").status;
    };
    EXPECT_EQ(favourite("addFav", "dev1"), 200);
    EXPECT_EQ(favourite("addFav", "dev1"), 200);
    // The seed starts with 3 favourites; two requests from dev1 add one, giving 4.
    EXPECT_EQ(seed("PC", 2).favourited, 4);
    EXPECT_EQ(favourite("addFav", "dev2"), 200);
    EXPECT_EQ(seed("PC", 2).favourited, 5);
    EXPECT_EQ(favourite("removeFav", "dev1"), 200);
    EXPECT_EQ(favourite("removeFav", "dev1"), 200);
    // dev3 never added the seed, so its removal must not lower the count. With dev1 removed once,
    // 5 becomes 4 and stays there.
    EXPECT_EQ(favourite("removeFav", "dev3"), 200);
    EXPECT_EQ(seed("PC", 2).favourited, 4);
}

TEST_F(RouterTest, CommentsComeBackInPostingOrderUnderTheOwnersNickname)
{
    EXPECT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");
    EXPECT_EQ(get("checkNick=Y&udid=dev1").body, "Miner42");
    EXPECT_EQ(get("addNick=Crafter&udid=dev2").body, "OK");

    const std::string where = "&platform=PC&which=1&seed=Glacier&version=1.8";
    // The text holds characters that separate pairs in a query, so it must be escaped: a bare &
    // would end the comment after "First ".
    EXPECT_EQ(get("addComment=Miner42" + where + "&udid=dev1&comment=" + escape("First & best = yes?")).body, "OK");
    EXPECT_EQ(get("addComment=Crafter" + where + "&udid=dev2&comment=" + escape("Second one")).body, "OK");
    EXPECT_EQ(get("addComment=Miner42" + where + "&udid=dev1&comment=" + escape("Third, 1+1")).body, "OK");

    auto answer = get("fetchComments=Yes&which=1&platform=PC&version=1.8");
    // Only the start of the type is compared, which leaves room for a charset after it.
    EXPECT_EQ(answer.contentType.find("application/json"), 0u);
    auto comments = nlohmann::json::parse(answer.body);
    ASSERT_EQ(comments.size(), 3u);
    EXPECT_EQ(comments[0], (nlohmann::json{{"nickname", "Miner42"}, {"message", "First & best = yes?"}}));
    EXPECT_EQ(comments[1], (nlohmann::json{{"nickname", "Crafter"}, {"message", "Second one"}}));
    EXPECT_EQ(comments[2], (nlohmann::json{{"nickname", "Miner42"}, {"message", "Third, 1+1"}}));
    // Comments on catalogue seed 1 do not show under upload key u1, and a key without comments
    // gives an empty list, not an error.
    EXPECT_EQ(get("fetchComments=Yes&which=u1&platform=PC&version=1.8").body, "[]");
}

TEST_F(RouterTest, NicknamesAreUniqueWithoutRegardToCase)
{
    EXPECT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");
    EXPECT_EQ(get("addNick=miner42&udid=dev2").body, "Name taken");
    // A device may change the case of its own name; the clash is only with names held by other
    // devices.
    EXPECT_EQ(get("addNick=MINER42&udid=dev1").body, "OK");
    // The refused attempt must leave dev2 without a nickname.
    EXPECT_EQ(get("checkNick=Y&udid=dev2").body, "No such user");

    // A name its device has moved away from stays that device's: nobody else can post under it.
    EXPECT_EQ(get("addNick=Digger&udid=dev1").body, "OK");
    EXPECT_EQ(get("addNick=miner42&udid=dev2").body, "Name taken");
    EXPECT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");

    // In turn: an underscore, a space, a letter outside ASCII, 21 letters, and no name at all.
    // Each is refused before anything is stored, as the check after the loop shows.
    for (std::string bad : {"bad_name", "with%20space", "%C3%BCber", "abcdefghijklmnopqrstu", ""}) {
        EXPECT_EQ(get("addNick=" + bad + "&udid=dev3").status, 400) << bad;
    }
    EXPECT_EQ(get("checkNick=Y&udid=dev3").body, "No such user");
}

TEST_F(RouterTest, CommentsUnderSomeoneElsesNicknameAreNotStored)
{
    EXPECT_EQ(get("addNick=Miner42&udid=dev1").body, "OK");
    const std::string where = "&platform=PC&which=1&seed=Glacier&version=1.8&comment=" + escape("Hello there!");
    // The nickname exists but belongs to dev1, so dev2 may not use it.
    EXPECT_EQ(get("addComment=Miner42&udid=dev2" + where).status, 403);
    // dev1 has a nickname, yet may post only under that one, not under a name nobody holds.
    EXPECT_EQ(get("addComment=Nobody&udid=dev1" + where).status, 403);
    // Here name and device agree, so the refusal comes from the unknown seed, with 404 in place of
    // 403.
    EXPECT_EQ(get("addComment=Miner42&udid=dev1&platform=PC&which=77&seed=x&version=1.8&comment=hi").status, 404);
    EXPECT_EQ(get("fetchComments=Yes&which=1&platform=PC&version=1.8").body, "[]");
}

TEST_F(RouterTest, NewsCarriesDayFirstAndYearLast)
{
    ASSERT_TRUE(store().addNews({0, "Welcome", "The service is up.", "03 Dec 2026"}).ok());
    ASSERT_TRUE(store().addNews({0, "More seeds", "Fifty new seeds.", "14 Jan 2027"}).ok());
    auto news = nlohmann::json::parse(get("getNews=Y").body);
    ASSERT_EQ(news.size(), 2u);
    for (const auto& item : news) {
        EXPECT_TRUE(item["id"].is_number());
        std::string date = item["date"];
        EXPECT_TRUE(std::isdigit(date[0]) && std::isdigit(date[1])) << date;
        // The last four characters must be the year, which with the two leading digits fixes the
        // order of the date's parts.
        EXPECT_EQ(date.substr(date.size() - 4), date == "03 Dec 2026" ? "2026" : "2027");
    }
    // The item added last, which also has the later date, comes first.
    EXPECT_EQ(news[0]["header"], "More seeds");
    EXPECT_EQ(news[1]["news"], "The service is up.");
}

TEST_F(RouterTest, UserUploadsPageThroughApprovedUploadsWithATotal)
{
    // Odd numbers get 1.8 and even ones 1.9, so the list has to join both versions to reach seven.
    for (int i = 1; i <= 7; ++i)
        addUpload("Up" + std::to_string(i), "Some caves", i % 2 ? "1.8" : "1.9", Moderation::Approved);
    // These three each fail one condition, namely status, version or platform, and must show
    // neither in the pages nor in the total.
    addUpload("Pending", "Some caves", "1.8", Moderation::Pending);
    addUpload("Old", "Some caves", "1.7", Moderation::Approved);
    addUpload("Elsewhere", "Some caves", "0.10", Moderation::Approved, 0, 0, "iOS");

    // Read as SQL, AND binds before OR, and the pending 1.8 upload would be let in. The expected
    // total of 7 holds only if the status applies to both versions.
    const std::string newest = "WHERE version='1.8' OR version='1.9' AND status='approved' ORDER BY id DESC";
    auto first = uploads(newest, 0, 5);
    // Five uploads and the total, which counts all matches and not just those on this page.
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first.back(), nlohmann::json::array({7}));
    EXPECT_EQ(seedsOf(first), (std::vector<std::string>{"Up7", "Up6", "Up5", "Up4", "Up3"}));
    auto second = uploads(newest, 5, 5);
    EXPECT_EQ(seedsOf(second), (std::vector<std::string>{"Up2", "Up1"}));
    EXPECT_EQ(second.back(), nlohmann::json::array({7}));
    // A start past the end is no error: the answer holds the total alone.
    auto beyond = uploads(newest, 50, 5);
    EXPECT_EQ(beyond, nlohmann::json::parse("[[7]]"));

    const auto& record = first[0];
    for (const char* field :
         {"id", "seed", "user", "directions", "filename", "header", "pictures", "votes", "stars", "version", "date"})
        EXPECT_TRUE(record.contains(field)) << field;
    EXPECT_EQ(record["date"], "2026-12-03");
}

TEST_F(RouterTest, UserUploadsByRatingRoundToHalvesWithUnratedLast)
{
    // With no votes there is no average to sort by; such an upload must come after every rated
    // one.
    int64_t unrated = addUpload("Unrated", "x", "1.8", Moderation::Approved);
    addUpload("FourPointFiveFew", "x", "1.8", Moderation::Approved, 3, 14); // 4.67 counts as 4.5
    addUpload("FourMany", "x", "1.8", Moderation::Approved, 100, 420); // 4.2 counts as 4.0
    addUpload("FourPointFiveMany", "x", "1.8", Moderation::Approved, 4, 18); // 4.5
    addUpload("HalfUp", "x", "1.8", Moderation::Approved, 4, 13); // 3.25 counts as 3.5
    addUpload("ThreePointSeven", "x", "1.8", Moderation::Approved, 8, 30); // 3.75 counts as 4.0
    auto answer = uploads("WHERE version='1.8' AND status='approved' ORDER BY "
                          "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC",
                          0, 50);
    // Equal halves are ordered by votes. At 4.5, 4 votes go before 3, though the latter's true
    // average of 4.67 is higher; at 4.0, 100 votes go before 8.
    EXPECT_EQ(seedsOf(answer),
              (std::vector<std::string>{"FourPointFiveMany", "FourPointFiveFew", "FourMany", "ThreePointSeven",
                                        "HalfUp", "Unrated"}));

    // A vote moves an upload at once, though the same list was just asked for.
    ASSERT_EQ(get("rate=5&which=u" + std::to_string(unrated) + "&udid=dev1&platform=PC&version=1.8").body,
              "Vote counted");
    // One vote of 5 gives an average of 5.0 and moves the upload from last to first. The page
    // holds two entries, but the total stays 6.
    answer = uploads("WHERE version='1.8' AND status='approved' ORDER BY "
                     "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC",
                     0, 2);
    EXPECT_EQ(seedsOf(answer), (std::vector<std::string>{"Unrated", "FourPointFiveMany"}));
    EXPECT_EQ(answer.back(), nlohmann::json::array({6}));
}

TEST_F(RouterTest, WordsMatchAnyWordAndAnyCurrentVersionWhateverSqlPrecedenceWouldSay)
{
    addUpload("CaveNew", "A huge CAVE system", "1.8", Moderation::Approved);
    // Matching is by part of the text, so Village finds "villages", just as Cave finds "CAVE"
    // above without regard to case.
    addUpload("VillageNew", "Two villages", "1.9", Moderation::Approved);
    addUpload("CaveOld", "A cave", "1.7", Moderation::Approved);
    // The fragment below names no status, yet a pending upload must still be left out.
    addUpload("CavePending", "A cave", "1.8", Moderation::Pending);
    addUpload("Desert", "Sand only", "1.8", Moderation::Approved);
    addUpload("Wildcard", "Caxe", "1.8", Moderation::Approved);
    // By SQL precedence the first LIKE would stand alone and bring in CaveOld at 1.7. The words
    // must be taken as one group and the versions as another, with both required.
    auto answer = uploads("WHERE directions LIKE '%Cave%' OR directions LIKE '%Village%' AND version='1.8' OR "
                          "version='1.9' ORDER BY id DESC",
                          0, 50);
    EXPECT_EQ(seedsOf(answer), (std::vector<std::string>{"VillageNew", "CaveNew"}));
    EXPECT_EQ(answer.back(), nlohmann::json::array({2}));
    // LIKE wildcards in a word are plain characters.
    auto wildcard = uploads("WHERE directions LIKE '%Ca_e%' AND version='1.8' ORDER BY id DESC", 0, 50);
    EXPECT_EQ(wildcard, nlohmann::json::parse("[[0]]"));
}

TEST_F(RouterTest, UserUploadsPagingIsBounded)
{
    const std::string fragment = escape("WHERE version='1.8' AND status='approved' ORDER BY id DESC");
    // A start below 0, a page size outside 1 to 200, text for a number and a request without start
    // are each refused rather than adjusted; 200 itself is accepted below.
    for (std::string paging : {"&start=-1&pop=5", "&start=0&pop=0", "&start=0&pop=201", "&start=x&pop=5", "&pop=5"}) {
        EXPECT_EQ(get("getUserUploads=Yes&platform=PC&sqlQuery=" + fragment + paging).status, 400) << paging;
    }
    EXPECT_EQ(get("getUserUploads=Yes&platform=PC&sqlQuery=" + fragment + "&start=0&pop=200").status, 200);
}

TEST_F(RouterTest, StatusSwitchFollowsTheDeviceSetting)
{
    ASSERT_TRUE(store().setPicturesOff("dev1", true).ok());
    // True means that pictures are switched off for this device; a device with no setting answers
    // False.
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "True");
    EXPECT_EQ(get("checkStat=Y&udid=dev2").body, "False");
    ASSERT_TRUE(store().setPicturesOff("dev1", false).ok());
    EXPECT_EQ(get("checkStat=Y&udid=dev1").body, "False");
}

TEST_F(RouterTest, LinkPagesProbeAndSocialFeedAnswer)
{
    EXPECT_EQ(router().handle({"GET", "/ping", "", ""}).body, "pong");
    for (const char* page : {"/app/store", "/app/review", "/app/facebook", "/app/maker"}) {
        auto answer = router().handle({"GET", page, "", ""});
        EXPECT_EQ(answer.status, 200) << page;
        EXPECT_EQ(answer.contentType.find("text/html"), 0u) << page;
    }
    auto picture = router().handle({"GET", "/app/share.jpg", "", ""});
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
    // A JPEG begins with these two bytes, so this checks that the body is a picture and not merely
    // labelled as one.
    EXPECT_EQ(picture.body.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(router().handle({"GET", "/nothing/here", "", ""}).status, 404);

    // The post arrives as a form in the body, with the query left empty.
    auto posted = router().handle({"POST", "/graph/me/feed", "",
                                   "message=I+just+found+the+seed&link=http%3A%2F%2F127.0.0.1%2Fapp%2Fstore&"
                                   "name=The+greatest&access_token=secret"});
    EXPECT_EQ(posted.status, 200);
    auto json = nlohmann::json::parse(posted.body);
    EXPECT_TRUE(json["id"].is_string());
    EXPECT_EQ(store().countSocialPosts().value(), 1);
    // The path exists but takes no GET, so the answer is 405 and not the 404 of an unknown path.
    EXPECT_EQ(router().handle({"GET", "/graph/me/feed", "", ""}).status, 405);
}

TEST_F(RouterTest, WhereARequestIsAnsweredFollowsTheActionItRuns)
{
    using seedservice::AnswerOn;
    struct Case {
        std::string path;
        std::string query;
        AnswerOn where;
    };
    // Starts at the equals sign so that each case can put its own spelling of the action's name in
    // front.
    const std::string vote = "=4&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured";
    // The name is unescaped before it is looked up: r%61te is rate, and upl%6FadSeed is
    // uploadSeed. Empty pairs are skipped, a cut-off escape or empty query falls back to Loop, and
    // /ping takes no notice of a rate in its query.
    for (const auto& [path, query, where] : std::vector<Case>{
             {"/seedscript.php", "rate" + vote, AnswerOn::Writer},
             {"/seedscript.php", "r%61te" + vote, AnswerOn::Writer},
             {"/seedscript.php", "%72%61%74%65" + vote, AnswerOn::Writer},
             {"/seedscript.php", "upl%6FadSeed=Yes", AnswerOn::Worker},
             {"/seedscript.php", "&&addNick=Miner&udid=dev1", AnswerOn::Writer},
             {"/seedscript.php", "checkVotes=dev1&which=1", AnswerOn::Loop},
             {"/seedscript.php", "r%6", AnswerOn::Loop},
             {"/seedscript.php", "", AnswerOn::Loop},
             {"/graph/me/feed", "message=hi", AnswerOn::Writer},
             {"/ping", "rate=4", AnswerOn::Loop},
         }) {
        EXPECT_EQ(seedservice::Router::parse({"GET", path, query, ""}).answerOn, where) << path << "?" << query;
    }

    // The escaped name is the action that runs, on the pairs that placed it.
    auto parsed = seedservice::Router::parse({"GET", "/seedscript.php", "r%61te" + vote, ""});
    EXPECT_EQ(router().route(parsed).body, "Vote counted");
    EXPECT_EQ(seed("PC", 1).votes, 1);
}

TEST_F(RouterTest, TheCatalogueIsGzippedWhenAskedInAnyCase)
{
    struct Case {
        std::string accepted;
        bool gzipped;
    };
    // A weight of zero refuses gzip however it is written, and an entry naming gzip outranks the
    // wildcard, so "*, gzip;q=0" gives a plain answer. Names must match whole: gzipped and nogzip
    // do not count.
    for (const auto& [accepted, gzipped] : std::vector<Case>{
             {"gzip", true},
             {"GZIP", true},
             {"deflate, GZip;q=0.5", true},
             {"x-gzip", true},
             {"*", true},
             {"br;q=1, *;q=0.1", true},
             {"gzip;q=0", false},
             {"GZIP; Q=0.000", false},
             {"*, gzip;q=0", false},
             {"gzipped, nogzip", false},
             {"deflate", false},
             {"", false},
         }) {
        auto answer = router().handle({"GET", "/db.sqlite", "", "", "", accepted});
        ASSERT_EQ(answer.status, 200) << accepted;
        // A plain answer carries no such header, so the search for the exact pair tells the two
        // forms apart without unpacking the body.
        bool packed =
            std::find(answer.headers.begin(), answer.headers.end(),
                      std::pair<std::string, std::string>{"Content-Encoding", "gzip"}) != answer.headers.end();
        EXPECT_EQ(packed, gzipped) << "Accept-Encoding: " << accepted;
    }
}
