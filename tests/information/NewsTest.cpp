/*
 * Checks the news page from the service's answer to the cards on screen: order, dates, card sizes,
 * waiting, failure and very large answers. A test sets the network's behaviour for "getNews"
 * first, then opens the page from the menu, lets the harness's clock run and reads the visible
 * texts and pictures. Network settings last until they are cleared or replaced, so tests that open
 * the page more than once have to reset them between visits. Positions are compared through text
 * boxes, because the cards themselves are not visible to the tests except by their leaf pictures.
 */
#include "tests/information/InformationFixture.hpp"

#include "data/LocalFiles.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/core/Timers.hpp"
#include "screens/parts/NewsCard.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace wk {

namespace {

const std::string kHint = "(Make sure you have an internet connection)";
const std::string kLoading = "Fetching news..";
const std::string kBanner = "Stay up to date with the latest Worldkeys news.";
const std::string kNotFetched = "The news could not be fetched.";

int count(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Keeps the order of the pictures shown, which lets callers check that the green leaf comes first.
std::vector<std::string> leaves(const std::vector<std::string>& pictures)
{
    std::vector<std::string> found;
    std::copy_if(pictures.begin(), pictures.end(), std::back_inserter(found),
                 [](const std::string& name) { return name.rfind("news/leaf", 0) == 0; });
    return found;
}

TEST_F(InformationTest, NewsIsShownNewestFirstWithOnlyTheNewestGreen)
{
    // The ids arrive as 3, "7" and 5, so the page has to sort them itself and take a number
    // written as a string for a number: 7, 5, 3.
    openNewsAnswering(R"([{"id":3,"header":"Three","news":"c","date":"03 Mar 2013"},
                          {"id":"7","header":"Seven","news":"g","date":"07 Jul 2013"},
                          {"id":5,"header":"Five","news":"e","date":"05 May 2013"}])");
    ASSERT_TRUE(harness.runUntilText("Seven", 2000));
    EXPECT_TRUE(harness.expectOrder({kBanner, "Seven", "Five", "Three"}));
    EXPECT_FALSE(harness.hasText(kLoading));
    EXPECT_EQ(leaves(harness.picturesShown()),
              (std::vector<std::string>{"news/leafGreen.png", "news/leafGrey.png", "news/leafGrey.png"}));
}

TEST_F(InformationTest, TheLeafTakesTheDayFromTheFrontAndTheYearFromTheEnd)
{
    // "20 Dec 2020" holds the day's digits again in its year, so removing "20" wherever it occurs
    // would spoil it; the expected parts are "Dec" and "20". "Jan" is too short for a month
    // besides the day, and its first two characters, "Ja", stand as the day. An item without a
    // date still shows its header.
    openNewsAnswering(R"([{"id":4,"header":"Day in year","news":"n","date":"20 Dec 2020"},
                          {"id":3,"header":"Same month","news":"n","date":"11 Dec 2013"},
                          {"id":2,"header":"Too short","news":"n","date":"Jan"},
                          {"id":1,"header":"No date","news":"n"}])");
    ASSERT_TRUE(harness.runUntilText("No date", 2000));
    EXPECT_TRUE(
        harness.expectOrder({"Day in year", "Dec", "20", "Same month", "Dec", "11", "Too short", "Ja", "No date"}));
    EXPECT_FALSE(harness.hasText("Jan"));
    EXPECT_FALSE(harness.hasText("Dec2020"));
}

TEST(NewsCard, UpToSixtyPointsOfTextFitTheSmallestCard)
{
    struct Case {
        float text;
        float card;
    };
    // Up to 60 points the height stays at 70; above that it is the text plus 30, so 61 gives 91
    // and 120 gives 150. The height therefore jumps by 21 at the limit.
    for (Case c : {Case{0, 70}, Case{60, 70}, Case{61, 91}, Case{120, 150}})
        EXPECT_FLOAT_EQ(NewsCard::cardHeight(c.text), c.card) << c.text;
}

