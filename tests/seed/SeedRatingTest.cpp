/*
 * Covers the two things a user can change on a seed page, the rating and the favourite, through
 * taps, alerts, the service's store and favs.txt. A change is checked right after the tap, after
 * the answer and in what was stored. The parameterized suite makes each change fail in each way a
 * service can here, expects the page to look as before, then lets the same change through. The
 * last test fails the file write instead of the request.
 */
#include "tests/seed/SeedFixture.hpp"

#include "data/FavouritesFile.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/display/Image.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "screens/seed/FavouriteButton.hpp"
#include "screens/seed/RatingStrip.hpp"
#include "seedservice/core/SeedKey.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <tuple>

namespace wk {
namespace {

constexpr Point kFavourite{292, 42};

// `stars` is the sum over all votes, not the average: 10 votes with 27 stars average 2.7.
seedservice::SeedRecord rated(std::int64_t id, int votes, int stars)
{
    auto seed = pageSeed(id, 0);
    seed.votes = votes;
    seed.stars = stars;
    return seed;
}

class SeedRatingTest : public SeedPageTest {
protected:
    void open(std::int64_t id)
    {
        openFrom(kFeaturedScene, {id}, 1);
        ASSERT_TRUE(settle());
    }
    int shown(const std::string& picture) { return static_cast<int>(picturesNamed(picture).size()); }
    // Touches star n (1 to 5) of the rating strip.
    void tapStar(int n)
    {
        // The empty stars lie under the full, half and voted ones and so are there whatever the
        // rating, which makes them fit to find a star's place. A failed ASSERT leaves only this
        // helper, not the test that called it.
        auto stars = picturesNamed("stars/empty.png");
        ASSERT_EQ(stars.size(), 5u);
        // Sorted from left to right, so that star n is at index n - 1 whatever order the pictures
        // were found in.
        std::sort(stars.begin(), stars.end(),
                  [](auto* a, auto* b) { return a->stagePosition().x < b->stagePosition().x; });
        Point at = stars[static_cast<std::size_t>(n - 1)]->stagePosition();
        harness.tap(at.x + 15, at.y + 15);
    }
    std::string favourites() { return documentText("favs.txt"); }
};

TEST_F(SeedRatingTest, TheAverageShowsToTheNearestHalfStar)
{
    launchWith(
        {rated(1, 10, 27), rated(2, 10, 28), rated(3, 10, 22), rated(4, 10, 25), rated(5, 0, 0), rated(6, 1, 4)});
    struct Case {
        std::int64_t id;
        int full;
        int half;
        const char* count;
    };
    // 2.7 goes down to 2.5 and 2.8 up to 3, while 2.2 goes down to 2 and 2.5 stays. No votes at
    // all must give no stars rather than a division by zero.
    const Case cases[] = {
        {1, 2, 1, "10 ratings"}, {2, 3, 0, "10 ratings"}, {3, 2, 0, "10 ratings"},
        {4, 2, 1, "10 ratings"}, {5, 0, 0, "0 ratings"},  {6, 4, 0, "1 ratings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.id);
        EXPECT_EQ(shown("stars/full.png"), c.full);
        EXPECT_EQ(shown("stars/half.png"), c.half);
        EXPECT_EQ(shown("stars/empty.png"), 5);
        EXPECT_TRUE(harness.hasText(c.count));
        EXPECT_TRUE(harness.hasText("Rate now!"));
    }
}

TEST_F(SeedRatingTest, AFirstVoteCountsAtOnceAndAChangedVoteShowsItsStarsAtOnce)
{
    launchWith({rated(1, 12, 40)});
    open(1);
    // Without the delay the answer could come before the state between tap and answer has been
    // looked at.
    harness.network().delay(300, "rate=");
    // Taken as a base, so that spinners shown for other reasons do not count.
    int spinners = spinnersShown();

    tapStar(4);
    EXPECT_EQ(shown("stars/voted.png"), 4);
    EXPECT_TRUE(harness.hasText("13 ratings"));
    // For a first vote the stars and the count change at once, but the wording waits for the
    // answer.
    EXPECT_TRUE(harness.hasText("Rate now!"));
    EXPECT_EQ(spinnersShown(), spinners + 1);
    ASSERT_TRUE(harness.runUntilText("Thank you for your rating.", 1000));
    EXPECT_EQ(spinnersShown(), spinners);
    EXPECT_TRUE(harness.hasText("You rated 4 stars"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_TRUE(harness.hasText("You rated 4 stars"));
    EXPECT_FALSE(harness.hasText("Rate now!"));

    tapStar(5);
    EXPECT_EQ(shown("stars/voted.png"), 5);
    // A changed vote replaces the old one, so the count stays at 13; the wording follows at once
    // this time.
    EXPECT_TRUE(harness.hasText("13 ratings"));
    EXPECT_TRUE(harness.hasText("You rated 5 stars"));
    ASSERT_TRUE(harness.runUntilText("Your rating has been changed to 5 stars.", 1000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_EQ(requestsWith("rate=4&which=1&"), 1);
    EXPECT_EQ(requestsWith("rate=5&which=1&"), 1);
    // Asks the store itself, since the page could show 5 stars without the service having kept
    // them.
    auto vote = harness.store().ownVote(harness.state().udid, "PC", *seedservice::SeedKey::parse("1"));
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote.value(), 5);
}

TEST_F(SeedRatingTest, AnEarlierVoteOfThisDeviceIsShownAndNotCountedAgain)
{
    launchWith({rated(1, 12, 40)});
    // Puts the vote straight into the store under this device's id, so the page can learn of it
    // only by asking.
    ASSERT_TRUE(harness.store().rate(harness.state().udid, "PC", *seedservice::SeedKey::parse("1"), 3));
    open(1);
    EXPECT_TRUE(harness.hasText("You rated 3 stars"));
    EXPECT_EQ(requestsWith("checkVotes="), 1);
    tapStar(2);
    // Another first vote would have made it 13.
    EXPECT_TRUE(harness.hasText("12 ratings"));
    EXPECT_TRUE(harness.hasText("You rated 2 stars"));
}

TEST_F(SeedRatingTest, OnlyTheLineOfThisPlatformAndVersionMakesAFavourite)
{
    launchWith({pageSeed(1, 0)});
    // Each line misses in one field only: the platform, the version, and the id, where 1 is merely
    // the beginning of 11.
    const std::string others = "P:iOS_V:1.8_I:1_H:Header 1_S:seed001_\nP:PC_V:1.7_I:1_H:Header 1_S:seed001_\n"
                               "P:PC_V:1.8_I:11_H:Header 11_S:seed011_\n";
    ASSERT_TRUE(replaceTextFile(harness.documents() / "favs.txt", others));
    open(1);
    EXPECT_EQ(shown("buttons/addFavourite.png"), 1);
    EXPECT_EQ(shown("buttons/heart.png"), 0);
}

TEST_F(SeedRatingTest, AFavouriteAddedBecomesAPlainHeart)
{
    launchWith({pageSeed(1, 0)});
    open(1);
    harness.tap(kFavourite.x, kFavourite.y);
    ASSERT_TRUE(harness.runUntilText("Seed added to favourites", 1000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    // The whole line is compared, as the same text is what later marks the seed as a favourite and
    // is looked for on removal.
    EXPECT_EQ(favourites(), "P:PC_V:1.8_I:1_H:Header 1_S:seed001_\n");
    EXPECT_EQ(shown("buttons/heart.png"), 1);
    EXPECT_EQ(shown("buttons/addFavouriteDisabled.png"), 0);
    // The heart is a plain picture now: a tap asks nothing.
    harness.tap(kFavourite.x, kFavourite.y);
    harness.advance(100);
    EXPECT_FALSE(harness.hasText("Cancel"));
    // Adding it once more changes nothing, which shows that the page's own request had reached the
    // store.
    auto again = harness.store().changeFavourite(harness.state().udid, "PC", 1, seedservice::FavouriteChange::Add);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), seedservice::FavouriteOutcome::Unchanged);
}

TEST_F(SeedRatingTest, RemovingAFavouriteAsksAndTakesOutEveryCopyOfItsExactLine)
{
    // The version holds a dot and a hyphen, which have a meaning in patterns. The line has to be
    // matched as plain text.
    auto seed = pageSeed(1, 0, "PC", "1.8-pre.2");
    launchWith({seed});
    const std::string line = "P:PC_V:1.8-pre.2_I:1_H:Header 1_S:seed001_\n";
    // A line whose version differs only where a pattern would see a wildcard stays.
    const std::string lookalike = "P:PC_V:1x8-pre.2_I:1_H:Header 1_S:seed001_\n";
    // The lookalike stands between two equal lines, so a removal that stops at the first match or
    // cuts out a range is caught.
    ASSERT_TRUE(replaceTextFile(harness.documents() / "favs.txt", line + lookalike + line));
    open(1);
    ASSERT_EQ(shown("buttons/heart.png"), 1);

    harness.tap(kFavourite.x, kFavourite.y);
    ASSERT_TRUE(harness.runUntilText("Are you sure you want to remove this seed from your favorites?", 500));
    ASSERT_TRUE(harness.alertPress("Cancel"));
    // Cancel must leave both sides alone: the file here and the service in the next check.
    EXPECT_EQ(favourites(), line + lookalike + line);
    EXPECT_EQ(requestsWith("removeFav="), 0);

    harness.tap(kFavourite.x, kFavourite.y);
    ASSERT_TRUE(harness.runUntilText("Are you sure you want to remove this seed from your favorites?", 500));
    ASSERT_TRUE(harness.alertPress("Yes"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(favourites(), lookalike);
    EXPECT_EQ(requestsWith("removeFav=Yes&which=1&platform=PC&"), 1);
    EXPECT_EQ(shown("buttons/addFavourite.png"), 1);
    EXPECT_EQ(shown("buttons/heart.png"), 0);
}

// How the service fails a request.
struct ServiceFailure {
    const char* name;
    void (*arrange)(InProcessTransport& network, const std::string& urlPart);
};

const ServiceFailure kServiceFailures[] = {
    {"status500", [](InProcessTransport& network, const std::string& part) { network.setStatus(500, part); }},
    {"reset", [](InProcessTransport& network, const std::string& part) { network.fail(part); }},
    {"timeOut", [](InProcessTransport& network, const std::string& part) { network.stall(part); }},
};

enum class Change { FirstVote, ChangedVote, AddFavourite, RemoveFavourite };

// A change the user makes on the seed page, the request it sends and the alert that says it was not taken.
struct PageChange {
    const char* name;
    Change change;
    const char* urlPart;
    const char* notTaken;
};

// The star numbers in the URL parts must agree with the stars that make() taps, or the failure
// would not meet the request.
const PageChange kPageChanges[] = {
    {"firstVote", Change::FirstVote, "rate=4&", RatingStrip::kNotSent},
    {"changedVote", Change::ChangedVote, "rate=5&", RatingStrip::kNotSent},
    {"addFavourite", Change::AddFavourite, "addFav=", FavouriteButton::kNotAdded},
    {"removeFavourite", Change::RemoveFavourite, "removeFav=", FavouriteButton::kNotRemoved},
};

// Both the starting state for a removal and the expected result of an addition, so it must equal
// the line the page writes for seed 1.
const std::string kFavouriteLine = "P:PC_V:1.8_I:1_H:Header 1_S:seed001_\n";

class SeedChangeNotTakenTest : public SeedRatingTest,
                               public ::testing::WithParamInterface<std::tuple<ServiceFailure, PageChange>> {
protected:
    // The earlier vote and the favourite are put in place before the page opens, because the page
    // shows them as it finds them on opening. The vote of 3 makes the later tap on star 5 a
    // change.
    void SetUp() override
    {
        launchWith({rated(1, 12, 40)});
        Change change = std::get<1>(GetParam()).change;
        if (change == Change::ChangedVote) {
            ASSERT_TRUE(harness.store().rate(harness.state().udid, "PC", *seedservice::SeedKey::parse("1"), 3));
        }
        if (change == Change::RemoveFavourite) {
            ASSERT_TRUE(replaceTextFile(harness.documents() / "favs.txt", kFavouriteLine));
        }
        open(1);
    }

    // Everything the page shows, and the favourites file.
    std::vector<std::string> look()
    {
        // Texts and pictures are sorted because a control that is put back may be drawn in another
        // order. The prefixes keep a text from being taken for a picture, and a difference
        // readable when the comparison fails.
        std::vector<std::string> shown;
        for (const VisibleText& text : visibleTexts(harness.engine()))
            shown.push_back("text " + text.text);
        for (const Image* picture : picturesNamed(""))
            shown.push_back("picture " + picture->source().name);
        std::sort(shown.begin(), shown.end());
        shown.push_back("spinners " + std::to_string(spinnersShown()));
        shown.push_back("favs.txt " + favourites());
        return shown;
    }

    void make(Change change)
    {
        switch (change) {
        case Change::FirstVote: tapStar(4); break;
        case Change::ChangedVote: tapStar(5); break;
        case Change::AddFavourite: harness.tap(kFavourite.x, kFavourite.y); break;
        case Change::RemoveFavourite:
            harness.tap(kFavourite.x, kFavourite.y);
            // A removal sends its request only after the question has been answered, so the tap
            // alone is not the whole change.
            ASSERT_TRUE(harness.runUntilText(FavouriteButton::kRemoveQuestion, 500));
            ASSERT_TRUE(harness.alertPress("Yes"));
            break;
        }
    }
};

TEST_P(SeedChangeNotTakenTest, PutsBackWhatThePageShowedAndSaysSo)
{
    const auto& [failure, change] = GetParam();
    const auto before = look();
    failure.arrange(harness.network(), change.urlPart);
    make(change.change);
    // One limit serves all three failures: it has to outlast a stalled request, while the other
    // two answer sooner.
    ASSERT_TRUE(harness.runUntilText(change.notTaken, InProcessTransport::kDefaultStallMs + 1000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    // Gives the alert time to leave, as its texts would otherwise count in the comparison.
    harness.advance(500);
    EXPECT_EQ(look(), before);

    // Put back as it was, the control takes the change once the service does.
    harness.network().clearSwitches();
    make(change.change);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(harness.hasText(change.notTaken));
    EXPECT_NE(look(), before);
    // Only an addition leaves a line. A removal has taken its line out, and the votes never had
    // one.
    EXPECT_EQ(favourites(), change.change == Change::AddFavourite ? kFavouriteLine : "");
}

// The service takes the change, but the documents folder is full: the file write fails with ENOSPC.
TEST_F(SeedRatingTest, AFavouritesFileThatCannotBeWrittenIsSaidAndTheButtonStays)
{
    struct Case {
        const char* name;
        std::string favsBefore;
        // What /dev/full stands in for: favs.txt itself for an append, its replacement for a rewrite.
        const char* fullFile;
        const char* notTaken;
        const char* buttonAfter;
    };
    const Case cases[] = {
        {"add", "", "favs.txt", FavouriteButton::kNotAdded, "buttons/addFavourite.png"},
        {"remove", kFavouriteLine, "favs.txt.new", FavouriteButton::kNotRemoved, "buttons/heart.png"},
    };
    launchWith({pageSeed(1, 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto favs = harness.documents() / "favs.txt";
        // Starts each case without the file of the one before. The addition needs the name free,
        // as a link cannot be created over an existing file.
        std::filesystem::remove(favs);
        if (!c.favsBefore.empty()) {
            ASSERT_TRUE(replaceTextFile(favs, c.favsBefore));
        }
        open(1);
        const int spinners = spinnersShown();
        // Made only after the page has opened, so that the page reads the true favourites and just
        // the write meets the full device.
        std::filesystem::create_symlink("/dev/full", harness.documents() / c.fullFile);
        harness.tap(kFavourite.x, kFavourite.y);
        if (!c.favsBefore.empty()) {
            ASSERT_TRUE(harness.runUntilText(FavouriteButton::kRemoveQuestion, 500));
            ASSERT_TRUE(harness.alertPress("Yes"));
        }
        ASSERT_TRUE(harness.runUntilText(c.notTaken, 1000));
        ASSERT_TRUE(harness.alertPress("Ok"));
        // Removes the link, not the device it points to. It must go before the file is read again,
        // since reading /dev/full yields zero bytes without end.
        std::filesystem::remove(harness.documents() / c.fullFile);
        EXPECT_FALSE(harness.hasText(FavouriteButton::kAdded));
        EXPECT_EQ(shown(c.buttonAfter), 1);
        EXPECT_EQ(spinnersShown(), spinners);
        // A failed write must not cost the user the old contents: the addition leaves none, the
        // removal its one line.
        EXPECT_EQ(favourites(), c.favsBefore);
    }
}

// Three failures by four changes give twelve tests.
INSTANTIATE_TEST_SUITE_P(Service, SeedChangeNotTakenTest,
                         ::testing::Combine(::testing::ValuesIn(kServiceFailures), ::testing::ValuesIn(kPageChanges)),
                         [](const auto& testCase) {
                             // Gives names such as status500_firstVote. GoogleTest takes only
                             // letters, digits and underscores here and needs each name to be
                             // unique, which binds the `name` fields of both tables.
                             return std::string(std::get<0>(testCase.param).name) + "_" +
                                 std::get<1>(testCase.param).name;
                         });

} // namespace
} // namespace wk
