/*
 * Drives the user uploads list through the whole app and compares what it asks of the service with
 * the rows it then shows. A test calls openApp first, which clears the store of earlier uploads,
 * then addUploads, then openUploads, which taps through from the featured list and waits for the
 * first answer. Requests are read back from the harness's network log, and switches on that
 * network delay, fail or replace answers, so they must be set before the tap that sends the
 * request. Two parameterized suites feed handwritten answer bodies to the same list.
 */
#include "tests/featured/FeaturedFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/net/UrlEscape.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/store/Store.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace wk {

namespace {

// Tap positions, all at height 42. kSwitchToUploads is tapped on the featured list, kDone on the
// category screen and the other two on the uploads list.
constexpr Point kSwitchToUploads{190, 42};
constexpr Point kCategoriesButton{26, 42};
constexpr Point kSuggestButton{295, 42};
constexpr Point kDone{31, 42};
// waitForAnswer takes the absence of this text as the sign that an answer is in, so if it differed
// from the screen's wording the wait would end at once.
const std::string kFetching = "Fetching seeds";
const std::string kCouldNotLoad = "Could not load the uploads \u2014 tap to try again";
const std::string kNewest = "id DESC";

// Adding 1000 gives names of one length: 1 becomes "up1001" and 250 becomes "up1250".
// lastUploadShown looks for the prefix "up1", so n has to stay below 1000.
std::string uploadName(int n) { return "up" + std::to_string(1000 + n); }

// What a getUserUploads request asked for.
struct UploadsRequest {
    std::string platform;
    // The sqlQuery parameter with its URL escapes undone; the other fields hold the text just as
    // it stood in the URL.
    std::string fragment;
    std::string start;
    std::string pop;
};

// Searches for the key between "&" and "=", so a key cannot match the tail of a longer one, but
// the first parameter, which follows "?", is not found.
std::optional<std::string> queryValue(const std::string& url, const std::string& key)
{
    auto at = url.find("&" + key + "=");
    if (at == std::string::npos)
        return std::nullopt;
    // Skips the key and the two characters around it. For the last parameter the next find gives
    // npos, and substr then cuts the overlong count at the end of the URL, so "&pop=50" yields
    // "50".
    at += key.size() + 2;
    return url.substr(at, url.find('&', at) - at);
}

class UserUploadsTest : public FeaturedTest {
protected:
    UserUploadsTest()
        : FeaturedTest({kSeedScene, kContactScene, kMoreScene})
    {}

    // The catalogue's seeds, the uploads the test adds, the app on the featured list.
    void openApp(const std::vector<seedservice::SeedRecord>& seeds = testSeeds(3))
    {
        // The demo's own uploads go, however many it made, so the test's are all there is.
        for (std::int64_t id = 1;; ++id) {
            // Ids are tried upwards from 1 until the store reports no change, which relies on them
            // running without a gap. Uploads added before openApp would be rejected too. A failed
            // ASSERT leaves only this helper, and the test goes on.
            auto change = harness.store().moderate(id, seedservice::Verdict::Reject, {});
            ASSERT_TRUE(change) << change.error();
            if (!change.value())
                break;
        }
        open(seeds);
    }

    // Approved PC uploads "up1001" ... of a current version, the first added the oldest.
    std::vector<std::int64_t> addUploads(int count, const std::string& directions = "A world",
                                         const std::string& platform = "PC", int votes = 0, int stars = 0)
    {
        // The ids come back in the order of adding. Numbering starts at 1 in each call, so two
        // calls for the same platform give different uploads the same names.
        std::vector<std::int64_t> ids;
        for (int n = 1; n <= count; ++n) {
            seedservice::StoredUpload record;
            record.platform = platform;
            // Other platforms put their name in front, as in "iOSup1002", so lastUploadShown,
            // which wants "up1" at the start, finds PC uploads only.
            record.seed = platform == "PC" ? uploadName(n) : platform + uploadName(n);
            record.user = "someone";
            record.directions = directions;
            record.header = "Upload header " + std::to_string(n);
            record.version = platform == "PC" ? "1.8" : platform == "iOS" ? "0.10" : "TU14";
            record.date = "2026-12-01";
            record.status = seedservice::Moderation::Approved;
            record.votes = votes;
            record.stars = stars;
            record.udid = "uploader";
            auto stored = harness.store().addUpload(
                record, [](seedservice::StoredUpload&) { return seedservice::Status::success(); });
            // ASSERT macros return without a value and so cannot stand in a function that returns
            // a vector; a failed insertion is reported here and its id left out.
            EXPECT_TRUE(stored.ok());
            if (stored.ok())
                ids.push_back(stored.value().id);
        }
        return ids;
    }

