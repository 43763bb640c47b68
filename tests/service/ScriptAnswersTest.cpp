/*
 * Feeds hand-made responses to the parsers of the script service's answers and checks the typed
 * results, without any network. The cases fix where each parser draws the line between a value, an
 * empty value and no answer at all, which is mostly an empty optional. Plain text answers come
 * first, then JSON lists of comments, news and user uploads. For the lists, a body that cannot be
 * parsed as a whole is refused, while a bad element in a sound list costs only itself.
 */
#include "service/ScriptAnswers.hpp"

#include <gtest/gtest.h>

namespace wk::seedscript {
namespace {

// Wraps a body as a status 200 answer whose last field, the failure mark, is unset.
HttpResponse ok(std::string body) { return {200, std::move(body), false}; }
// A request that got no answer: status 0 and the failure mark set.
const HttpResponse kFailed{0, "", true};

TEST(ScriptAnswers, PlainTextAnswers)
{
    EXPECT_EQ(parseStatusSwitch(ok("True")), true);
    EXPECT_EQ(parseStatusSwitch(ok("False")), false);
    // The match is exact: neither another case nor a trailing newline is accepted, and such a text
    // gives no value rather than false.
    for (const char* other : {"true", "True\n", "", "FALSE"})
        EXPECT_EQ(parseStatusSwitch(ok(other)), std::nullopt) << other;
    EXPECT_EQ(parseStatusSwitch(kFailed), std::nullopt);

    EXPECT_EQ(parseSeedExists(ok("Taken")), SeedExists::Taken);
    EXPECT_EQ(parseSeedExists(ok("Free")), SeedExists::Free);
    EXPECT_EQ(parseSeedExists(ok("free")), std::nullopt);
    // The status counts as well as the text: a known word under status 500 is no answer.
    EXPECT_EQ(parseSeedExists({500, "Taken", false}), std::nullopt);

    // Recording a favourite is judged without any text in the body: an empty body passes with
    // status 200 and fails with 404.
    EXPECT_TRUE(favouriteRecorded(ok("")));
    EXPECT_FALSE(favouriteRecorded({404, "", false}));
    EXPECT_FALSE(favouriteRecorded(kFailed));
    EXPECT_TRUE(favouriteRemoved(ok("OK")));
    // A 404 counts as removed, since a seed the service does not know is no favourite any more. A
    // 500 or a failed request leaves the matter open and reads as not removed.
    EXPECT_TRUE(favouriteRemoved({404, "no such seed", false}));
    EXPECT_FALSE(favouriteRemoved({500, "", false}));
    EXPECT_FALSE(favouriteRemoved(kFailed));

    EXPECT_EQ(parseRate(ok("Vote changed")), VoteOutcome::Changed);
    EXPECT_EQ(parseRate(ok("Thanks")), VoteOutcome::Counted);
    EXPECT_EQ(parseRate(kFailed), std::nullopt);
    EXPECT_EQ(parseRate({500, "Thanks", false}), std::nullopt);

    // Having no vote and having no usable answer both give an empty result, so a caller cannot
    // tell them apart here. A vote is handed on as text, not as a number.
    EXPECT_EQ(parseOwnVote(ok("No vote")), std::nullopt);
    EXPECT_EQ(parseOwnVote(ok("4")), "4");
    EXPECT_EQ(parseOwnVote({500, "Internal error", false}), std::nullopt);

    // There are two levels: the outer optional says whether the service answered, the inner one
    // whether the user has a nickname. "No such user" is therefore a good answer with an empty
    // nickname, while a failed request has no result at all.
    auto none = parseOwnNickname(ok("No such user"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->nickname);
    auto steve = parseOwnNickname(ok("Steve99"));
    ASSERT_TRUE(steve);
    EXPECT_EQ(steve->nickname, "Steve99");
    EXPECT_FALSE(parseOwnNickname(kFailed));

    EXPECT_EQ(parseClaimNickname(ok("Name taken")), NicknameClaim::Taken);
    EXPECT_EQ(parseClaimNickname(ok("OK")), NicknameClaim::Accepted);
    // Only the "taken" answer refuses a name in these cases; a failed request reads as accepted,
    // unlike the parsers above, which give no value for it.
    EXPECT_EQ(parseClaimNickname(kFailed), NicknameClaim::Accepted);
}

TEST(ScriptAnswers, CommentsAndNews)
{
    // The second comment has an empty message. It still counts as a comment, because the text is
    // present and merely empty.
    auto read = parseComments(ok(R"([{"nickname":"Al","message":"Nice & big"},{"nickname":"Bo","message":""}])"));
    ASSERT_TRUE(read);
    const auto& comments = read->comments;
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0].nickname, "Al");
    EXPECT_EQ(comments[0].message, "Nice & big");
    EXPECT_EQ(comments[1].nickname, "Bo");
    EXPECT_EQ(read->unreadable, 0u);
    EXPECT_TRUE(parseComments(ok("[]"))->comments.empty());