TEST_F(InformationTest, CardsGrowWithTheirText)
{
    // Four lines of text stay within the smallest card; five lines (61 points) make it 91 points high.
    openNewsAnswering(R"([{"id":3,"header":"Four","news":"a\nb\nc\nd","date":"01 Jan 2014"},
                          {"id":2,"header":"Five","news":"a\nb\nc\nd\ne","date":"01 Jan 2014"},
                          {"id":1,"header":"After","news":"a","date":"01 Jan 2014"}])");
    ASSERT_TRUE(harness.runUntilText("After", 2000));
    auto four = textBox("Four");
    auto five = textBox("Five");
    auto after = textBox("After");
    ASSERT_TRUE(four && five && after);
    // Headers sit at the same place in their cards, so the distance between two of them is the
    // upper card's height plus the extra space of the row.
    EXPECT_NEAR(five->y - four->y, 70 + NewsCard::kRowExtra, 0.01);
    EXPECT_NEAR(after->y - five->y, 91 + NewsCard::kRowExtra, 0.01);
}

TEST_F(InformationTest, FourLinesKeepAMarginAboveTheSmallestCardsBottomEdge)
{
    openNewsAnswering(R"([{"id":2,"header":"Four","news":"Ag\nbg\ncg\ndg","date":"01 Jan 2014"},
                          {"id":1,"header":"After","news":"a","date":"01 Jan 2014"}])");
    ASSERT_TRUE(harness.runUntilText("After", 2000));
    auto header = textBox("Four");
    auto news = textBox("Ag\nbg\ncg\ndg");
    ASSERT_TRUE(header && news);
    // The header's top less its offset in the card gives the card's top edge; 70 is the smallest
    // card's height, which four lines do not exceed.
    float cardBottom = header->y - NewsCard::kHeaderTop + 70;
    EXPECT_GE(cardBottom - news->bottom(), 4) << "the last line's descenders touch the card's edge";
    // The two text boxes may overlap by less than 3 points.
    EXPECT_GT(news->y, header->bottom() - 3) << "the text runs into the headline";
}

TEST_F(InformationTest, EveryMonthNameFitsItsLeafAndAnOverlongOneIsShortened)
{
    // The leaf is 54 points wide and centred over the day.
    struct Case {
        // The month as sent and as it should appear. They differ only for the overlong name, which
        // is cut to its first three letters.
        std::string month;
        std::string shown;
    };
    std::vector<Case> cases;
    for (const char* month : {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                              "October", "November", "December"})
        cases.push_back({month, month});
    cases.push_back({"Wednesdayember", "Wed"});
    // Thirteen showings of the list would bring the rating prompt up over the next tap.
    ASSERT_TRUE(replaceTextFile(harness.documents() / kHasRatedFile, "true"));
    for (const Case& c : cases) {
        openNewsAnswering(R"([{"id":1,"header":"Dated","news":"n","date":"17 )" + c.month + R"( 2014"}])");
        ASSERT_TRUE(harness.runUntilText("Dated", 2000)) << c.month;
        auto month = textBox(c.shown);
        auto day = textBox("17");
        ASSERT_TRUE(month && day) << c.month;
        // The leaf's own box is not available here, so its middle is taken from the day text,
        // which is centred on it.
        float leafMiddle = day->x + day->width / 2;
        // 27 is half the leaf's width of 54, and 2 points must stay free on either side. A month
        // drawn off centre fails one of the two checks.
        EXPECT_GE(month->x, leafMiddle - 27 + 2) << c.month;
        EXPECT_LE(month->right(), leafMiddle + 27 - 2) << c.month;
        for (int page = 0; page < 2; ++page) { // the news, then the menu
            tapTitleButton();
            ASSERT_TRUE(settle());
        }
    }
}

TEST_F(InformationTest, AHeadlineHoldingLineBreaksStaysOnItsOneLine)
{
    // In this raw string the escapes reach the JSON parser as written. The line feed, the carriage
    // return with line feed, and the tab each end up as a single space in the headline.
    openNewsAnswering(R"([{"id":2,"header":"Big\nnews\r\ntoday\tagain","news":"Body text","date":"01 Jan 2014"},
                          {"id":1,"header":"Older","news":"More text","date":"01 Jan 2014"}])");
    ASSERT_TRUE(harness.runUntilText("Older", 2000));
    auto header = textBox("Big news today again");
    auto oneLine = textBox("Older");
    ASSERT_TRUE(header && oneLine);
    // A headline without breaks gives the height of one line, so no font measure has to be written
    // into the test.
    EXPECT_FLOAT_EQ(header->height, oneLine->height) << "one line, not three drawn over the text under it";
}