    // From the featured list through its switch, until the first answer is in.
    void openUploads()
    {
        harness.tap(kSwitchToUploads.x, kSwitchToUploads.y);
        ASSERT_TRUE(settle());
        ASSERT_EQ(currentScene(), kUserUploadsScene);
        waitForAnswer();
    }

    // Both waiting texts count: one stands for the first page, the other for further pages. The
    // text must already be on screen when this is called. The result of runUntil is not checked,
    // so a wait that reaches its limit shows up only in the expectations that follow.
    void waitForAnswer()
    {
        harness.engine().runUntil([this] { return !harness.hasText(kFetching) && !harness.hasText("Fetching more"); },
                                  3000);
    }

    // Keeps the order of sending. Search requests have another first parameter and are not
    // included.
    std::vector<UploadsRequest> requests()
    {
        std::vector<UploadsRequest> found;
        for (const HttpRequest& request : harness.network().sent()) {
            if (request.url.find("seedscript.php?getUserUploads=Yes&platform=") == std::string::npos)
                continue;
            found.push_back({queryValue(request.url, "platform").value_or(""),
                             unescapeUrlValue(queryValue(request.url, "sqlQuery").value_or("")),
                             queryValue(request.url, "start").value_or(""),
                             queryValue(request.url, "pop").value_or("")});
        }
        return found;
    }

    // With no request sent it gives one with empty fields, so a comparison fails instead of back()
    // being called on an empty vector.
    UploadsRequest lastRequest()
    {
        auto all = requests();
        return all.empty() ? UploadsRequest{} : all.back();
    }

    // Drags the list until what it shows stops changing.
    void scrollToEnd()
    {
        // Two equal readings in a row mean that a drag moved nothing more. The pause after each
        // drag lets the movement run out before the texts are read, and 60 attempts bound the loop
        // if they keep changing.
        std::vector<std::string> last;
        for (int attempt = 0; attempt < 60; ++attempt) {
            harness.drag({160, 400}, {160, 100}, 500);
            harness.advance(1500);
            auto now = harness.texts();
            if (now == last)
                return;
            last = now;
        }
    }

    // The "Load more" row stands below the loaded uploads, so the list has to be at its end before
    // the text can be tapped.
    void loadMore()
    {
        scrollToEnd();
        ASSERT_TRUE(harness.tapText("Load more"));
        waitForAnswer();
    }

    // The last "up1NNN" text on screen.
    std::optional<std::string> lastUploadShown()
    {
        std::optional<std::string> last;
        for (const std::string& text : harness.texts()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (text.rfind("up1", 0) == 0)
                last = text;
        }
        return last;
    }
};

TEST_F(UserUploadsTest, AsksAfter200MsForTheApprovedUploadsOfTheCurrentVersionsNewestFirst)
{
    openApp();
    addUploads(3);
    harness.tap(kSwitchToUploads.x, kSwitchToUploads.y);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.expectOrder({"Sort by:", "New", "Ratings", kFetching}));
    EXPECT_FALSE(harness.hasText("Favorited"));
    // The waiting text is already up although nothing has been sent; the request goes out only
    // once the 200 ms have passed. This is also why waitForAnswer can be called straight after a
    // scene change.
    EXPECT_TRUE(requests().empty());
    harness.advance(200);
    ASSERT_EQ(requests().size(), 1u);
    const UploadsRequest asked = lastRequest();
    EXPECT_EQ(asked.platform, "PC");
    EXPECT_EQ(asked.fragment, "WHERE version='1.8' OR version='1.9' AND status='approved' ORDER BY id DESC");
    EXPECT_EQ(asked.start, "0");
    EXPECT_EQ(asked.pop, "50");
    // The keys stand in the service's order, and the fragment is escaped as a whole.
    const std::string& url = harness.network().sent().back().url;
    EXPECT_NE(url.find("?getUserUploads=Yes&platform=PC&sqlQuery=WHERE%20version%3D%271.8%27"), std::string::npos);
    EXPECT_NE(url.find("%20ORDER%20BY%20id%20DESC&start=0&pop=50"), std::string::npos);
    waitForAnswer();
    EXPECT_TRUE(harness.expectOrder({"Sort by:", uploadName(3), uploadName(2), uploadName(1)}));
    EXPECT_FALSE(harness.hasText(kFetching));
    // Three uploads fit in the first page of 50, so there is nothing further to offer.
    EXPECT_FALSE(harness.hasText("Load more"));
    EXPECT_EQ(harness.state().popp, 50);
}