    // Elements that are not comments are counted and left out; the others stay in their order.
    auto mixed =
        parseComments(ok(R"([{"nickname":"Al"},{"nickname":"Bo","message":"one"},{"nickname":1,"message":"m"},7,)"
                         R"({"nickname":"Cy","message":"two","extra":[1]}])"));
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->comments.size(), 2u);
    EXPECT_EQ(mixed->comments[0].nickname, "Bo");
    EXPECT_EQ(mixed->comments[1].message, "two");
    // The three are Al without a message, the nickname that is a number, and the bare 7. Cy's
    // additional key does not make that comment unreadable.
    EXPECT_EQ(mixed->unreadable, 3u);

    auto news = parseNews(ok(R"([{"id":"9","header":"Old","news":"a","date":"01-02-2013"},
                                  {"id":12,"header":"New","news":"b","date":"03-04-2014"},
                                  {"id":"10","header":"Mid","news":"c","date":"05-06-2013"}])"));
    ASSERT_TRUE(news);
    ASSERT_EQ(news->size(), 3u);
    // Ids may arrive as text or as numbers and are sorted as numbers, highest first: 12, 10, 9.
    // Compared as text, "9" would lead. They are kept as text either way.
    EXPECT_EQ((*news)[0].id, "12");
    EXPECT_EQ((*news)[0].header, "New");
    EXPECT_EQ((*news)[1].id, "10");
    EXPECT_EQ((*news)[2].date, "01-02-2013");
}

// News comes from outside: odd ids sort after the numbered ones in answer order, missing texts read as
// empty, and digit text longer than any machine number still compares as a number.
TEST(ScriptAnswers, NewsToleratesOddItems)
{
    auto news = parseNews(ok(R"([{"id":"1a","header":"Letters"},
                                  {"id":"007","news":"Zeros"},
                                  {"id":-3,"header":"Negative","news":"n","date":"d"},
                                  {"id":"123456789012345678901234567890","header":"Huge"},
                                  {"header":"No id","news":5},
                                  42,
                                  {"id":8.0,"header":"Eight"}])"));
    ASSERT_TRUE(news);
    std::vector<std::string> order;
    for (const NewsItem& item : *news)
        order.push_back(item.header.empty() ? item.news : item.header);
    // Of the numbered ids, the thirty-digit one leads, then 8.0 read as 8, then "007" read as 7.
    // "1a", -3 and the missing id do not count as numbers and follow in answer order. The bare 42
    // is not an item and is dropped, which leaves six of seven. An item without a header is listed
    // by its news text.
    EXPECT_EQ(order, (std::vector<std::string>{"Huge", "Eight", "Zeros", "Letters", "Negative", "No id"}));
    // Leading zeros are gone from the stored id too, not just ignored in the comparison.
    EXPECT_EQ((*news)[2].id, "7");
    EXPECT_EQ((*news)[2].date, "");
    EXPECT_FALSE((*news)[3].id);
    // A news value that is a number is not turned into text; it reads as empty like a missing one.
    EXPECT_EQ((*news)[5].news, "");
    EXPECT_TRUE(parseNews(ok("[]"))->empty());
}