TEST_F(InformationTest, TheConnectionHintShowsAtTheTenthSecondOnlyWhileStillWaiting)
{
    harness.network().drop("getNews");
    openMoreFromFeatured();
    ASSERT_TRUE(go("News"));
    harness.advance(9000);
    EXPECT_TRUE(harness.hasText(kLoading));
    EXPECT_FALSE(harness.hasText(kHint));
    // 9000 and 1200 ms make 10.2 seconds, just past the moment at which the hint is due.
    harness.advance(1200);
    EXPECT_TRUE(harness.hasText(kLoading));
    EXPECT_TRUE(harness.hasText(kHint));
    // Still waiting for an answer, so there is nothing to try again yet.
    EXPECT_FALSE(harness.hasText("Tap to try again"));

    // An answer just before the tenth second: the hint never shows.
    tapTitleButton();
    ASSERT_TRUE(settle());
    // The dropped request from the first visit would otherwise still apply, and no answer would
    // come at all.
    harness.network().clearSwitches();
    harness.network().delay(9500, "getNews");
    ASSERT_TRUE(go("News"));
    // Looking after each second, up to the twelfth, would also catch a hint that appeared at the
    // tenth and went away again.
    for (int second = 1; second <= 12; ++second) {
        harness.advance(1000);
        EXPECT_FALSE(harness.hasText(kHint)) << "second " << second;
    }
    EXPECT_TRUE(harness.hasText(kBanner));
}

TEST_F(InformationTest, AnEmptyListShowsOnlyTheBanner)
{
    // An empty array is a valid answer, so the page leaves its waiting state and shows the banner
    // rather than the failure.
    openNewsAnswering("[]");
    ASSERT_TRUE(harness.runUntilText(kBanner, 2000));
    EXPECT_FALSE(harness.hasText(kLoading));
    EXPECT_TRUE(leaves(harness.picturesShown()).empty());
}

// One way for the news to go wrong. An empty body means that the request itself fails instead of
// bringing an answer.
struct BadAnswer {
    const char* name;
    std::string body;
};

TEST_F(InformationTest, ABadAnswerOrAFailureOffersToTryAgainAtOnce)
{
    const BadAnswer answers[] = {
        {"not JSON", "<html>Service Unavailable</html>"},
        {"an object", R"({"id":1,"header":"h"})"},
        {"cut short", R"([{"id":1,"header":"h","news":"n")"},
        {"failed", ""},
    };
    for (const BadAnswer& bad : answers) {
        // Removes the good answer that the previous pass left in place for its second try.
        harness.network().clearSwitches();
        if (bad.body.empty())
            harness.network().fail("getNews");
        else
            harness.network().setBody(bad.body, "getNews");
        openMoreFromFeatured();
        ASSERT_TRUE(go("News"));
        // Far less than ten seconds, so the hint seen below comes with the failure and not from
        // the timer.
        harness.advance(500);
        EXPECT_FALSE(harness.hasText(kLoading)) << bad.name;
        EXPECT_TRUE(harness.hasText(kNotFetched)) << bad.name;
        EXPECT_TRUE(harness.hasText(kHint)) << bad.name;
        EXPECT_EQ(harness.spinnersShown().size(), 0u) << bad.name << ": the spinner stops with the failure";
        ASSERT_TRUE(harness.hasText("Tap to try again")) << bad.name;

        // The service recovers while the page stays open, so the new try has to send a fresh
        // request and replace the failure with the cards.
        harness.network().clearSwitches();
        harness.network().setBody(R"([{"id":1,"header":"Back again","news":"n","date":"01 Jan 2014"}])", "getNews");
        ASSERT_TRUE(harness.tapText("Tap to try again"));
        ASSERT_TRUE(harness.runUntilText("Back again", 2000)) << bad.name;
        EXPECT_FALSE(harness.hasText(kLoading)) << bad.name;
        // The first tap leads from the news to the menu, the second to the featured list, where
        // the next pass starts.
        tapTitleButton();
        ASSERT_TRUE(settle());
        tapTitleButton();
        ASSERT_TRUE(settle());
    }
}

TEST_F(InformationTest, ATryThatFailsAgainOffersToTryOnceMore)
{
    harness.network().fail("getNews");
    openMoreFromFeatured();
    ASSERT_TRUE(go("News"));
    harness.advance(500);
    // The failure set above still holds; the delay only postpones it. At 100 ms the page is
    // waiting again, and at 500 ms the second failure has arrived.
    harness.network().delay(300, "getNews");
    ASSERT_TRUE(harness.tapText("Tap to try again"));
    harness.advance(100);
    // Waiting again: the spinner turns, and neither the failure nor the hint shows.
    EXPECT_TRUE(harness.hasText(kLoading));
    EXPECT_EQ(harness.spinnersShown().size(), 1u);
    EXPECT_FALSE(harness.hasText("Tap to try again"));
    EXPECT_FALSE(harness.hasText(kHint));
    harness.advance(400);
    ASSERT_TRUE(harness.hasText("Tap to try again")) << "the second failure is said at once too";
    EXPECT_FALSE(harness.hasText(kLoading));

    harness.network().clearSwitches();
    harness.network().setBody(R"([{"id":1,"header":"At last","news":"n","date":"01 Jan 2014"}])", "getNews");
    ASSERT_TRUE(harness.tapText("Tap to try again"));
    ASSERT_TRUE(harness.runUntilText("At last", 2000));
}