TEST_F(UserUploadsTest, SelectedCategoriesAreWordsWithoutTheirLastSAndNoStatusCondition)
{
    openApp();
    addUploads(2, "A huge Cave under a Village");
    openUploads();
    harness.tap(kCategoriesButton.x, kCategoriesButton.y);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(harness.tapText("Caves"));
    ASSERT_TRUE(scrollTo("Villages"));
    ASSERT_TRUE(harness.tapText("Villages"));
    harness.tap(kDone.x, kDone.y);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kUserUploadsScene);
    waitForAnswer();
    // Each selected category adds one LIKE condition, its label shortened by one letter: "Caves"
    // gives '%Cave%' and "Villages" gives '%Village%'. The directions of both uploads contain the
    // two singular words, so both stay in the list.
    EXPECT_EQ(lastRequest().fragment,
              "WHERE directions LIKE '%Cave%' OR directions LIKE '%Village%' AND version='1.8' OR version='1.9' "
              "ORDER BY id DESC");
    EXPECT_TRUE(harness.expectOrder({uploadName(2), uploadName(1)}));
}

TEST_F(UserUploadsTest, NoUploadsGiveOnlyTheEmptyRow)
{
    // openApp has rejected the demo's uploads and this test adds none, so the list has nothing to
    // show.
    openApp();
    openUploads();
    EXPECT_TRUE(harness.expectOrder({"Sort by:", "No seeds available yet"}));
    EXPECT_FALSE(lastUploadShown());
    EXPECT_TRUE(harness.state().pageTable.empty());
}

TEST_F(UserUploadsTest, PagesOf50Then25WithFetchingMoreWhileAsking)
{
    // 120 uploads take four requests: 50 from start 0, then 25 each from 50, 75 and 100, the last
    // of which finds only 20 left.
    constexpr int kUploads = 120;
    constexpr int kFirstPage = 50;
    openApp();
    addUploads(kUploads);
    openUploads();
    scrollToEnd();
    // Newest first: the first page ends kFirstPage uploads below the newest.
    EXPECT_EQ(lastUploadShown(), uploadName(kUploads - kFirstPage + 1));
    // Holds the answer back long enough for the waiting row to be seen 100 ms after the tap;
    // without the delay the page could already be in.
    harness.network().delay(500, "getUserUploads");
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(100);
    EXPECT_TRUE(harness.hasText("Fetching more"));
    EXPECT_EQ(lastRequest().start, std::to_string(kFirstPage));
    EXPECT_EQ(lastRequest().pop, "25");
    waitForAnswer();
    harness.network().clearSwitches();
    for (const char* start : {"75", "100"}) {
        loadMore();
        EXPECT_EQ(lastRequest().start, start);
        EXPECT_EQ(lastRequest().pop, "25");
    }
    scrollToEnd();
    EXPECT_EQ(lastUploadShown(), uploadName(1));
    EXPECT_FALSE(harness.hasText("Load more"));
    EXPECT_EQ(harness.state().pageTable.size(), static_cast<std::size_t>(kUploads));
    // startp keeps the start of the last page asked for, not the number of rows loaded.
    EXPECT_EQ(harness.state().startp, 100);
}