TEST(ScriptAnswers, UserUploadsReadNumbersAsNumbersOrText)
{
    // The answer is one array: the records first, then a last element that is itself an array
    // holding the total. Numbers may be quoted anywhere, the total included.
    auto page = parseUserUploads(ok(R"([
        {"id":7,"seed":"abc","user":"Jo","directions":"Go north","filename":"abc","header":"Caves",
         "pictures":"2","votes":3,"stars":"14","version":"1.8","date":"2013-05-17"},
        {"id":"5","seed":"x","user":"","directions":"","filename":"x","header":"","pictures":0,"votes":"0",
         "stars":0,"version":"1.8","date":"2013-04-01"},
        ["42"]])"),
                                 50);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 42);
    ASSERT_EQ(page->records.size(), 2u);
    const UploadRecord& first = page->records[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.seed, "abc");
    EXPECT_EQ(first.user, "Jo");
    EXPECT_EQ(first.directions, "Go north");
    EXPECT_EQ(first.header, "Caves");
    EXPECT_EQ(first.pictures, 2);
    EXPECT_EQ(first.votes, 3);
    EXPECT_EQ(first.stars, 14);
    EXPECT_EQ(first.date, "2013-05-17");
    EXPECT_EQ(page->records[1].id, 5);

    // A total of 0 without records is a full answer, and must stay distinct from no answer.
    auto empty = parseUserUploads(ok("[[0]]"), 50);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total, 0);
    EXPECT_TRUE(empty->records.empty());
}

TEST(ScriptAnswers, MalformedAnswersAreNoAnswer)
{
    const std::string record = R"({"id":1,"seed":"s","user":"u","directions":"d","filename":"f","header":"h",)"
                               R"("pictures":1,"votes":1,"stars":5,"version":"1.8","date":"2013-05-17"})";
    // The last body is valid JSON, but its string alone fills the limit, and the brackets and
    // quotes take it four bytes over. The one before lacks its closing bracket, so its complete
    // first element is not used either.
    const std::string badComments[] = {"",
                                       "not json",
                                       "{}",
                                       R"({"nickname":"Al","message":"m"})",
                                       R"([{"nickname":"Al","message":"m"})",
                                       "[\"" + std::string(kMaxCommentsAnswerBytes, 'x') + "\"]"};
    // The failure text is cut to 40 characters, since one of the bodies is as long as the size
    // limit.
    for (const std::string& body : badComments)
        EXPECT_FALSE(parseComments(ok(body))) << body.substr(0, 40);
    EXPECT_FALSE(parseComments({500, "[]", false}));
    EXPECT_FALSE(parseComments(kFailed));

    const char* badNews[] = {"<html>", R"({"id":1})", R"([{"id":1,"header":"h","news":"n","date":"d"})", ""};
    for (const char* body : badNews)
        EXPECT_FALSE(parseNews(ok(body))) << body;
    EXPECT_FALSE(parseNews(kFailed));

    // An object in place of the array is refused, and so is an array that is never closed,
    // although its inner total is complete.
    for (const char* body : {"", "<html>", R"({"total":1})", "[1,[1]"})
        EXPECT_FALSE(parseUserUploads(ok(body), 50)) << body;
    EXPECT_FALSE(parseUserUploads({500, "[[0]]", false}, 50));
    EXPECT_FALSE(parseUserUploads(kFailed, 50));
}

// What can be read of an uploads answer that is partly unsound: the records kept, their ids, the ratings
// kept and the total, if any.
struct UploadsCase {
    std::string body;
    std::vector<std::int64_t> ids;
    std::optional<std::int64_t> total;
    // Compared only when a record was kept. Cases that leave it out expect 0, which is also what a
    // record without votes reads as.
    std::int64_t firstVotes = 0;
};