TEST_F(InformationTest, OddItemsAreShownWithoutTrustingThem)
{
    std::string huge;
    // Grows to at least 100000 characters with spaces to break lines at; the text of x below has
    // no such place.
    while (huge.size() < 100000)
        huge += "a very long news text ";
    std::string unbroken(100000, 'x');
    // Mixes ids that are no number, missing, a number and a number in a string with news and dates
    // of the wrong type. None of them may keep the other items from being shown.
    std::string body = R"([{"id":"x1","header":"No number"},{"header":"No id","news":")" + huge +
        R"("},{"id":2,"header":"Two","date":"1"},{"header":"Unbroken","news":")" + unbroken +
        R"("},{"id":"12","header":"Twelve","news":5,"date":[]}])";
    openNewsAnswering(body);
    ASSERT_TRUE(harness.runUntilText("Twelve", 2000));
    EXPECT_EQ(leaves(harness.picturesShown()).front(), "news/leafGreen.png");
    // Items without a number follow the numbered ones, in the answer's order.
    float above = 0;
    for (const char* header : {"Twelve", "Two", "No number", "No id"}) {
        auto box = textBox(header);
        ASSERT_TRUE(box) << header;
        EXPECT_GT(box->y, above) << header;
        above = box->y;
    }
    tapTitleButton();
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), kMoreScene);
}

TEST_F(InformationTest, TenThousandItemsShowAtOnceAndOnlyCardsNearTheViewExist)
{
    std::string body = "[";
    // Ids rise through the body, so the newest item comes last in the answer and must still be
    // shown first.
    for (int id = 1; id <= 10000; ++id) {
        body += (id == 1 ? "" : ",") + std::string(R"({"id":)") + std::to_string(id) + R"(,"header":"Item )" +
            std::to_string(id) + R"(","news":"Fresh seeds and a few words about them.","date":"01 Jan 2014"})";
    }
    body += "]";
    openNewsAnswering(body);
    ASSERT_TRUE(harness.runUntilText("Item 10000", 2000));
    EXPECT_TRUE(harness.expectOrder({"Item 10000", "Item 9999"}));
    harness.advance(2000);
    // Each leaf picture stands for one card, so counting leaves tells how many cards exist at the
    // moment.
    auto cards = leaves(harness.picturesShown());
    EXPECT_EQ(count(cards, "news/leafGreen.png"), 1);
    EXPECT_LT(cards.size(), 12u);
    harness.drag({160, 400}, {160, 100}, 300);
    harness.advance(1500);
    // Scrolling must keep the number of cards small as well: those left behind have to go as new
    // ones come into view.
    EXPECT_LT(leaves(harness.picturesShown()).size(), 12u);
    EXPECT_FALSE(harness.hasText("Item 10000"));
}

TEST_F(InformationTest, LeavingBeforeTheAnswerStopsTheTimerAndIgnoresTheAnswer)
{
    openMoreFromFeatured();
    // The baseline for the last check, taken before the news page can add timers of its own.
    std::size_t timersInMenu = harness.engine().timers().pendingCount();
    harness.network().delay(400, "getNews");
    ASSERT_TRUE(go("News"));
    harness.advance(10);
    // The answer lands while the page slides out.
    tapTitleButton();
    harness.advance(100);
    ASSERT_TRUE(settle());
    // Passes the tenth second, so a hint timer that outlived its page would have run out by now.
    harness.advance(12000);
    EXPECT_EQ(scene(), kMoreScene);
    EXPECT_FALSE(harness.hasText(kBanner));
    EXPECT_FALSE(harness.hasText(kHint));
    // Not an exact match, since timers that were pending in the menu may have ended in the
    // meantime.
    EXPECT_LE(harness.engine().timers().pendingCount(), timersInMenu);
}

} // namespace

} // namespace wk