TEST_F(UserUploadsTest, ADoubleClickOnLoadMoreOpensNoUploadThatLoadedUnderIt)
{
    openApp();
    // Ten more than the first page, so one further answer completes the list and puts uploads
    // where the "Load more" row was.
    addUploads(60);
    openUploads();
    scrollToEnd();
    // The position is kept because the text is gone by the second click, which must land on the
    // very same point.
    auto found = findText(harness.engine(), "Load more");
    ASSERT_TRUE(found);
    Point button = *found;
    harness.tap(button.x, button.y);
    // The answer comes while the finger is up between the two clicks.
    harness.advance(60);
    ASSERT_FALSE(harness.hasText("Load more"));
    ASSERT_FALSE(harness.hasText("Fetching more"));
    harness.tap(button.x, button.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kUserUploadsScene) << "the second click of the double click opens nothing";

    // Once kFreshRowMs has passed, the same point opens an upload. This proves that the second
    // click did hit a row and was held back, rather than falling beside one.
    harness.advance(TableView::kFreshRowMs);
    harness.tap(button.x, button.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kSeedScene);
}

TEST_F(UserUploadsTest, TheSeenMarkerOfAnUploadIsItsOwnKey)
{
    auto seeds = testSeeds(40);
    openApp(seeds);
    auto ids = addUploads(1);
    ASSERT_EQ(ids.size(), 1u);
    // The test needs a catalogue seed with the same number as the upload, and the catalogue here
    // holds 40.
    ASSERT_LE(ids[0], 40);
    // An upload is noted with a "u" before its number, so upload 5 is written as ".u5.". The line
    // must be in the file before the uploads list is opened.
    ASSERT_TRUE(appendTextFile(harness.documents() / "PC.txt", ".u" + std::to_string(ids[0]) + ".\n"));
    // The catalogue seed with the same number is still unseen.
    ASSERT_TRUE(scrollTo(seedName(ids[0])));
    EXPECT_EQ(rowPictures(seedName(ids[0]))->marker, "markers/unseen.png");
    harness.drag({160, 100}, {160, 460}, 200);
    harness.advance(1500);
    openUploads();
    EXPECT_EQ(rowPictures(uploadName(1))->marker, "markers/seen.png");
}

TEST_F(UserUploadsTest, RatingsAreDrawnToTheNearestHalfStar)
{
    openApp();
    // Three votes with 7 stars average 2.33; doubled that is 4.67, which rounds to 5 and halves to
    // 2.5, hence two full stars and one half star.
    addUploads(1, "A world", "PC", 3, 7);
    openUploads();
    auto pictures = rowPictures(uploadName(1));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->fullStars, 2);
    EXPECT_EQ(pictures->halfStars, 1);
}

TEST_F(UserUploadsTest, BackFromASeedAsksForEveryRowShownAndLoadsMoreAfterThem)
{
    openApp();
    addUploads(120);
    openUploads();
    loadMore();
    ASSERT_TRUE(scrollTo(uploadName(61)));
    ASSERT_TRUE(harness.tapText(uploadName(61)));
    ASSERT_TRUE(settle());
    // The 60th row, newest first; the seed page gets the whole record.
    EXPECT_EQ(harness.state().which, 60);
    EXPECT_TRUE(harness.hasText("seed u"));
    // The 50 and 25 rows loaded so far are folded into one page from start 0, so that coming back
    // restores them all with a single request.
    EXPECT_EQ(harness.state().popp, 75);
    EXPECT_EQ(harness.state().startp, 0);
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    EXPECT_EQ(lastRequest().start, "0");
    EXPECT_EQ(lastRequest().pop, "75");
    // Back where the user was.
    EXPECT_TRUE(harness.hasText(uploadName(61)));
    // The next page has to start after the 75 restored rows; continuing from 50 would bring 25 of
    // them a second time.
    loadMore();
    EXPECT_EQ(lastRequest().start, "75");
    EXPECT_EQ(lastRequest().pop, "25");
}