// The arguments go into the JSON as they are, so a case picks the type as well as the value:
// "\"2\"" gives quoted text, "null" gives null.
std::string upload(const std::string& id, const std::string& votes = "1", const std::string& stars = "5")
{
    return R"({"id":)" + id + R"(,"seed":"s","user":"u","directions":"d","filename":"f","header":"h",)" +
        R"("pictures":1,"votes":)" + votes + R"(,"stars":)" + stars + R"(,"version":"1.8","date":"d"})";
}

TEST(ScriptAnswers, UserUploadsKeepTheSoundRecordsOfAnUnsoundAnswer)
{
    // The total is read only from a last element that is an array starting with a whole number not
    // below zero; otherwise it is empty and the records stay. In the case with [3] in the middle
    // and [7] at the end, the total is 7. Records need a seed and a usable id, so "9" is kept
    // while "x" and -1 are not. The ratings stand or fall together: votes of 2 beside stars of
    // null read as 0.
    const UploadsCase cases[] = {
        {"[" + upload("1") + ",[1]]", {1}, 1, 1},
        {"[]", {}, std::nullopt},
        {"[" + upload("1") + "]", {1}, std::nullopt, 1},
        {"[" + upload("1") + "," + upload("2") + "]", {1, 2}, std::nullopt, 1},
        {"[" + upload("1") + ",[]]", {1}, std::nullopt, 1},
        {"[" + upload("1") + ",[-1]]", {1}, std::nullopt, 1},
        {"[" + upload("1") + ",[\"12x\"]]", {1}, std::nullopt, 1},
        {"[" + upload("1") + ",[1.5]]", {1}, std::nullopt, 1},
        {"[" + upload("1") + ",[1e30]]", {1}, std::nullopt, 1},
        {"[" + upload("1") + ",{\"total\":1}]", {1}, std::nullopt, 1},
        {"[1,\"x\",[3]," + upload("4") + ",[7]]", {4}, 7, 1},
        {R"([{"id":1},{"seed":"s"},{"id":"x","seed":"s"},{"id":-1,"seed":"s"},{"id":"9","seed":"s"},[4]])", {9}, 4},
        {"[" + upload("1", "\"three\"") + ",[1]]", {1}, 1, 0},
        {"[" + upload("1", "-3") + ",[1]]", {1}, 1, 0},
        {"[" + upload("1", "2.5") + ",[1]]", {1}, 1, 0},
        {"[" + upload("1", "2", "null") + ",[1]]", {1}, 1, 0},
        {"[" + upload("1", "\"2\"", "\"7\"") + ",[\"1\"]]", {1}, 1, 2},
    };
    for (const UploadsCase& test : cases) {
        auto page = parseUserUploads(ok(test.body), 50);
        ASSERT_TRUE(page) << test.body;
        std::vector<std::int64_t> ids;
        for (const UploadRecord& record : page->records)
            ids.push_back(record.id);
        EXPECT_EQ(ids, test.ids) << test.body;
        EXPECT_EQ(page->total, test.total) << test.body;
        if (!page->records.empty()) {
            EXPECT_EQ(page->records.front().votes, test.firstVotes) << test.body;
        }
    }
    // A record without a seed text is left out; one without its other texts keeps them empty.
    auto bare = parseUserUploads(ok(R"([{"id":3,"seed":"abc"},[1]])"), 50);
    ASSERT_TRUE(bare && bare->records.size() == 1);
    EXPECT_EQ(bare->records[0].header, "");
    EXPECT_EQ(bare->records[0].filename, "");
}

TEST(ScriptAnswers, UserUploadsKeepNoMoreRecordsThanAsked)
{
    std::string body = "[";
    // Each record is followed by a comma, which the closing total makes valid.
    for (int id = 1; id <= 100000; ++id)
        body += upload(std::to_string(id)) + ",";
    body += "[100000]]";
    auto page = parseUserUploads(ok(body), 50);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->records.size(), 50u);
    EXPECT_EQ(page->records.back().id, 50);
    // The total stands behind all 100000 records, so the parser has to read on to the end after it
    // has kept its 50.
    EXPECT_EQ(page->total, 100000);
}

} // namespace
} // namespace wk::seedscript