TEST_F(UserUploadsTest, MoreRowsThanTheServiceGivesAtOnceComeBackInSeveralAnswers)
{
    openApp();
    addUploads(250);
    openUploads();
    // Seven pages of 25 after the first 50 make 225 rows, with 25 of the 250 uploads still to
    // come.
    for (int page = 0; page < 7; ++page)
        loadMore();
    ASSERT_EQ(harness.state().pageTable.size(), 225u);
    // The rows came in under the finger that tapped "Load more"; they take taps a moment later.
    harness.advance(TableView::kFreshRowMs);
    ASSERT_TRUE(harness.tapText(*lastUploadShown()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(harness.state().popp, 225);
    // Only requests from this index on belong to the return from the seed page.
    std::size_t before = requests().size();
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    auto asked = requests();
    // One answer brings at most 200 rows, so the 225 are asked for as 200 from start 0 and 25 from
    // start 200.
    ASSERT_EQ(asked.size(), before + 2);
    EXPECT_EQ(asked[before].start + "/" + asked[before].pop, "0/200");
    EXPECT_EQ(asked[before + 1].start + "/" + asked[before + 1].pop, "200/25");
    EXPECT_EQ(harness.state().pageTable.size(), 225u);
    loadMore();
    EXPECT_EQ(lastRequest().start + "/" + lastRequest().pop, "225/25");
}

TEST_F(UserUploadsTest, TheCurrentSortAndTheCurrentTabDoNothing)
{
    openApp();
    addUploads(2);
    openUploads();
    std::size_t asked = requests().size();
    ASSERT_TRUE(harness.tapText("New"));
    // Taps the tab of the platform already shown. The 500 ms that follow outlast the 200 ms before
    // a request is sent, so one set off by either tap would be counted.
    harness.tap(40, 450);
    harness.advance(500);
    EXPECT_FALSE(harness.stagehand().isChangingScene());
    EXPECT_EQ(requests().size(), asked);

    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    // The average is doubled, rounded and halved, which sorts by the half stars that are drawn;
    // the factor 1.0 keeps the division from dropping the fraction. Equal ratings are ordered by
    // number of votes.
    EXPECT_EQ(lastRequest().fragment,
              "WHERE version='1.8' OR version='1.9' AND status='approved' ORDER BY "
              "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC");
    EXPECT_EQ(harness.state().cat["PC"], "rating");
}

TEST_F(UserUploadsTest, AfterTheSuggestFormTheListStartsAgainNewestFirstWithTheSameCategories)
{
    openApp();
    // More than 50 uploads are needed for "Load more" to appear, and all of them contain "Cave",
    // so the category set below filters none out.
    addUploads(80, "Caves everywhere");
    openUploads();
    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    harness.state().selectedCategories[0] = "Caves";
    loadMore();
    harness.tap(kSuggestButton.x, kSuggestButton.y);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kContactScene);
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    // The form resets the sort and the page but not the category: the request starts at 0 with 50
    // rows and sorts by id, though the list was on ratings with a second page loaded.
    const UploadsRequest asked = lastRequest();
    EXPECT_EQ(asked.start, "0");
    EXPECT_EQ(asked.pop, "50");
    EXPECT_EQ(asked.fragment, "WHERE directions LIKE '%Cave%' AND version='1.8' OR version='1.9' ORDER BY id DESC");
    EXPECT_EQ(harness.state().cat["PC"], "new");
    EXPECT_EQ(harness.state().selectedCategories[0], "Caves");
}

TEST_F(UserUploadsTest, AnAnswerForAListThatWasLeftIsDropped)
{
    openApp();
    addUploads(3);
    addUploads(2, "A world", "iOS");
    // The PC request has gone out by the time the other tab is tapped, and its answer is due only
    // after the iOS list is open. Advancing by 2000 lets both answers arrive.
    harness.network().delay(1000, "platform=PC");
    harness.tap(kSwitchToUploads.x, kSwitchToUploads.y);
    ASSERT_TRUE(settle());
    harness.advance(300);
    ASSERT_EQ(lastRequest().platform, "PC");
    harness.tap(120, 450);
    ASSERT_TRUE(settle());
    harness.advance(2000);
    EXPECT_TRUE(harness.expectOrder({"iOS" + uploadName(2), "iOS" + uploadName(1)}));
    EXPECT_FALSE(lastUploadShown());
    EXPECT_EQ(harness.state().pageTable.size(), 2u);
    EXPECT_EQ(harness.state().platform, "iOS");
}

TEST_F(UserUploadsTest, APlatformWithoutCurrentVersionsAsksNothing)
{
    openApp();
    // Removed before the list opens, because the versions go into the request's conditions. The
    // list then shows its empty row at once instead of waiting.
    harness.state().versions.erase("PC");
    harness.tap(kSwitchToUploads.x, kSwitchToUploads.y);
    ASSERT_TRUE(settle());
    harness.advance(500);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(harness.expectOrder({"Sort by:", "No seeds available yet"}));
}

// An answer the service should never give, and what the list then shows.
struct BadAnswer {
    const char* name;
    std::string body;
    // The texts expected below "Sort by:", from top to bottom.
    std::vector<std::string> shown;
    bool loadMore = false;
};

// Votes and stars are pasted into the JSON as they are, so a caller can pass a quoted word, a
// negative number or a fraction in place of a whole number.
std::string record(int id, const std::string& votes = "0", const std::string& stars = "0")
{
    return R"({"id":)" + std::to_string(id) + R"(,"seed":"up)" + std::to_string(1000 + id) +
        R"(","user":"u","directions":"d","filename":"f","header":"h","pictures":0,"votes":)" + votes + R"(,"stars":)" +
        stars + R"(,"version":"1.8","date":"d"})";
}

// Ids run downwards, as in a newest-first answer, and the total follows in an array of its own:
// two records give the records 2 and 1, then [2].
std::string hugeAnswer(int records)
{
    std::string body = "[";
    for (int id = records; id >= 1; --id)
        body += record(id) + ",";
    return body + "[" + std::to_string(records) + "]]";
}

// A body that is no JSON array fails as a whole. Within an array, unusable elements are passed
// over and an unusable or absent total only means that no further page is offered.
const BadAnswer kBadAnswers[] = {
    {"notJson", "<html>error</html>", {kCouldNotLoad}},
    {"notAnArray", R"({"total":3})", {kCouldNotLoad}},
    {"totalAsWords", "[" + record(2) + "," + record(1) + ",[\"two\"]]", {"up1002", "up1001"}},
    {"negativeTotal", "[" + record(2) + ",[-5]]", {"up1002"}},
    {"fractionalTotal", "[" + record(2) + ",[2.5]]", {"up1002"}},
    {"noTotal", "[" + record(2) + "," + record(1) + "]", {"up1002", "up1001"}},
    {"lastNotAnArray", "[" + record(2) + ",{\"total\":9}]", {"up1002"}},
    {"elementsNotObjects", "[1,\"x\",[4]," + record(3) + ",null,[1]]", {"up1003"}},
    {"badRatings",
     "[" + record(3, "\"many\"", "5") + "," + record(2, "-2", "4") + "," + record(1, "2.5", "7") + ",[3]]",
     {"up1003", "up1002", "up1001"}},
    {"huge", hugeAnswer(20000), {"up21000", "up20999"}, true},
    // Past the size an answer may have in memory the transport refuses it whole.
    {"overTheCap", hugeAnswer(100000), {kCouldNotLoad}},
};

// UserUploadsTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadAnswerTest : public UserUploadsTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(BadAnswerTest, ShowsTheSoundRecordsAndNeverCrashes)
{
    const BadAnswer& bad = GetParam();
    openApp();
    harness.network().setBody(bad.body, "getUserUploads");
    openUploads();
    std::vector<std::string> order{"Sort by:"};
    order.insert(order.end(), bad.shown.begin(), bad.shown.end());
    EXPECT_TRUE(harness.expectOrder(order));
    EXPECT_FALSE(harness.hasText(kFetching));
    // None of the records has a usable rating: they have no votes, or votes given as a word, a
    // negative number or a fraction.
    EXPECT_EQ(picturesShown("stars/smallFull.png"), 0);
    scrollToEnd();
    EXPECT_EQ(harness.hasText("Load more"), bad.loadMore);
    // Even the answer with 20000 records may fill no more than the one page that was asked for.
    EXPECT_LE(harness.state().pageTable.size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(Answers, BadAnswerTest, ::testing::ValuesIn(kBadAnswers),
                         [](const auto& test) { return std::string(test.param.name); });

// An element of an answer that is no upload record the list can show.
struct LeftOut {
    const char* name;
    std::string element;
};

class LeftOutTest : public UserUploadsTest, public ::testing::WithParamInterface<LeftOut> {};

TEST_P(LeftOutTest, ARecordLeftOutOfAnAnswerBringsNoOtherTwice)
{
    openApp();
    addUploads(4);
    // The service's list holds four uploads; the first answer gives them all, one of them unreadable.
    harness.network().setBody("[" + record(4) + "," + GetParam().element + "," + record(2) + "," + record(1) + ",[4]]",
                              "&start=0&");
    openUploads();
    EXPECT_TRUE(harness.expectOrder({"Sort by:", "up1004", "up1002", "up1001"}));
    scrollToEnd();
    auto texts = harness.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "up1001"), 1);
    EXPECT_EQ(requests().size(), 1u) << "nothing more is asked for";
    EXPECT_FALSE(harness.hasText("Load more")) << "every upload of the list has been reached";
    EXPECT_EQ(harness.state().pageTable.size(), 3u);
}

// Each element takes the place of upload 3. Both an id and a seed given as text are needed, so
// even the one that names "up1003" is left out.
const LeftOut kLeftOut[] = {
    {"noSeed", R"({"id":3,"header":"h"})"},
    {"seedNotText", R"({"id":3,"seed":17})"},
    {"noId", R"({"seed":"up1003"})"},
    {"notAnObject", "null"},
};

INSTANTIATE_TEST_SUITE_P(Answers, LeftOutTest, ::testing::ValuesIn(kLeftOut),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UserUploadsTest, AFailedRequestOffersToTryAgain)
{
    openApp();
    addUploads(2);
    harness.network().fail("getUserUploads");
    openUploads();
    EXPECT_TRUE(harness.expectOrder({"Sort by:", kCouldNotLoad}));
    // Lifts the failure before the retry; the delay set next keeps the waiting text up long enough
    // to be seen.
    harness.network().clearSwitches();
    harness.network().delay(500, "getUserUploads");
    ASSERT_TRUE(harness.tapText(kCouldNotLoad));
    harness.advance(100);
    EXPECT_TRUE(harness.hasText(kFetching));
    waitForAnswer();
    EXPECT_TRUE(harness.expectOrder({"Sort by:", uploadName(2), uploadName(1)}));
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(UserUploadsTest, TheSearchFieldAsksTheServiceAndBackKeepsTheText)
{
    openApp();
    addUploads(3, "A castle by the river");
    // Another "up1001", which the search must leave out.
    addUploads(1, "Open plains");
    openUploads();
    EXPECT_TRUE(harness.hasText("Search seeds"));
    ASSERT_TRUE(harness.tapText("Search seeds"));
    // Each keystroke asks again; only the answer for the text in the field is shown.
    harness.network().delay(300, "searchUploads");
    // The second part is typed while the answer for "riv" may still be under way, so that answer
    // must not end up as the list.
    harness.type("riv");
    harness.advance(50);
    harness.type("er");
    waitForAnswer();
    harness.key(Key::Return);
    // Longer than the 300 ms delay, so a search started by Return would have been answered by now.
    // The count below has to stay at one.
    harness.advance(400);
    EXPECT_TRUE(harness.expectOrder({"Sort by:", uploadName(3), uploadName(2), uploadName(1)}));
    auto texts = harness.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), uploadName(1)), 1);
    const auto& sent = harness.network().sent();
    auto searches = std::count_if(sent.begin(), sent.end(), [](const HttpRequest& request) {
        return request.url.find("seedscript.php?searchUploads=Yes&platform=PC&text=river&start=0&pop=50") !=
            std::string::npos;
    });
    EXPECT_EQ(searches, 1);

    ASSERT_TRUE(harness.tapText(uploadName(2)));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kSeedScene);
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    waitForAnswer();
    EXPECT_TRUE(harness.hasText("river"));
    EXPECT_TRUE(harness.expectOrder({"Sort by:", uploadName(3), uploadName(2), uploadName(1)}));
    texts = harness.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), uploadName(1)), 1);
}

} // namespace

} // namespace wk
